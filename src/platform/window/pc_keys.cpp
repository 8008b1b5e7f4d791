/*
 * Finds the codes a PC keyboard gives for SDL scancodes, by searching constant tables. PcScanCode
 * yields the bare key number, NamedKeyCode the code of a named key under one held modifier, and
 * AltKeyCode the code of a key pressed with Alt. KeypadNavigationKey turns a keypad digit or the
 * point into the navigation key printed on it, whose code NamedKeyCode then knows. No state is
 * kept, and a key that is not found gives 0 or nullopt.
 */
#include "platform/window/pc_keys.h"

#include <utility>

namespace narrowfont {
namespace {

// Numbers repeat, 43 for both backslash positions and 28 for both Enter keys, so the way back from
// number to key is not unique.
constexpr std::pair<SDL_Scancode, std::uint8_t> kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121},
    {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125},
    // The keys the enhanced keyboard added send 0xE0 and the code of their older twin.
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_RCTRL, 29},
    {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_RALT, 56},
    {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},
};

// Character 0 stands for an extended code, any other for the character alone.
struct NamedKey {
  SDL_Scancode key;
  // One code for each modifier state. There is no entry for two modifiers at once, so whoever asks
  // has to settle on one.
  PcKeyCode plain, shift, ctrl, alt;
};

// The number must fit in a byte; the largest used here is 166, Alt with the keypad's Enter.
constexpr PcKeyCode Extended(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }
// Both halves count: Tab is character 9 with scan code 15, while Shift+Tab is Extended(15), the
// same scan code with character 0.
constexpr PcKeyCode Character(int character, int scan) {
  return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// The enhanced keyboard BIOS's codes. Alt+Enter is taken by the window before it gets here.
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_ESCAPE, Character(27, 1), Character(27, 1), Character(27, 1), Extended(1)},
    {SDL_SCANCODE_BACKSPACE, Character(8, 14), Character(8, 14), Character(127, 14), Extended(14)},
    {SDL_SCANCODE_TAB, Character(9, 15), Extended(15), Extended(148), Extended(165)},
    {SDL_SCANCODE_RETURN, Character(13, 28), Character(13, 28), Character(10, 28), Extended(28)},
    {SDL_SCANCODE_KP_ENTER, Character(13, 28), Character(13, 28), Character(10, 28), Extended(166)},
    {SDL_SCANCODE_F1, Extended(59), Extended(84), Extended(94), Extended(104)},
    {SDL_SCANCODE_F2, Extended(60), Extended(85), Extended(95), Extended(105)},
    {SDL_SCANCODE_F3, Extended(61), Extended(86), Extended(96), Extended(106)},
    {SDL_SCANCODE_F4, Extended(62), Extended(87), Extended(97), Extended(107)},
    {SDL_SCANCODE_F5, Extended(63), Extended(88), Extended(98), Extended(108)},
    {SDL_SCANCODE_F6, Extended(64), Extended(89), Extended(99), Extended(109)},
    {SDL_SCANCODE_F7, Extended(65), Extended(90), Extended(100), Extended(110)},
    {SDL_SCANCODE_F8, Extended(66), Extended(91), Extended(101), Extended(111)},
    {SDL_SCANCODE_F9, Extended(67), Extended(92), Extended(102), Extended(112)},
    {SDL_SCANCODE_F10, Extended(68), Extended(93), Extended(103), Extended(113)},
    {SDL_SCANCODE_F11, Extended(133), Extended(135), Extended(137), Extended(139)},
    {SDL_SCANCODE_F12, Extended(134), Extended(136), Extended(138), Extended(140)},
    {SDL_SCANCODE_HOME, Extended(71), Extended(71), Extended(119), Extended(151)},
    {SDL_SCANCODE_UP, Extended(72), Extended(72), Extended(141), Extended(152)},
    {SDL_SCANCODE_PAGEUP, Extended(73), Extended(73), Extended(132), Extended(153)},
    {SDL_SCANCODE_LEFT, Extended(75), Extended(75), Extended(115), Extended(155)},
    {SDL_SCANCODE_KP_5, Extended(76), Extended(76), Extended(143), Extended(76)},
    {SDL_SCANCODE_RIGHT, Extended(77), Extended(77), Extended(116), Extended(157)},
    {SDL_SCANCODE_END, Extended(79), Extended(79), Extended(117), Extended(159)},
    {SDL_SCANCODE_DOWN, Extended(80), Extended(80), Extended(145), Extended(160)},
    {SDL_SCANCODE_PAGEDOWN, Extended(81), Extended(81), Extended(118), Extended(161)},
    {SDL_SCANCODE_INSERT, Extended(82), Extended(82), Extended(146), Extended(162)},
    {SDL_SCANCODE_DELETE, Extended(83), Extended(83), Extended(147), Extended(163)},
};

// The keypad's 5 has no navigation twin and maps to itself; kNamedKeys has a row for it. Each
// target here needs such a row, or NamedKeyCode finds nothing for it.
constexpr std::pair<SDL_Scancode, SDL_Scancode> kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},        {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP},      {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_5},        {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},         {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};

}  // namespace

// 0 means the key has no number here, as for F13 or the media keys; no row uses 0 itself. The 0xE0
// prefix is not reported, so the right Ctrl gives 29 just like the left.
std::uint8_t PcScanCode(SDL_Scancode key) {
  for (const auto& [sdl, scan] : kScanCodes) {
    if (sdl == key) return scan;
  }
  return 0;
}

// Ctrl+F1 finds the F1 row and returns Extended(94). nullopt says only that the key has no row, as
// for letters and digits, not that it has no code.
std::optional<PcKeyCode> NamedKeyCode(SDL_Scancode key, HeldModifier held) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key != key) continue;
    switch (held) {
      case HeldModifier::kShift:
        return named.shift;
      case HeldModifier::kCtrl:
        return named.ctrl;
      case HeldModifier::kAlt:
        return named.alt;
      case HeldModifier::kNone:
        break;
    }
    // Reached for kNone, which leaves the switch by break.
    return named.plain;
  }
  return std::nullopt;
}

// Does not look at kNamedKeys: F1 gives Extended(59) here but Extended(104) from NamedKeyCode with
// kAlt. For keys with a row there, NamedKeyCode has to be asked first.
std::optional<PcKeyCode> AltKeyCode(SDL_Scancode key) {
  // SDL numbers the digit row 1 to 9 and then 0, so Alt+1 is 120 and Alt+0 is 129, with minus and
  // equals following at 130 and 131. These must come before the scan code lookup, which would give
  // 2 to 13 for the same keys.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return Extended(120 + (key - SDL_SCANCODE_1));
  if (key == SDL_SCANCODE_MINUS) return Extended(130);
  if (key == SDL_SCANCODE_EQUALS) return Extended(131);
  const std::uint8_t scan = PcScanCode(key);
  if (scan == 0) return std::nullopt;
  // What is left uses its scan code unchanged: Alt+A gives Extended(30).
  return Extended(scan);
}

// Takes no account of Num Lock; deciding whether the key types a digit or navigates is up to the
// caller. The keypad's operators and Enter have no second meaning and give nullopt.
std::optional<SDL_Scancode> KeypadNavigationKey(SDL_Scancode key) {
  for (const auto& [keypad, navigation] : kKeypadNavigation) {
    if (keypad == key) return navigation;
  }
  return std::nullopt;
}

}  // namespace narrowfont
