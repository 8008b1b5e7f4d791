#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

// The PC keyboard that every front end tells its key presses in, and the texts the keyboard
// service hands out for them.

namespace narrowfont {

// The keys of a PC keyboard and its later additions, by position, each once: the name is the
// key's label on a US layout and its KeyboardEvent.code, as browsers name key positions
// (LETTER(A) is "KeyA"). The enum and the browsers' names are made from this list, and every
// front end maps its own key events onto it.
// clang-format off
#define NARROWFONT_PC_KEYS(KEY, LETTER)                                                        \
  /* The typing keys. */                                                                       \
  KEY(Escape)                                                                                  \
  KEY(Digit1) KEY(Digit2) KEY(Digit3) KEY(Digit4) KEY(Digit5)                                  \
  KEY(Digit6) KEY(Digit7) KEY(Digit8) KEY(Digit9) KEY(Digit0)                                  \
  KEY(Minus) KEY(Equal) KEY(Backspace) KEY(Tab) KEY(BracketLeft) KEY(BracketRight) KEY(Enter)  \
  KEY(Semicolon) KEY(Quote) KEY(Backquote) KEY(Backslash) KEY(IntlBackslash)                   \
  KEY(Comma) KEY(Period) KEY(Slash) KEY(Space)                                                 \
  /* The letters in the alphabet's order, as other keyboard descriptions count them. */        \
  LETTER(A) LETTER(B) LETTER(C) LETTER(D) LETTER(E) LETTER(F) LETTER(G) LETTER(H) LETTER(I)    \
  LETTER(J) LETTER(K) LETTER(L) LETTER(M) LETTER(N) LETTER(O) LETTER(P) LETTER(Q) LETTER(R)    \
  LETTER(S) LETTER(T) LETTER(U) LETTER(V) LETTER(W) LETTER(X) LETTER(Y) LETTER(Z)              \
  /* Japanese keyboards' extra keys. */                                                        \
  KEY(IntlRo) KEY(IntlYen) KEY(Convert) KEY(NonConvert) KEY(KanaMode)                          \
  /* Function keys. */                                                                         \
  KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11)    \
  KEY(F12) KEY(F13) KEY(F14) KEY(F15) KEY(F16) KEY(F17) KEY(F18) KEY(F19) KEY(F20) KEY(F21)    \
  KEY(F22) KEY(F23) KEY(F24)                                                                   \
  /* The navigation block. */                                                                  \
  KEY(Insert) KEY(Delete) KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown)                         \
  KEY(ArrowUp) KEY(ArrowDown) KEY(ArrowLeft) KEY(ArrowRight)                                   \
  /* The keypad. */                                                                            \
  KEY(Numpad0) KEY(Numpad1) KEY(Numpad2) KEY(Numpad3) KEY(Numpad4)                             \
  KEY(Numpad5) KEY(Numpad6) KEY(Numpad7) KEY(Numpad8) KEY(Numpad9)                             \
  KEY(NumpadDecimal) KEY(NumpadEnter) KEY(NumpadAdd) KEY(NumpadSubtract)                       \
  KEY(NumpadMultiply) KEY(NumpadDivide)                                                        \
  /* System keys. */                                                                           \
  KEY(PrintScreen) KEY(Pause) KEY(ContextMenu)                                                 \
  /* Modifiers and locks: no key to the program on their own. */                               \
  KEY(ShiftLeft) KEY(ShiftRight) KEY(ControlLeft) KEY(ControlRight)                            \
  KEY(AltLeft) KEY(AltRight) KEY(AltGraph) KEY(MetaLeft) KEY(MetaRight)                        \
  KEY(CapsLock) KEY(NumLock) KEY(ScrollLock)                                                   \
  /* Multimedia and browser keys of later keyboards. */                                        \
  KEY(AudioVolumeMute) KEY(AudioVolumeDown) KEY(AudioVolumeUp)                                 \
  KEY(MediaPlayPause) KEY(MediaStop) KEY(MediaTrackNext) KEY(MediaTrackPrevious)               \
  KEY(MediaSelect) KEY(BrowserSearch) KEY(BrowserHome) KEY(BrowserBack) KEY(BrowserForward)    \
  KEY(BrowserStop) KEY(BrowserRefresh) KEY(BrowserFavorites)                                   \
  KEY(LaunchMail) KEY(LaunchApp1) KEY(LaunchApp2) KEY(Power) KEY(Sleep) KEY(WakeUp)

#define NARROWFONT_PC_KEY_ENUMERATOR(name) k##name,
enum class PcKey : std::uint8_t {
  kNone,  // no key known, e.g. a character from an input method
  NARROWFONT_PC_KEYS(NARROWFONT_PC_KEY_ENUMERATOR, NARROWFONT_PC_KEY_ENUMERATOR)
  kOther,  // a key of some keyboard that has no name here: still a press
};
#undef NARROWFONT_PC_KEY_ENUMERATOR
// clang-format on

// Each key's KeyboardEvent.code ("KeyA", "Enter") by key; "" for PcKey::kNone and PcKey::kOther.
#define NARROWFONT_PC_KEY_CODE(name) #name,
#define NARROWFONT_PC_LETTER_CODE(letter) "Key" #letter,
inline constexpr std::string_view kPcKeyCodes[] = {
    "", NARROWFONT_PC_KEYS(NARROWFONT_PC_KEY_CODE, NARROWFONT_PC_LETTER_CODE) ""};
#undef NARROWFONT_PC_KEY_CODE
#undef NARROWFONT_PC_LETTER_CODE
static_assert(std::size(kPcKeyCodes) == static_cast<std::size_t>(PcKey::kOther) + 1);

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
