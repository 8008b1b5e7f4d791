#include "platform/pc_keyboard.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

// What the PC keyboard gives: one table, indexed by key, holds every
// key's scan code and fixed codes, so a press finds its text with one lookup.

namespace narrowfont {
namespace {

// A BIOS keystroke as INT 16h hands it out: `low` is the character, 0 for an extended key (and
// here 0xE0 or 0xE1 for a key the BIOS has no code for), `high` the scan code or extended code.
struct BiosCode {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

constexpr BiosCode Extended(int code) { return {0, static_cast<std::uint8_t>(code)}; }
constexpr BiosCode Character(int character, int scan) {
  return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}
// The keys later keyboards added send 0xE0 (Pause 0xE1) before their code; with no BIOS code of
// their own, that pair is their text.
constexpr BiosCode Unassigned(int prefix, int scan) {
  return {static_cast<std::uint8_t>(prefix), static_cast<std::uint8_t>(scan)};
}

// What a key gives plain and with Shift, Ctrl and Alt.
using Codes = std::array<BiosCode, 4>;
constexpr Codes Same(BiosCode code) { return {code, code, code, code}; }

// A key as written down: its scan code and, for a key with fixed codes, those. Keys without
// fixed codes type characters.
struct KeyEntry {
  PcKey key;
  std::uint8_t scan;
  std::optional<Codes> fixed = std::nullopt;
};

// clang-format off
// A key of later keyboards that the BIOS has no code for: 0xE0 and its scan code, whatever is
// held.
constexpr KeyEntry Later(PcKey key, int scan) {
  return {key, static_cast<std::uint8_t>(scan), Same(Unassigned(0xE0, scan))};
}

constexpr KeyEntry kKeys[] = {
    {PcKey::kEscape, 1, {{Character(27, 1), Character(27, 1), Character(27, 1), Extended(1)}}},
    {PcKey::kDigit1, 2}, {PcKey::kDigit2, 3}, {PcKey::kDigit3, 4}, {PcKey::kDigit4, 5},
    {PcKey::kDigit5, 6}, {PcKey::kDigit6, 7}, {PcKey::kDigit7, 8}, {PcKey::kDigit8, 9},
    {PcKey::kDigit9, 10}, {PcKey::kDigit0, 11}, {PcKey::kMinus, 12}, {PcKey::kEqual, 13},
    {PcKey::kBackspace, 14,
     {{Character(8, 14), Character(8, 14), Character(127, 14), Extended(14)}}},
    {PcKey::kTab, 15, {{Character(9, 15), Extended(15), Extended(148), Extended(165)}}},
    {PcKey::kQ, 16}, {PcKey::kW, 17}, {PcKey::kE, 18}, {PcKey::kR, 19}, {PcKey::kT, 20},
    {PcKey::kY, 21}, {PcKey::kU, 22}, {PcKey::kI, 23}, {PcKey::kO, 24}, {PcKey::kP, 25},
    {PcKey::kBracketLeft, 26}, {PcKey::kBracketRight, 27},
    {PcKey::kEnter, 28, {{Character(13, 28), Character(13, 28), Character(10, 28), Extended(28)}}},
    {PcKey::kA, 30}, {PcKey::kS, 31}, {PcKey::kD, 32}, {PcKey::kF, 33}, {PcKey::kG, 34},
    {PcKey::kH, 35}, {PcKey::kJ, 36}, {PcKey::kK, 37}, {PcKey::kL, 38},
    {PcKey::kSemicolon, 39}, {PcKey::kQuote, 40}, {PcKey::kBackquote, 41},
    {PcKey::kBackslash, 43}, {PcKey::kIntlBackslash, 86},
    {PcKey::kZ, 44}, {PcKey::kX, 45}, {PcKey::kC, 46}, {PcKey::kV, 47}, {PcKey::kB, 48},
    {PcKey::kN, 49}, {PcKey::kM, 50}, {PcKey::kComma, 51}, {PcKey::kPeriod, 52},
    {PcKey::kSlash, 53}, {PcKey::kSpace, 57},
    {PcKey::kIntlRo, 115}, {PcKey::kIntlYen, 125}, {PcKey::kConvert, 121},
    {PcKey::kNonConvert, 123}, {PcKey::kKanaMode, 112},
    {PcKey::kF1, 59, {{Extended(59), Extended(84), Extended(94), Extended(104)}}},
    {PcKey::kF2, 60, {{Extended(60), Extended(85), Extended(95), Extended(105)}}},
    {PcKey::kF3, 61, {{Extended(61), Extended(86), Extended(96), Extended(106)}}},
    {PcKey::kF4, 62, {{Extended(62), Extended(87), Extended(97), Extended(107)}}},
    {PcKey::kF5, 63, {{Extended(63), Extended(88), Extended(98), Extended(108)}}},
    {PcKey::kF6, 64, {{Extended(64), Extended(89), Extended(99), Extended(109)}}},
    {PcKey::kF7, 65, {{Extended(65), Extended(90), Extended(100), Extended(110)}}},
    {PcKey::kF8, 66, {{Extended(66), Extended(91), Extended(101), Extended(111)}}},
    {PcKey::kF9, 67, {{Extended(67), Extended(92), Extended(102), Extended(112)}}},
    {PcKey::kF10, 68, {{Extended(68), Extended(93), Extended(103), Extended(113)}}},
    {PcKey::kF11, 87, {{Extended(133), Extended(135), Extended(137), Extended(139)}}},
    {PcKey::kF12, 88, {{Extended(134), Extended(136), Extended(138), Extended(140)}}},
    // F13 to F24 have set-1 codes but no BIOS codes.
    Later(PcKey::kF13, 0x64), Later(PcKey::kF14, 0x65), Later(PcKey::kF15, 0x66),
    Later(PcKey::kF16, 0x67), Later(PcKey::kF17, 0x68), Later(PcKey::kF18, 0x69),
    Later(PcKey::kF19, 0x6A), Later(PcKey::kF20, 0x6B), Later(PcKey::kF21, 0x6C),
    Later(PcKey::kF22, 0x6D), Later(PcKey::kF23, 0x6E), Later(PcKey::kF24, 0x76),
    {PcKey::kInsert, 82, {{Extended(82), Extended(82), Extended(146), Extended(162)}}},
    {PcKey::kDelete, 83, {{Extended(83), Extended(83), Extended(147), Extended(163)}}},
    {PcKey::kHome, 71, {{Extended(71), Extended(71), Extended(119), Extended(151)}}},
    {PcKey::kEnd, 79, {{Extended(79), Extended(79), Extended(117), Extended(159)}}},
    {PcKey::kPageUp, 73, {{Extended(73), Extended(73), Extended(132), Extended(153)}}},
    {PcKey::kPageDown, 81, {{Extended(81), Extended(81), Extended(118), Extended(161)}}},
    {PcKey::kArrowUp, 72, {{Extended(72), Extended(72), Extended(141), Extended(152)}}},
    {PcKey::kArrowDown, 80, {{Extended(80), Extended(80), Extended(145), Extended(160)}}},
    {PcKey::kArrowLeft, 75, {{Extended(75), Extended(75), Extended(115), Extended(155)}}},
    {PcKey::kArrowRight, 77, {{Extended(77), Extended(77), Extended(116), Extended(157)}}},
    {PcKey::kNumpad0, 82}, {PcKey::kNumpad1, 79}, {PcKey::kNumpad2, 80}, {PcKey::kNumpad3, 81},
    {PcKey::kNumpad4, 75},
    // The keypad's 5 is no navigation key, but gives codes of its own when not typing a digit.
    {PcKey::kNumpad5, 76},
    {PcKey::kNumpad6, 77}, {PcKey::kNumpad7, 71}, {PcKey::kNumpad8, 72}, {PcKey::kNumpad9, 73},
    {PcKey::kNumpadDecimal, 83},
    {PcKey::kNumpadEnter, 28,
     {{Character(13, 28), Character(13, 28), Character(10, 28), Extended(166)}}},
    // The keypad's operators type theirs whatever the layout, and have Ctrl and Alt codes of
    // their own.
    {PcKey::kNumpadAdd, 78,
     {{Character('+', 78), Character('+', 78), Extended(0x90), Extended(78)}}},
    {PcKey::kNumpadSubtract, 74,
     {{Character('-', 74), Character('-', 74), Extended(0x8E), Extended(74)}}},
    {PcKey::kNumpadMultiply, 55,
     {{Character('*', 55), Character('*', 55), Extended(0x96), Extended(55)}}},
    {PcKey::kNumpadDivide, 53,
     {{Character('/', 53), Character('/', 53), Extended(0x95), Extended(0xA4)}}},
    // Print Screen makes the BIOS print the screen and gives no key, but Ctrl+PrtSc does.
    {PcKey::kPrintScreen, 0x37,
     {{Unassigned(0xE0, 0x37), Unassigned(0xE0, 0x37), Extended(114), Unassigned(0xE0, 0x37)}}},
    {PcKey::kPause, 0x45, Same(Unassigned(0xE1, 0x45))},
    Later(PcKey::kContextMenu, 0x5D),
    {PcKey::kShiftLeft, 42}, {PcKey::kShiftRight, 54}, {PcKey::kControlLeft, 29},
    {PcKey::kControlRight, 29}, {PcKey::kAltLeft, 56}, {PcKey::kAltRight, 56},
    {PcKey::kAltGraph, 56}, {PcKey::kMetaLeft, 0x5B}, {PcKey::kMetaRight, 0x5C},
    {PcKey::kCapsLock, 58}, {PcKey::kNumLock, 69}, {PcKey::kScrollLock, 70},
    Later(PcKey::kAudioVolumeMute, 0x20), Later(PcKey::kAudioVolumeDown, 0x2E),
    Later(PcKey::kAudioVolumeUp, 0x30), Later(PcKey::kMediaPlayPause, 0x22),
    Later(PcKey::kMediaStop, 0x24), Later(PcKey::kMediaTrackNext, 0x19),
    Later(PcKey::kMediaTrackPrevious, 0x10), Later(PcKey::kMediaSelect, 0x6D),
    Later(PcKey::kBrowserSearch, 0x65), Later(PcKey::kBrowserHome, 0x32),
    Later(PcKey::kBrowserBack, 0x6A), Later(PcKey::kBrowserForward, 0x69),
    Later(PcKey::kBrowserStop, 0x68), Later(PcKey::kBrowserRefresh, 0x67),
    Later(PcKey::kBrowserFavorites, 0x66), Later(PcKey::kLaunchMail, 0x6C),
    Later(PcKey::kLaunchApp1, 0x6B), Later(PcKey::kLaunchApp2, 0x21), Later(PcKey::kPower, 0x5E),
    Later(PcKey::kSleep, 0x5F), Later(PcKey::kWakeUp, 0x63), Later(PcKey::kOther, 0),
};
// clang-format on

// The keypad's keys where the keypad moves the cursor instead of typing digits, and the keys
// whose codes they then give. The 5 is no navigation key but has codes of its own then.
constexpr std::pair<PcKey, PcKey> kKeypadNavigation[] = {
    {PcKey::kNumpad7, PcKey::kHome},       {PcKey::kNumpad8, PcKey::kArrowUp},
    {PcKey::kNumpad9, PcKey::kPageUp},     {PcKey::kNumpad4, PcKey::kArrowLeft},
    {PcKey::kNumpad6, PcKey::kArrowRight}, {PcKey::kNumpad1, PcKey::kEnd},
    {PcKey::kNumpad2, PcKey::kArrowDown},  {PcKey::kNumpad3, PcKey::kPageDown},
    {PcKey::kNumpad0, PcKey::kInsert},     {PcKey::kNumpadDecimal, PcKey::kDelete},
};
constexpr Codes kKeypadCentre{{Extended(76), Extended(76), Extended(143), Extended(76)}};

// A key as a press finds it.
struct KeyCodes {
  KeyKind kind = KeyKind::kTyping;
  std::uint8_t scan = 0;
  Codes codes{};  // for kFixed
};

// One row for every value a PcKey can hold, so any press indexes it safely.
using KeyTable = std::array<KeyCodes, 256>;

// The table by key, once with the keypad typing digits and once with it moving the cursor (Num
// Lock off, or on with Shift held).
constexpr std::array<KeyTable, 2> kKeyTables = [] {
  KeyTable typing{};
  for (const KeyEntry& entry : kKeys) {
    KeyCodes& codes = typing[static_cast<std::size_t>(entry.key)];
    codes.scan = entry.scan;
    if (entry.fixed) {
      codes.kind = KeyKind::kFixed;
      codes.codes = *entry.fixed;
    } else if (entry.key >= PcKey::kShiftLeft && entry.key <= PcKey::kScrollLock) {
      codes.kind = KeyKind::kModifier;
    }
  }
  KeyTable navigating = typing;
  for (const auto& [keypad, navigation] : kKeypadNavigation) {
    navigating[static_cast<std::size_t>(keypad)].kind = KeyKind::kFixed;
    navigating[static_cast<std::size_t>(keypad)].codes =
        typing[static_cast<std::size_t>(navigation)].codes;
  }
  navigating[static_cast<std::size_t>(PcKey::kNumpad5)].kind = KeyKind::kFixed;
  navigating[static_cast<std::size_t>(PcKey::kNumpad5)].codes = kKeypadCentre;
  return std::array<KeyTable, 2>{typing, navigating};
}();

// A press's row: Shift turns the keypad's digits into navigation and back, as Num Lock does.
const KeyCodes& CodesOf(PcKey key, const HeldKeys& held) {
  return kKeyTables[held.num_lock == held.shift][static_cast<std::size_t>(key)];
}

std::string TextOf(BiosCode code) {
  if (code.low != 0 && code.low < 0xE0) return std::string(1, static_cast<char>(code.low));
  return std::string{static_cast<char>(code.low), static_cast<char>(code.high)};
}

// Alt with a typing key: 0 and its scan code, but the digit row has codes of its own, and the
// space bar stays a space.
std::optional<BiosCode> AltCode(PcKey key, std::uint8_t scan) {
  if (key == PcKey::kSpace) return Character(' ', scan);
  if (key >= PcKey::kDigit1 && key <= PcKey::kDigit0) {
    return Extended(120 + static_cast<int>(key) - static_cast<int>(PcKey::kDigit1));
  }
  if (key == PcKey::kMinus) return Extended(130);
  if (key == PcKey::kEqual) return Extended(131);
  if (scan == 0) return std::nullopt;
  return Extended(scan);
}

// The character a typing key gives on a US layout, for a press that came without one: the
// letters, and the keys Ctrl gives a code with.
char32_t UsCharacterOf(PcKey key) {
  if (key >= PcKey::kA && key <= PcKey::kZ) {
    return U'a' + static_cast<char32_t>(static_cast<int>(key) - static_cast<int>(PcKey::kA));
  }
  static constexpr std::pair<PcKey, char32_t> kSymbols[] = {
      {PcKey::kBracketLeft, U'['}, {PcKey::kBackslash, U'\\'}, {PcKey::kBracketRight, U']'},
      {PcKey::kDigit6, U'6'},      {PcKey::kMinus, U'-'},      {PcKey::kDigit2, U'2'},
  };
  for (const auto& [symbol_key, symbol] : kSymbols) {
    if (symbol_key == key) return symbol;
  }
  return 0;
}

char32_t KeypadCharacterOf(PcKey key) {
  if (key == PcKey::kNumpadDecimal) return U'.';
  if (key < PcKey::kNumpad0 || key > PcKey::kNumpad9) return 0;
  return U'0' + static_cast<char32_t>(static_cast<int>(key) - static_cast<int>(PcKey::kNumpad0));
}

// Ctrl with what the press typed (or, typing nothing, its key's US character): a letter gives
// its control code, and so do [ \ ] ^ _ (^ and _ also by their US keys, 6 and -); @ gives the NUL
// character, which the BIOS hands out as 0 and the scan code of the key that types @ on a US
// keyboard, the 2.
std::optional<std::string> ControlText(const KeyEvent& press) {
  // The keypad's digits stay digits.
  if (press.key >= PcKey::kNumpad0 && press.key <= PcKey::kNumpadDivide) return std::nullopt;
  char32_t c = press.typed != 0 ? press.typed : UsCharacterOf(press.key);
  if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  if (c >= U'a' && c <= U'z') return std::string(1, static_cast<char>(c - U'a' + 1));
  static constexpr std::u32string_view kSymbols = U"[\\]^_";
  static constexpr std::u32string_view kUsKeys = U"[\\]6-";
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    if (c == kSymbols[i] || c == kUsKeys[i]) return std::string(1, static_cast<char>(0x1B + i));
  }
  if (c == U'2' || c == U'@') return TextOf(Extended(PcScanCode(PcKey::kDigit2)));
  return std::nullopt;
}

}  // namespace

KeyKind KindOf(PcKey key, const HeldKeys& held) { return CodesOf(key, held).kind; }

std::uint8_t PcScanCode(PcKey key) { return CodesOf(key, {}).scan; }

std::string PcKeyText(const KeyEvent& press) {
  const KeyCodes& key = CodesOf(press.key, press.held);
  const HeldKeys& held = press.held;
  if (key.kind == KeyKind::kModifier) return {};
  if (key.kind == KeyKind::kFixed) {
    return TextOf(key.codes[held.alt ? 3 : held.ctrl ? 2 : held.shift ? 1 : 0]);
  }
  if (held.alt) {
    if (const auto alt = AltCode(press.key, key.scan)) return TextOf(*alt);
  } else if (held.ctrl) {
    if (auto text = ControlText(press)) return *std::move(text);
  }
  // The keypad's digits and point type theirs whatever the layout, also when the front end
  // could not tell the character (a terminal's keypad in application mode).
  const char32_t typed = press.typed != 0 ? press.typed : KeypadCharacterOf(press.key);
  if (typed != 0) {
    if (const auto byte = UnicodeToCp437(typed)) return std::string(1, static_cast<char>(*byte));
  }
  // A character the PC cannot show, or a key that typed nothing, still counts as a press.
  if (typed != 0 || key.scan != 0) return std::string{'\0', static_cast<char>(key.scan)};
  return {};
}

}  // namespace narrowfont
