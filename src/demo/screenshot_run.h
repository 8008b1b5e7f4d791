#pragma once

#include <string>

namespace narrowfont {

// `narrowfont --screenshot FILE`: builds the demonstration screen at the current time with no
// display (a key is waiting from the start, so the clock is drawn once) and writes it to FILE as
// PrintScreen would. Returns the exit status: 0 when written, 1 after one line on stderr.
int RunScreenshot(const std::string& path);

}  // namespace narrowfont
