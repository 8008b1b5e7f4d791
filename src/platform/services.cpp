#include "platform/services.h"

#include "platform/front_end.h"

// The mode service. The screen's drawing services live in screen/, the clock's in clock.cpp and
// the keyboard's in pc_keyboard.cpp.

namespace narrowfont {

void SetScreenMode(std::int16_t mode) {
  if (mode == kGraphicsMode) {
    ClearScreen();
    InstalledFrontEnd().EnterGraphics();
  } else if (mode == kTextMode) {
    InstalledFrontEnd().LeaveGraphics();
  }
}

}  // namespace narrowfont
