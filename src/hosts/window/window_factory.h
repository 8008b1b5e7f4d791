#pragma once

#include <memory>

#include "platform/front_end.h"

namespace narrowfont {

// How the window starts and draws, as the command line asks.
struct WindowOptions {
  bool fullscreen = false;     // start in desktop fullscreen
  int scale = 0;               // start size scale x 640x480; 0: the largest that fits the desktop
  bool integer_scale = false;  // IntegerPictureBox and nearest sampling: not one blended pixel
};

// The EGA screen in an SDL2 window (WindowFrontEnd), for a caller that needs none of SDL's
// headers. `notice` hears of trouble that does not end the run; `report`, when given, of each
// screenshot saved (its file name), for the user's terminal.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(Notice notice, WindowOptions options,
                                             Notice report = nullptr);

}  // namespace narrowfont
