#pragma once

#include <cstdint>
#include <string>

// The PC keyboard that every front end tells its key presses in, and the texts the keyboard
// service hands out for them.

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

}  // namespace narrowfont
