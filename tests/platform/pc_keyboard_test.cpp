/*
 * Checks the text PcKeyText gives for a key event, which holds the key, the modifiers and locks
 * held with it, and the character it typed or 0. Tables of presses and expected strings run
 * through two loops: one takes a key through four modifier states and Num Lock, the other,
 * ExpectTexts, compares one press a row. A text is a single byte, a 0 followed by a code, or a
 * prefix byte followed by a scan code, and it is empty when there is no key to report. The tests
 * share constants and helpers but no changing state.
 */
#include "platform/pc_keyboard.h"

#include <gtest/gtest.h>

#include <string>

// The texts are the enhanced keyboard BIOS's (INT 16h), written out here from its tables rather
// than from the program's, so a wrong entry in either shows.

namespace narrowfont {
namespace {

// The braces make a list of two characters, so the leading 0 stays in the string, where a plain
// literal would end at it. Extended(59), for F1, is the bytes 0 and 59.
std::string Extended(int code) { return std::string{'\0', static_cast<char>(code)}; }
// For values above 127 such as 0x84; the cast keeps the same eight bits whether char is signed or
// not.
std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

// The designated initializers set one member and leave the others at their defaults, so each state
// differs from kPlain in a single key.
constexpr HeldKeys kPlain{};
constexpr HeldKeys kShift{.shift = true};
constexpr HeldKeys kCtrl{.ctrl = true};
constexpr HeldKeys kAlt{.alt = true};

// A key with a code of its own in each of the four states, whatever the layout types with it.
struct NamedKeyCase {
  const char* what;
  PcKey key;
  char32_t typed;  // what a front end reports the key typing plainly
  // These are std::string and not const char* because many begin with a 0 byte, at which a C
  // string would end.
  std::string plain, shift, ctrl, alt;
};

TEST(PcKeyText, NamedKeysGiveTheBiosCodesPlainAndWithEachModifier) {
  // F1 to F10 count up from one base per state, 59, 84, 94 and 104, so F10, nine further on, is
  // 68, 93, 103 and 113. F11 and F12 lie outside those runs: F11 starts at 133 and goes up by 2
  // from one state to the next. The rows at both ends of the run and past it show a formula
  // carried too far.
  const NamedKeyCase cases[] = {
      {"Esc", PcKey::kEscape, 0, "\x1B", "\x1B", "\x1B", Extended(1)},
      {"Backspace", PcKey::kBackspace, 0, "\b", "\b", "\x7F", Extended(14)},
      {"Tab", PcKey::kTab, 0, "\t", Extended(15), Extended(148), Extended(165)},
      {"Enter", PcKey::kEnter, 0, "\r", "\r", "\n", Extended(28)},
      {"keypad Enter", PcKey::kNumpadEnter, 0, "\r", "\r", "\n", Extended(166)},
      {"Space", PcKey::kSpace, U' ', " ", " ", " ", " "},
      {"F1", PcKey::kF1, 0, Extended(59), Extended(84), Extended(94), Extended(104)},
      {"F2", PcKey::kF2, 0, Extended(60), Extended(85), Extended(95), Extended(105)},
      {"F5", PcKey::kF5, 0, Extended(63), Extended(88), Extended(98), Extended(108)},
      {"F10", PcKey::kF10, 0, Extended(68), Extended(93), Extended(103), Extended(113)},
      {"F11", PcKey::kF11, 0, Extended(133), Extended(135), Extended(137), Extended(139)},
      {"F12", PcKey::kF12, 0, Extended(134), Extended(136), Extended(138), Extended(140)},
      {"Insert", PcKey::kInsert, 0, Extended(82), Extended(82), Extended(146), Extended(162)},
      {"Delete", PcKey::kDelete, 0, Extended(83), Extended(83), Extended(147), Extended(163)},
      {"Home", PcKey::kHome, 0, Extended(71), Extended(71), Extended(119), Extended(151)},
      {"End", PcKey::kEnd, 0, Extended(79), Extended(79), Extended(117), Extended(159)},
      {"Page Up", PcKey::kPageUp, 0, Extended(73), Extended(73), Extended(132), Extended(153)},
      {"Page Down", PcKey::kPageDown, 0, Extended(81), Extended(81), Extended(118), Extended(161)},
      {"Up", PcKey::kArrowUp, 0, Extended(72), Extended(72), Extended(141), Extended(152)},
      {"Down", PcKey::kArrowDown, 0, Extended(80), Extended(80), Extended(145), Extended(160)},
      {"Left", PcKey::kArrowLeft, 0, Extended(75), Extended(75), Extended(115), Extended(155)},
      {"Right", PcKey::kArrowRight, 0, Extended(77), Extended(77), Extended(116), Extended(157)},
      {"keypad /", PcKey::kNumpadDivide, U'/', "/", "/", Extended(0x95), Extended(0xA4)},
      {"keypad *", PcKey::kNumpadMultiply, U'*', "*", "*", Extended(0x96), Extended(0x37)},
      {"keypad -", PcKey::kNumpadSubtract, U'-', "-", "-", Extended(0x8E), Extended(0x4A)},
      {"keypad +", PcKey::kNumpadAdd, U'+', "+", "+", Extended(0x90), Extended(0x4E)},
  };
  // The same typed character goes in for each state, so Ctrl and Alt with the keypad's / must give
  // the key's code although the event still says U'/'. EXPECT lets the remaining rows run after a
  // mismatch.
  for (const NamedKeyCase& c : cases) {
    EXPECT_EQ(PcKeyText({c.key, kPlain, c.typed}), c.plain) << c.what;
    EXPECT_EQ(PcKeyText({c.key, kShift, c.typed}), c.shift) << "Shift+" << c.what;
    EXPECT_EQ(PcKeyText({c.key, kCtrl, c.typed}), c.ctrl) << "Ctrl+" << c.what;
    EXPECT_EQ(PcKeyText({c.key, kAlt, c.typed}), c.alt) << "Alt+" << c.what;
    // Num Lock changes the keypad only.
    EXPECT_EQ(PcKeyText({c.key, {.num_lock = true}, c.typed}), c.plain) << c.what << ", Num Lock";
  }
}

struct PressCase {
  const char* what;
  KeyEvent press;
  std::string text;
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// keep in step.
template <std::size_t N>
void ExpectTexts(const PressCase (&cases)[N]) {
  for (const PressCase& c : cases) EXPECT_EQ(PcKeyText(c.press), c.text) << c.what;
}

TEST(PcKeyText, TheKeypadMovesTheCursorUnlessNumLockOrShiftMakesItTypeDigits) {
  // Shift and Num Lock cancel each other: either alone makes 7 type a digit, while both together
  // give Home again, 0 and 71, as with neither.
  constexpr HeldKeys kNumLock{.num_lock = true};
  constexpr HeldKeys kNumLockShift{.shift = true, .num_lock = true};
  // The plain rows carry the digit as the typed character and still expect the cursor code, so the
  // held state decides and not the character. With Ctrl the keypad shares the codes of the cursor
  // keys: Ctrl+7 is 119, like Ctrl+Home among the named keys. The 5 has no such twin, and gives 76
  // plain and 143 with Ctrl.
  const PressCase cases[] = {
      {"7 is Home", {PcKey::kNumpad7, kPlain, U'7'}, Extended(71)},
      {"8 is Up", {PcKey::kNumpad8, kPlain, U'8'}, Extended(72)},
      {"9 is Page Up", {PcKey::kNumpad9, kPlain, U'9'}, Extended(73)},
      {"4 is Left", {PcKey::kNumpad4, kPlain, U'4'}, Extended(75)},
      {"5 has a code of its own", {PcKey::kNumpad5, kPlain, U'5'}, Extended(76)},
      {"6 is Right", {PcKey::kNumpad6, kPlain, U'6'}, Extended(77)},
      {"1 is End", {PcKey::kNumpad1, kPlain, U'1'}, Extended(79)},
      {"2 is Down", {PcKey::kNumpad2, kPlain, U'2'}, Extended(80)},
      {"3 is Page Down", {PcKey::kNumpad3, kPlain, U'3'}, Extended(81)},
      {"0 is Insert", {PcKey::kNumpad0, kPlain, U'0'}, Extended(82)},
      {". is Delete", {PcKey::kNumpadDecimal, kPlain, U'.'}, Extended(83)},
      {"Ctrl+7 is Ctrl+Home", {PcKey::kNumpad7, kCtrl, 0}, Extended(119)},
      {"Ctrl+8 is Ctrl+Up", {PcKey::kNumpad8, kCtrl, 0}, Extended(141)},
      {"Ctrl+5", {PcKey::kNumpad5, kCtrl, 0}, Extended(143)},
      {"Ctrl+. is Ctrl+Delete", {PcKey::kNumpadDecimal, kCtrl, 0}, Extended(147)},
      {"Num Lock: 7 types 7", {PcKey::kNumpad7, kNumLock, U'7'}, "7"},
      {"Num Lock: 5 types 5", {PcKey::kNumpad5, kNumLock, U'5'}, "5"},
      {"Num Lock: 0 types 0", {PcKey::kNumpad0, kNumLock, U'0'}, "0"},
      {"Num Lock: . types .", {PcKey::kNumpadDecimal, kNumLock, U'.'}, "."},
      {"Num Lock and Shift: 7 is Home", {PcKey::kNumpad7, kNumLockShift, 0}, Extended(71)},
      {"Num Lock and Shift: 5", {PcKey::kNumpad5, kNumLockShift, 0}, Extended(76)},
      {"Num Lock and Shift: 2 is Down", {PcKey::kNumpad2, kNumLockShift, 0}, Extended(80)},
      {"Shift alone: 7 types 7", {PcKey::kNumpad7, kShift, U'7'}, "7"},
      {"Shift alone: 3 types 3", {PcKey::kNumpad3, kShift, U'3'}, "3"},
  };
  ExpectTexts(cases);
}

// The typed character goes before the key's position: the key kY typing z gives Ctrl+Z. The key
// itself decides when the event carries 0.
TEST(PcKeyText, CtrlWithALetterOrOneOfTheFiveSymbolsGivesItsControlCode) {
  constexpr HeldKeys kCtrlShift{.shift = true, .ctrl = true};
  // A letter's control code is the low five bits of its character: a is 0x61 and gives 0x01, z is
  // 0x7A and gives 0x1A, and A, 0x41, gives 0x01 as well. The brackets and the backslash follow
  // the same sum, but 6 and - do not: their 0x1E and 0x1F are the codes of ^ and _, which share
  // those keys on a US keyboard.
  const PressCase cases[] = {
      {"Ctrl+A", {PcKey::kA, kCtrl, U'a'}, "\x01"},
      {"Ctrl+C", {PcKey::kC, kCtrl, U'c'}, "\x03"},
      {"Ctrl+M is Enter's code", {PcKey::kM, kCtrl, U'm'}, "\r"},
      {"Ctrl+Z", {PcKey::kZ, kCtrl, U'z'}, "\x1A"},
      {"Ctrl+Shift+A", {PcKey::kA, kCtrlShift, U'A'}, "\x01"},
      {"Ctrl+A with nothing typed, by the key", {PcKey::kA, kCtrl, 0}, "\x01"},
      {"Ctrl+Z by the layout's letter", {PcKey::kY, kCtrl, U'z'}, "\x1A"},
      {"Ctrl+[ is Esc's code", {PcKey::kBracketLeft, kCtrl, U'['}, "\x1B"},
      {"Ctrl+\\", {PcKey::kBackslash, kCtrl, U'\\'}, "\x1C"},
      {"Ctrl+]", {PcKey::kBracketRight, kCtrl, U']'}, "\x1D"},
      {"Ctrl+6", {PcKey::kDigit6, kCtrl, U'6'}, "\x1E"},
      {"Ctrl+-", {PcKey::kMinus, kCtrl, U'-'}, "\x1F"},
      {"Ctrl+[ with nothing typed, by the key", {PcKey::kBracketLeft, kCtrl, 0}, "\x1B"},
      {"Ctrl+2 is the NUL character: 0 and the key's code",
       {PcKey::kDigit2, kCtrl, U'2'},
       Extended(3)},
  };
  ExpectTexts(cases);
}

TEST(PcKeyText, AltWithATypingKeyGivesZeroAndItsCode) {
  // The codes follow the keys' places, not the alphabet: Q is 16 and P, nine keys along, is 25; A
  // is 30 and L is 38. The digit row has a run of its own, from 120 for 1 through 129 for 0 to 131
  // for =. The typed character has no say, so Shift, or nothing typed, leaves Alt+A at 30.
  const PressCase cases[] = {
      {"Alt+A", {PcKey::kA, kAlt, U'a'}, Extended(30)},
      {"Alt+A, nothing typed", {PcKey::kA, kAlt, 0}, Extended(30)},
      {"Alt+Shift+A", {PcKey::kA, {.shift = true, .alt = true}, U'A'}, Extended(30)},
      {"Alt+Q", {PcKey::kQ, kAlt, U'q'}, Extended(16)},
      {"Alt+P", {PcKey::kP, kAlt, U'p'}, Extended(25)},
      {"Alt+L", {PcKey::kL, kAlt, U'l'}, Extended(38)},
      {"Alt+Z", {PcKey::kZ, kAlt, U'z'}, Extended(44)},
      {"Alt+M", {PcKey::kM, kAlt, U'm'}, Extended(50)},
      {"Alt+1", {PcKey::kDigit1, kAlt, U'1'}, Extended(120)},
      {"Alt+5", {PcKey::kDigit5, kAlt, U'5'}, Extended(124)},
      {"Alt+9", {PcKey::kDigit9, kAlt, U'9'}, Extended(128)},
      {"Alt+0", {PcKey::kDigit0, kAlt, U'0'}, Extended(129)},
      {"Alt+-", {PcKey::kMinus, kAlt, U'-'}, Extended(130)},
      {"Alt+=", {PcKey::kEqual, kAlt, U'='}, Extended(131)},
      {"Alt+[", {PcKey::kBracketLeft, kAlt, U'['}, Extended(26)},
      {"Alt+]", {PcKey::kBracketRight, kAlt, U']'}, Extended(27)},
      {"Alt+;", {PcKey::kSemicolon, kAlt, U';'}, Extended(39)},
      {"Alt+'", {PcKey::kQuote, kAlt, U'\''}, Extended(40)},
      {"Alt+`", {PcKey::kBackquote, kAlt, U'`'}, Extended(41)},
      {"Alt+\\", {PcKey::kBackslash, kAlt, U'\\'}, Extended(43)},
      {"Alt+,", {PcKey::kComma, kAlt, U','}, Extended(51)},
      {"Alt+.", {PcKey::kPeriod, kAlt, U'.'}, Extended(52)},
      {"Alt+/", {PcKey::kSlash, kAlt, U'/'}, Extended(53)},
      {"Alt+the key beside left Shift", {PcKey::kIntlBackslash, kAlt, U'<'}, Extended(86)},
  };
  ExpectTexts(cases);
}

TEST(PcKeyText, CharactersGiveTheirCodePage437ByteAndOthersStillCountAsAPress) {
  // A character outside the code page falls back on 0 and the key's scan code, so the euro sign on
  // E gives 0 and 18. From an input method it gives 0 and 0, still two bytes long, which a caller
  // can tell from the empty text of no press at all.
  const PressCase cases[] = {
      {"a", {PcKey::kA, kPlain, U'a'}, "a"},
      {"A with Shift", {PcKey::kA, kShift, U'A'}, "A"},
      {"!", {PcKey::kDigit1, kShift, U'!'}, "!"},
      {"~", {PcKey::kBackquote, kShift, U'~'}, "~"},
      {"a digit", {PcKey::kDigit7, kPlain, U'7'}, "7"},
      {"a layout's own letter", {PcKey::kQuote, kPlain, U'\u00E4'}, Byte(0x84)},
      {"sharp s", {PcKey::kMinus, kPlain, U'\u00DF'}, Byte(0xE1)},
      {"pound sign", {PcKey::kDigit3, kShift, U'\u00A3'}, Byte(0x9C)},
      {"micro sign", {PcKey::kM, kPlain, U'\u00B5'}, Byte(0xE6)},
      {"from an input method", TypedKey(U'\u00E9'), Byte(0x82)},
      {"box drawing from an input method", TypedKey(U'\u2500'), Byte(0xC4)},
      {"a key's character outside the code page: 0 and its scan code",
       {PcKey::kE, kPlain, U'\u20AC'},
       Extended(18)},
      {"a Hungarian letter outside it", {PcKey::kBracketLeft, kPlain, U'\u0151'}, Extended(26)},
      {"outside the code page, from an input method", TypedKey(U'\U0001F600'), Extended(0)},
      {"a press that typed nothing and is no key", {PcKey::kNone, kPlain, 0}, ""},
  };
  ExpectTexts(cases);
}

TEST(PcKeyText, ModifiersAndLocksAloneAreNoKey) {
  const PcKey modifiers[] = {
      PcKey::kShiftLeft, PcKey::kShiftRight, PcKey::kControlLeft, PcKey::kControlRight,
      PcKey::kAltLeft,   PcKey::kAltRight,   PcKey::kAltGraph,    PcKey::kMetaLeft,
      PcKey::kMetaRight, PcKey::kCapsLock,   PcKey::kNumLock,     PcKey::kScrollLock,
  };
  // Twelve keys in five states make 60 pairs, so a modifier held together with another one is
  // covered too.
  const HeldKeys helds[] = {kPlain, kShift, kCtrl, kAlt, {.num_lock = true}};
  for (const PcKey key : modifiers) {
    for (const HeldKeys& held : helds) {
      EXPECT_EQ(KindOf(key, held), KeyKind::kModifier) << static_cast<int>(key);
      EXPECT_EQ(PcKeyText({key, held, 0}), "") << static_cast<int>(key);
    }
  }
}

TEST(PcKeyText, KeysTheBiosLacksGiveTheirPrefixAndScanCodeWhateverIsHeld) {
  // The first byte is 0xE0, or 0xE1 for Pause, where a BIOS code has 0. Ctrl+Print Screen is the
  // exception among these rows, with 0 and 114. The key with no name has 0 as its second byte, so
  // its row passes the length 2: without it the string would end after 0xE0.
  const PressCase cases[] = {
      {"F13", {PcKey::kF13, kPlain, 0}, "\xE0\x64"},
      {"Shift+F13", {PcKey::kF13, kShift, 0}, "\xE0\x64"},
      {"F24", {PcKey::kF24, kPlain, 0}, "\xE0\x76"},
      {"Alt+F24", {PcKey::kF24, kAlt, 0}, "\xE0\x76"},
      {"Pause", {PcKey::kPause, kPlain, 0}, "\xE1\x45"},
      {"Ctrl+Pause", {PcKey::kPause, kCtrl, 0}, "\xE1\x45"},
      {"the menu key", {PcKey::kContextMenu, kPlain, 0}, "\xE0\x5D"},
      {"volume up", {PcKey::kAudioVolumeUp, kPlain, 0}, "\xE0\x30"},
      {"play", {PcKey::kMediaPlayPause, kPlain, 0}, "\xE0\x22"},
      {"browser back", {PcKey::kBrowserBack, kPlain, 0}, "\xE0\x6A"},
      {"power", {PcKey::kPower, kPlain, 0}, "\xE0\x5E"},
      {"a key with no name", {PcKey::kOther, kPlain, 0}, std::string("\xE0\0", 2)},
      {"Print Screen", {PcKey::kPrintScreen, kPlain, 0}, "\xE0\x37"},
      {"Ctrl+Print Screen has a BIOS code", {PcKey::kPrintScreen, kCtrl, 0}, Extended(114)},
  };
  ExpectTexts(cases);
}

}  // namespace
}  // namespace narrowfont
