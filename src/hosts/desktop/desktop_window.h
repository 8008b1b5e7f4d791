#pragma once

#include <memory>
#include <string>

#include "hosts/window/window_factory.h"
#include "platform/front_end.h"

namespace narrowfont {

// Where the window goes.
enum class WindowKind {
  kSdl,             // SDL's window: X11, or the driver SDL_VIDEODRIVER names
  kWayland,         // the Wayland window, and nothing else
  kWaylandElseSdl,  // the Wayland window, SDL's where the compositor cannot have it
};

// The choice for `asked` with the environment's SDL_VIDEODRIVER and WAYLAND_DISPLAY: the option
// first, then SDL_VIDEODRIVER (which asks SDL for its drivers by name), then a Wayland
// compositor named. Pure: the environment is handed in.
WindowKind ChooseWindow(DisplayServer asked, const char* sdl_video_driver,
                        const char* wayland_display);

// The window on the desktop's display server, chosen as ChooseWindow says when graphics are first
// set up. `notice` hears of trouble that does not end the run; `report`, when given, of each
// screenshot saved.
std::unique_ptr<FrontEnd> MakeDesktopWindow(Notice notice, WindowOptions options,
                                            Notice report = nullptr);

}  // namespace narrowfont
