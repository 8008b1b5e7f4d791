#pragma once

#include <memory>

#include "platform/front_end.h"

namespace narrowfont {

// Which display server the window goes to where a desktop offers both.
enum class DisplayServer {
  kAny,      // Wayland when WAYLAND_DISPLAY names a compositor (and SDL_VIDEODRIVER is unset)
  kX11,      // the SDL window on X11, under XWayland where that is all there is
  kWayland,  // the Wayland window of its own, and nothing else
};

// How the window starts and draws, as the command line asks.
struct WindowOptions {
  bool fullscreen = false;     // start in desktop fullscreen
  int scale = 0;               // start size scale x 640x480; 0: the largest that fits the desktop
  bool integer_scale = false;  // IntegerPictureBox and nearest sampling: not one blended pixel
  DisplayServer display_server = DisplayServer::kAny;
};

// The EGA screen in an SDL2 window (WindowFrontEnd), for a caller that needs none of SDL's
// headers. `notice` hears of trouble that does not end the run; `report`, when given, of each
// screenshot saved (its file name), for the user's terminal.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(Notice notice, WindowOptions options,
                                             Notice report = nullptr);

}  // namespace narrowfont
