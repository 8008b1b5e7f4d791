#include "platform/services.h"

#include "platform/clock.h"
#include "platform/front_end.h"
#include "platform/pc_keyboard.h"
#include "platform/screen/screen.h"

// The two services that meet the host: the mode, which shows or hides the screen, and the
// keyboard, which hands the host each frame before it reads the keys. The drawing services live
// in screen/, the clock's in clock.cpp, the PC keyboard's texts in pc_keyboard.cpp.

namespace narrowfont {
namespace {

bool idle_while_waiting = true;

}  // namespace

void SetScreenMode(std::int16_t mode) {
  if (mode == kGraphicsMode) {
    ClearScreen();
    InstalledFrontEnd().EnterGraphics();
  } else if (mode == kTextMode) {
    InstalledFrontEnd().LeaveGraphics();
  }
}

void SetIdleWhileWaiting(bool idle) { idle_while_waiting = idle; }

// The frame goes out before the keys are read, so a key never ends the loop before the picture
// it answered was offered. A press that is no key to the program (a modifier alone) is passed by.
std::string PollKey() {
  FrontEnd& front_end = InstalledFrontEnd();
  if (front_end.ShowFrame(EgaScreen, EgaScreen.changed)) EgaScreen.changed = {};
  std::optional<WakeTime> wake_by;
  if (idle_while_waiting) wake_by = NextTimeOfDayChange();
  while (const auto press = front_end.TakeKey(wake_by)) {
    std::string text = PcKeyText(*press);
    if (!text.empty()) return text;
    wake_by.reset();
  }
  return {};
}

}  // namespace narrowfont
