#pragma once

#include <string>

namespace narrowfont {

// `narrowfont --screenshot FILE`: builds the demonstration screen at the current time with no
// display (a key is waiting from the start, so the clock is drawn once) and saves it to FILE as
// PrintScreen would. Throws PictureError when it cannot be saved.
void RunScreenshot(const std::string& path);

}  // namespace narrowfont
