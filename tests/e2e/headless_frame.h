#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace narrowfont::testing {

// The demonstration screen as the headless platform builds it, its clock showing `time_text`:
// the frame the real program must show at that time.
std::vector<std::uint8_t> HeadlessFrame(const std::string& time_text);
// The same as the screen a front end is handed to show.
Screen HeadlessScreen(const std::string& time_text);
// The screen at `before` whose clock then turned to `after`, with the box those writes touched
// in `changed`, as the next frame is handed to a front end.
Screen HeadlessSecond(const std::string& before, const std::string& after);

// "" when the frames are equal, else how many pixels differ and where the first one is.
std::string FrameDifferences(std::span<const std::uint8_t> actual,
                             std::span<const std::uint8_t> expected);

}  // namespace narrowfont::testing
