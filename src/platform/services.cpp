#include "platform/services.h"

#include <stdexcept>

#include "platform/clock.h"
#include "platform/front_end.h"

namespace narrowfont {
namespace {

FrontEnd* installed = nullptr;
bool idle_while_waiting = true;

FrontEnd& Installed() {
  if (installed == nullptr) throw std::logic_error("a screen service was called with no front end");
  return *installed;
}

}  // namespace

void InstallFrontEnd(FrontEnd* front_end) { installed = front_end; }

void SetIdleWhileWaiting(bool idle) { idle_while_waiting = idle; }

void SetScreenMode(std::int16_t mode) {
  if (mode == kGraphicsMode) {
    ClearScreen();
    Installed().EnterGraphics();
  } else if (mode == kTextMode) {
    Installed().LeaveGraphics();
  }
}

std::string TimeOfDay() { return FormatClockTime(CurrentClockTime()); }

// The frame goes out before the keys are read, so a key never ends the loop before the picture
// it answered was offered. A press that is no key to the program (a modifier alone) is passed by.
std::string PollKey() {
  FrontEnd& front_end = Installed();
  if (front_end.ShowFrame(EgaScreen, EgaScreen.changed)) EgaScreen.changed = false;
  bool may_idle = idle_while_waiting;
  while (const auto press = front_end.TakeKey(may_idle)) {
    std::string text = PcKeyText(*press);
    if (!text.empty()) return text;
    may_idle = false;
  }
  return {};
}

}  // namespace narrowfont
