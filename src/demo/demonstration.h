#pragma once

#include <string>

namespace narrowfont {

// The whole demonstration: builds the screen, runs the clock until a key, returns to text.
void RunDemonstration();

// Its stages, for tests and benchmarks.
void BuildDemonstrationScreen();  // graphics screen, title, chart, samples, ornament, box
void RunClockLoop();              // redraws the clock until PollKey reports a key
void DrawClock(const std::string& time_text);  // the ten clock cells: blank, time, blank

}  // namespace narrowfont
