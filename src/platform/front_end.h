#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/pc_keyboard.h"
#include "platform/screen/screen.h"

// The seam between the services and the front ends that show the EGA screen to a person (a
// window, a web page, a terminal, or nobody): FrontEnd, its installer and the idle switch, and
// the outcomes a front end reports. Key presses are told in the PC keyboard of pc_keyboard.h.

namespace narrowfont {

// A moment on the monotonic clock by which a waiting front end must be back: the next moment the
// picture can change without a key (the clock's next second), or sooner.
using WakeTime = std::chrono::steady_clock::time_point;

// Where the EGA screen reaches a person. The services call it; the screen's contents, the clock,
// the keys' texts and screenshots stay on the services' side.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Mode 9 has been set up on the screen: make it visible. Throws NoDisplay when it cannot be.
  virtual void EnterGraphics() = 0;
  // Mode 0: the graphics screen goes away and the text display is back.
  virtual void LeaveGraphics() = 0;
  // Offered on every poll: the screen, and the box of the pixels that changed since the last
  // frame this front end took (empty when none did). Returns true when it took the frame (shown,
  // or on its way), false to leave the change pending, e.g. because the display's next refresh
  // is not due yet: the box then grows until it is taken. A front end may show an unchanged
  // frame again (after an expose) and still return true.
  virtual bool ShowFrame(const Screen& screen, Box changed) = 0;
  // The next key press, if one is waiting; it is then no longer waiting. When none is and
  // `wake_by` is given, the front end may give the CPU back until then (or until a frame of its
  // own is due, if sooner) before it returns nothing: a key or another event arriving meanwhile
  // ends the wait at once. Without `wake_by` it returns at once.
  // Throws EndedBySignal after any of the ending signals (EndSignals::kSignals), with the
  // graphics screen gone.
  virtual std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) = 0;
};

namespace internal {
inline FrontEnd* installed_front_end = nullptr;
}  // namespace internal

// Makes `front_end` the one the services use; it must outlive its use. nullptr uninstalls it:
// a service that needs a front end then throws std::logic_error instead of running blind.
inline void InstallFrontEnd(FrontEnd* front_end) { internal::installed_front_end = front_end; }
inline FrontEnd& InstalledFrontEnd() {
  if (internal::installed_front_end == nullptr) {
    throw std::logic_error("a screen service was called with no front end");
  }
  return *internal::installed_front_end;
}

// Gives the CPU back while waiting for keys (the default), or spins, as the loop is written.
void SetIdleWhileWaiting(bool idle);

// How a front end tells the user of trouble that does not end the run (a screenshot not saved,
// the picture drawn unscaled): one line, without the program's name. Whoever runs the program
// decides where it goes; nothing below main prints.
using Notice = std::function<void(const std::string& line)>;

// No front end can show the screen here; what() says why, for the user.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One of the ending signals came; the front end has already given the display back. The program
// ends with 128 + signal_number, as a shell reports a program killed by it.
class EndedBySignal : public std::exception {
 public:
  explicit EndedBySignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_number_;
};

}  // namespace narrowfont
