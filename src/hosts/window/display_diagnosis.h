#pragma once

#include <string>
#include <string_view>

#include "platform/front_end.h"

struct _XDisplay;  // Xlib's Display

namespace narrowfont {

// What to tell a user whose window did not open, found out after SDL has failed (SDL's own error
// says only that its driver is "not available"). Each returns "" when it is not the reason.

// Why the X display that DISPLAY names refuses or does not answer: the server's own reason
// (wrong or missing authorisation, as Xlib reports it), or the system's. "" when it opens, or
// when DISPLAY is unset.
std::string WhyTheXDisplayFails();

// Why no renderer works on an X display that opens: a screen whose default visual is not
// TrueColor (an 8-bit PseudoColor screen), which SDL's renderers cannot draw on.
std::string WhyNoRendererOnX();

// When the limit on open files (ulimit -n) is too low for the display's connections, the
// graphics libraries and the program's own few.
std::string WhenDescriptorsRanShort();

// SDL's video drivers that show nothing anywhere: the program runs, but no one sees it.
bool IsWindowlessDriver(std::string_view driver);

// The line for a window that did not open, naming what the user can change: SDL_VIDEODRIVER
// first when it was set, since then it alone chose where SDL looked, whatever DISPLAY and
// WAYLAND_DISPLAY say.
NoDisplay NoDisplayBecause(std::string_view reason);
// SDL has found no display: the reason that points the right way, if one is known; else the
// general one, which asks for a display. `passed_over` goes first: what was tried and left.
NoDisplay NoDisplayFound(const std::string& passed_over, const std::string& sdl_reason);
// The display answered, but the window could not be made or drawn in.
NoDisplay NoWindowOn(const char* driver, const std::string& sdl_reason);
// Debian's SDL falls back to drivers that draw nowhere when no display answers, and the clock
// would then wait for ever for a key that cannot come. They count only when asked for by name.
bool IsUnwantedInvisibleDriver(std::string_view driver);

// While one lives, an X server that goes away (killed, the connection cut) ends the program with
// its own line through `notice`, naming the display and the reason, and status 1, instead of
// Xlib's unnamed one. The previous handler comes back when it goes.
class LostXDisplayReport {
 public:
  explicit LostXDisplayReport(const Notice& notice);
  ~LostXDisplayReport();
  LostXDisplayReport(const LostXDisplayReport&) = delete;
  LostXDisplayReport& operator=(const LostXDisplayReport&) = delete;

 private:
  using Handler = int (*)(::_XDisplay*);
  Handler previous_ = nullptr;
};

}  // namespace narrowfont
