#pragma once

#include "demo/command_line.h"
#include "demo/demonstration.h"

namespace narrowfont {

// The main sequence on the installed front end: LoadFont, then the demonstration. Returns the
// exit status and is the one place that reports how the run ended, so every front end ends
// alike: 0; the run-time error's own number with its message; 1 when there is no display or
// anything else failed; 128 + n after signal n. `demonstration` is the phase to run (a test
// build passes one of its own).
int RunProgram(const RunSettings& settings, void (*demonstration)() = RunDemonstration);

}  // namespace narrowfont
