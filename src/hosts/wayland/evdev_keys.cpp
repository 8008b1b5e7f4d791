/*
 * Translates the kernel's key codes to PC keys with a plain array lookup. The pairs in kKeys are
 * laid out for reading; while compiling, the lambda spreads them over kPcKeyAt, one slot for each
 * code below kCodes, and PcKeyOfEvdevCode then just checks the range and indexes. Both tables are
 * constants, so there is no set-up call and no state to keep, and a code gives the same answer at
 * any time. A further key needs a row in kKeys and nothing else, as long as its code is below
 * kCodes.
 */
#include "hosts/wayland/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace narrowfont {
namespace {

// clang-format off
constexpr std::pair<std::uint32_t, PcKey> kKeys[] = {
    {KEY_ESC, PcKey::kEscape},
    {KEY_1, PcKey::kDigit1}, {KEY_2, PcKey::kDigit2}, {KEY_3, PcKey::kDigit3},
    {KEY_4, PcKey::kDigit4}, {KEY_5, PcKey::kDigit5}, {KEY_6, PcKey::kDigit6},
    {KEY_7, PcKey::kDigit7}, {KEY_8, PcKey::kDigit8}, {KEY_9, PcKey::kDigit9},
    {KEY_0, PcKey::kDigit0},
    {KEY_MINUS, PcKey::kMinus}, {KEY_EQUAL, PcKey::kEqual}, {KEY_BACKSPACE, PcKey::kBackspace},
    {KEY_TAB, PcKey::kTab}, {KEY_LEFTBRACE, PcKey::kBracketLeft},
    {KEY_RIGHTBRACE, PcKey::kBracketRight}, {KEY_ENTER, PcKey::kEnter},
    {KEY_SEMICOLON, PcKey::kSemicolon}, {KEY_APOSTROPHE, PcKey::kQuote},
    {KEY_GRAVE, PcKey::kBackquote}, {KEY_BACKSLASH, PcKey::kBackslash},
    {KEY_102ND, PcKey::kIntlBackslash}, {KEY_COMMA, PcKey::kComma}, {KEY_DOT, PcKey::kPeriod},
    {KEY_SLASH, PcKey::kSlash}, {KEY_SPACE, PcKey::kSpace},
    {KEY_A, PcKey::kA}, {KEY_B, PcKey::kB}, {KEY_C, PcKey::kC}, {KEY_D, PcKey::kD},
    {KEY_E, PcKey::kE}, {KEY_F, PcKey::kF}, {KEY_G, PcKey::kG}, {KEY_H, PcKey::kH},
    {KEY_I, PcKey::kI}, {KEY_J, PcKey::kJ}, {KEY_K, PcKey::kK}, {KEY_L, PcKey::kL},
    {KEY_M, PcKey::kM}, {KEY_N, PcKey::kN}, {KEY_O, PcKey::kO}, {KEY_P, PcKey::kP},
    {KEY_Q, PcKey::kQ}, {KEY_R, PcKey::kR}, {KEY_S, PcKey::kS}, {KEY_T, PcKey::kT},
    {KEY_U, PcKey::kU}, {KEY_V, PcKey::kV}, {KEY_W, PcKey::kW}, {KEY_X, PcKey::kX},
    {KEY_Y, PcKey::kY}, {KEY_Z, PcKey::kZ},
    {KEY_RO, PcKey::kIntlRo}, {KEY_YEN, PcKey::kIntlYen}, {KEY_HENKAN, PcKey::kConvert},
    {KEY_MUHENKAN, PcKey::kNonConvert}, {KEY_KATAKANAHIRAGANA, PcKey::kKanaMode},
    {KEY_F1, PcKey::kF1}, {KEY_F2, PcKey::kF2}, {KEY_F3, PcKey::kF3}, {KEY_F4, PcKey::kF4},
    {KEY_F5, PcKey::kF5}, {KEY_F6, PcKey::kF6}, {KEY_F7, PcKey::kF7}, {KEY_F8, PcKey::kF8},
    {KEY_F9, PcKey::kF9}, {KEY_F10, PcKey::kF10}, {KEY_F11, PcKey::kF11}, {KEY_F12, PcKey::kF12},
    {KEY_F13, PcKey::kF13}, {KEY_F14, PcKey::kF14}, {KEY_F15, PcKey::kF15},
    {KEY_F16, PcKey::kF16}, {KEY_F17, PcKey::kF17}, {KEY_F18, PcKey::kF18},
    {KEY_F19, PcKey::kF19}, {KEY_F20, PcKey::kF20}, {KEY_F21, PcKey::kF21},
    {KEY_F22, PcKey::kF22}, {KEY_F23, PcKey::kF23}, {KEY_F24, PcKey::kF24},
    {KEY_INSERT, PcKey::kInsert}, {KEY_DELETE, PcKey::kDelete}, {KEY_HOME, PcKey::kHome},
    {KEY_END, PcKey::kEnd}, {KEY_PAGEUP, PcKey::kPageUp}, {KEY_PAGEDOWN, PcKey::kPageDown},
    {KEY_UP, PcKey::kArrowUp}, {KEY_DOWN, PcKey::kArrowDown}, {KEY_LEFT, PcKey::kArrowLeft},
    {KEY_RIGHT, PcKey::kArrowRight},
    {KEY_KP0, PcKey::kNumpad0}, {KEY_KP1, PcKey::kNumpad1}, {KEY_KP2, PcKey::kNumpad2},
    {KEY_KP3, PcKey::kNumpad3}, {KEY_KP4, PcKey::kNumpad4}, {KEY_KP5, PcKey::kNumpad5},
    {KEY_KP6, PcKey::kNumpad6}, {KEY_KP7, PcKey::kNumpad7}, {KEY_KP8, PcKey::kNumpad8},
    {KEY_KP9, PcKey::kNumpad9}, {KEY_KPDOT, PcKey::kNumpadDecimal},
    {KEY_KPENTER, PcKey::kNumpadEnter}, {KEY_KPPLUS, PcKey::kNumpadAdd},
    {KEY_KPMINUS, PcKey::kNumpadSubtract}, {KEY_KPASTERISK, PcKey::kNumpadMultiply},
    {KEY_KPSLASH, PcKey::kNumpadDivide},
    {KEY_SYSRQ, PcKey::kPrintScreen}, {KEY_PAUSE, PcKey::kPause},
    {KEY_COMPOSE, PcKey::kContextMenu}, {KEY_MENU, PcKey::kContextMenu},
    {KEY_LEFTSHIFT, PcKey::kShiftLeft}, {KEY_RIGHTSHIFT, PcKey::kShiftRight},
    {KEY_LEFTCTRL, PcKey::kControlLeft}, {KEY_RIGHTCTRL, PcKey::kControlRight},
    {KEY_LEFTALT, PcKey::kAltLeft}, {KEY_RIGHTALT, PcKey::kAltRight},
    {KEY_LEFTMETA, PcKey::kMetaLeft}, {KEY_RIGHTMETA, PcKey::kMetaRight},
    {KEY_CAPSLOCK, PcKey::kCapsLock}, {KEY_NUMLOCK, PcKey::kNumLock},
    {KEY_SCROLLLOCK, PcKey::kScrollLock},
    {KEY_MUTE, PcKey::kAudioVolumeMute}, {KEY_VOLUMEDOWN, PcKey::kAudioVolumeDown},
    {KEY_VOLUMEUP, PcKey::kAudioVolumeUp}, {KEY_PLAYPAUSE, PcKey::kMediaPlayPause},
    {KEY_STOPCD, PcKey::kMediaStop}, {KEY_NEXTSONG, PcKey::kMediaTrackNext},
    {KEY_PREVIOUSSONG, PcKey::kMediaTrackPrevious}, {KEY_MEDIA, PcKey::kMediaSelect},
    {KEY_SEARCH, PcKey::kBrowserSearch}, {KEY_HOMEPAGE, PcKey::kBrowserHome},
    {KEY_BACK, PcKey::kBrowserBack}, {KEY_FORWARD, PcKey::kBrowserForward},
    {KEY_STOP, PcKey::kBrowserStop}, {KEY_REFRESH, PcKey::kBrowserRefresh},
    {KEY_BOOKMARKS, PcKey::kBrowserFavorites}, {KEY_MAIL, PcKey::kLaunchMail},
    {KEY_COMPUTER, PcKey::kLaunchApp1}, {KEY_CALC, PcKey::kLaunchApp2},
    {KEY_POWER, PcKey::kPower}, {KEY_SLEEP, PcKey::kSleep}, {KEY_WAKEUP, PcKey::kWakeUp},
};
// clang-format on

constexpr std::size_t kCodes = 256;

// By code, so a press finds its PC key with one index.
constexpr std::array<PcKey, kCodes> kPcKeyAt = [] {
  std::array<PcKey, kCodes> at{};
  // Codes without a row, such as KEY_RESERVED (0), must say kOther. The braces above only zero the
  // slots, which gives whichever enumerator has the value 0.
  at.fill(PcKey::kOther);
  // KEY_A is 30, so at[30] becomes kA. Two codes may lead to one key, as KEY_COMPOSE and KEY_MENU
  // do to kContextMenu; were one code in two rows, the later row would win silently. A row with a
  // code of 256 or more does not compile, since a constant expression may not index outside the
  // array, so the loop needs no check of its own.
  for (const auto& [code, key] : kKeys) at[code] = key;
  return at;
}();

}  // namespace

// Takes the code as the kernel numbers it, without the 8 that XKB keycodes add: 30 is KEY_A and
// gives kA, while 38, the XKB keycode of that same key, would be read as KEY_L and give kL.
PcKey PcKeyOfEvdevCode(std::uint32_t code) {
  // The kernel's codes go on past the array (BTN_LEFT is 272), so the range is checked before the
  // index. The code is unsigned, so one comparison covers both ends.
  return code < kCodes ? kPcKeyAt[code] : PcKey::kOther;
}

}  // namespace narrowfont
