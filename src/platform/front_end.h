#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/screen/screen.h"

// The seam between the services and the front ends that show the EGA screen to a person (a
// window, a web page, a terminal, or nobody): the one header a front end needs. It holds what
// differs between front ends, FrontEnd, and what they share: the PC keyboard their key events are
// told in, the keys' PC texts and code page 437.

namespace narrowfont {

// The keys of a PC keyboard and its later additions, by position: the name is the key's label on
// a US layout, as browsers name key positions. Every front end maps its own key events onto these.
// clang-format off
enum class PcKey : std::uint8_t {
  kNone,  // no key known, e.g. a character from an input method
  // The typing keys.
  kEscape,
  kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9, kDigit0,
  kMinus, kEqual, kBackspace, kTab, kBracketLeft, kBracketRight, kEnter,
  kSemicolon, kQuote, kBackquote, kBackslash, kIntlBackslash, kComma, kPeriod, kSlash, kSpace,
  // The letters in the alphabet's order, as other keyboard descriptions count them.
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  // Japanese keyboards' extra keys.
  kIntlRo, kIntlYen, kConvert, kNonConvert, kKanaMode,
  // Function keys.
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kF13, kF14, kF15, kF16, kF17, kF18, kF19, kF20, kF21, kF22, kF23, kF24,
  // The navigation block.
  kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown,
  kArrowUp, kArrowDown, kArrowLeft, kArrowRight,
  // The keypad.
  kNumpad0, kNumpad1, kNumpad2, kNumpad3, kNumpad4,
  kNumpad5, kNumpad6, kNumpad7, kNumpad8, kNumpad9,
  kNumpadDecimal, kNumpadEnter, kNumpadAdd, kNumpadSubtract, kNumpadMultiply, kNumpadDivide,
  // System keys.
  kPrintScreen, kPause, kContextMenu,
  // Modifiers and locks: no key to the program on their own.
  kShiftLeft, kShiftRight, kControlLeft, kControlRight, kAltLeft, kAltRight, kAltGraph,
  kMetaLeft, kMetaRight, kCapsLock, kNumLock, kScrollLock,
  // Multimedia and browser keys of later keyboards.
  kAudioVolumeMute, kAudioVolumeDown, kAudioVolumeUp,
  kMediaPlayPause, kMediaStop, kMediaTrackNext, kMediaTrackPrevious, kMediaSelect,
  kBrowserSearch, kBrowserHome, kBrowserBack, kBrowserForward, kBrowserStop, kBrowserRefresh,
  kBrowserFavorites, kLaunchMail, kLaunchApp1, kLaunchApp2,
  kPower, kSleep, kWakeUp,
  kOther,  // a key of some keyboard that has no name here: still a press
};
// clang-format on

// What was held with a key. Alt means the PC's Alt: a front end that sees AltGr type a character
// of its own reports that character without Alt, as the PC's layouts did.
struct HeldKeys {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;

  bool operator==(const HeldKeys&) const = default;
};

// One press as a front end reports it: where, with what held, and what the user's layout typed.
struct KeyEvent {
  PcKey key = PcKey::kNone;
  HeldKeys held;
  char32_t typed = 0;  // 0 when it typed nothing or the front end cannot tell

  bool operator==(const KeyEvent&) const = default;
};

// A press known only by the character it typed, as an input method gives one.
inline KeyEvent TypedKey(char32_t character) { return {PcKey::kNone, {}, character}; }

// What a front end must know of a press before it knows the character typed.
enum class KeyKind {
  kModifier,  // a modifier or lock: no key on its own, and no end to a wait for a character
  kFixed,     // gives the same code whatever the layout types: no need to wait for a character
  kTyping,    // its code is the character the layout types with it
};
KeyKind KindOf(PcKey key, const HeldKeys& held);

// The text PollKey hands out for a press, as the enhanced keyboard BIOS gives it: one code page
// 437 byte for a character (Enter, Esc, Backspace, Tab and Ctrl+letter give their control codes),
// or two bytes, 0 and the code, for a key without one (function and navigation keys, Alt with a
// key). Keys the BIOS has no code for give two bytes of their own: 0xE0 (0xE1 for Pause) and their
// scan code. Empty for a modifier or lock alone, which is no key on a PC.
std::string PcKeyText(const KeyEvent& press);

// The key's scan code in set 1, as the keyboard sends it (the enhanced keys without their 0xE0);
// 0 for none.
std::uint8_t PcScanCode(PcKey key);

// The character each byte of code page 437 shows, as the PC drew it: the control bytes 1..31 and
// 127 are the smileys, suits, arrows and the house, not control characters. Byte 0 is U+0000.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte that shows this character, if any. Besides the table's own characters,
// a few look-alikes that keyboards type instead (Greek small mu for the micro sign, beta for the
// sharp s, the ohm and n-ary sum signs) map to the byte that shows them. U+0000 has no byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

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
  // Offered on every poll: the screen, and whether it changed since the last frame this front
  // end took. Returns true when it took the frame (shown, or on its way), false to leave the
  // change pending, e.g. because the display's next refresh is not due yet. A front end may show
  // an unchanged frame again (after an expose) and still return true.
  virtual bool ShowFrame(const Screen& screen, bool changed) = 0;
  // The next key press, if one is waiting; it is then no longer waiting. When none is and
  // `wake_by` is given, the front end may give the CPU back until then (or until a frame of its
  // own is due, if sooner) before it returns nothing: a key or another event arriving meanwhile
  // ends the wait at once. Without `wake_by` it returns at once.
  // Throws EndedBySignal after SIGINT, SIGTERM or SIGHUP, with the graphics screen gone.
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

// SIGINT, SIGTERM or SIGHUP came; the front end has already given the display back. The program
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
