#include "platform/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <optional>

namespace narrowfont {
namespace {

// One row of either table below. Several names may lead to the same key, as "MetaLeft" and
// "OSLeft" do, so a key cannot be turned back into a single name.
struct CodeName {
  // A KeyboardEvent.code in kCodes but a KeyboardEvent.key in kModifierNames. It views a string
  // literal, so it stays valid for the whole run.
  std::string_view code;
  PcKey key;
};

// KeyboardEvent.code names, with the older names some browsers still send.
constexpr CodeName kCodes[] = {
    {"Escape", PcKey::kEscape},
    {"Digit1", PcKey::kDigit1},
    {"Digit2", PcKey::kDigit2},
    {"Digit3", PcKey::kDigit3},
    {"Digit4", PcKey::kDigit4},
    {"Digit5", PcKey::kDigit5},
    {"Digit6", PcKey::kDigit6},
    {"Digit7", PcKey::kDigit7},
    {"Digit8", PcKey::kDigit8},
    {"Digit9", PcKey::kDigit9},
    {"Digit0", PcKey::kDigit0},
    {"Minus", PcKey::kMinus},
    {"Equal", PcKey::kEqual},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"KeyQ", PcKey::kQ},
    {"KeyW", PcKey::kW},
    {"KeyE", PcKey::kE},
    {"KeyR", PcKey::kR},
    {"KeyT", PcKey::kT},
    {"KeyY", PcKey::kY},
    {"KeyU", PcKey::kU},
    {"KeyI", PcKey::kI},
    {"KeyO", PcKey::kO},
    {"KeyP", PcKey::kP},
    {"BracketLeft", PcKey::kBracketLeft},
    {"BracketRight", PcKey::kBracketRight},
    {"Enter", PcKey::kEnter},
    {"KeyA", PcKey::kA},
    {"KeyS", PcKey::kS},
    {"KeyD", PcKey::kD},
    {"KeyF", PcKey::kF},
    {"KeyG", PcKey::kG},
    {"KeyH", PcKey::kH},
    {"KeyJ", PcKey::kJ},
    {"KeyK", PcKey::kK},
    {"KeyL", PcKey::kL},
    {"Semicolon", PcKey::kSemicolon},
    {"Quote", PcKey::kQuote},
    {"Backquote", PcKey::kBackquote},
    {"Backslash", PcKey::kBackslash},
    {"IntlBackslash", PcKey::kIntlBackslash},
    {"KeyZ", PcKey::kZ},
    {"KeyX", PcKey::kX},
    {"KeyC", PcKey::kC},
    {"KeyV", PcKey::kV},
    {"KeyB", PcKey::kB},
    {"KeyN", PcKey::kN},
    {"KeyM", PcKey::kM},
    {"Comma", PcKey::kComma},
    {"Period", PcKey::kPeriod},
    {"Slash", PcKey::kSlash},
    {"Space", PcKey::kSpace},
    {"IntlRo", PcKey::kIntlRo},
    {"IntlYen", PcKey::kIntlYen},
    {"Convert", PcKey::kConvert},
    {"NonConvert", PcKey::kNonConvert},
    {"KanaMode", PcKey::kKanaMode},
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"F13", PcKey::kF13},
    {"F14", PcKey::kF14},
    {"F15", PcKey::kF15},
    {"F16", PcKey::kF16},
    {"F17", PcKey::kF17},
    {"F18", PcKey::kF18},
    {"F19", PcKey::kF19},
    {"F20", PcKey::kF20},
    {"F21", PcKey::kF21},
    {"F22", PcKey::kF22},
    {"F23", PcKey::kF23},
    {"F24", PcKey::kF24},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Home", PcKey::kHome},
    {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp},
    {"PageDown", PcKey::kPageDown},
    {"ArrowUp", PcKey::kArrowUp},
    {"ArrowDown", PcKey::kArrowDown},
    {"ArrowLeft", PcKey::kArrowLeft},
    {"ArrowRight", PcKey::kArrowRight},
    {"Numpad0", PcKey::kNumpad0},
    {"Numpad1", PcKey::kNumpad1},
    {"Numpad2", PcKey::kNumpad2},
    {"Numpad3", PcKey::kNumpad3},
    {"Numpad4", PcKey::kNumpad4},
    {"Numpad5", PcKey::kNumpad5},
    {"Numpad6", PcKey::kNumpad6},
    {"Numpad7", PcKey::kNumpad7},
    {"Numpad8", PcKey::kNumpad8},
    {"Numpad9", PcKey::kNumpad9},
    {"NumpadDecimal", PcKey::kNumpadDecimal},
    {"NumpadEnter", PcKey::kNumpadEnter},
    {"NumpadAdd", PcKey::kNumpadAdd},
    {"NumpadSubtract", PcKey::kNumpadSubtract},
    {"NumpadMultiply", PcKey::kNumpadMultiply},
    {"NumpadDivide", PcKey::kNumpadDivide},
    {"PrintScreen", PcKey::kPrintScreen},
    {"Pause", PcKey::kPause},
    {"ContextMenu", PcKey::kContextMenu},
    {"ShiftLeft", PcKey::kShiftLeft},
    {"ShiftRight", PcKey::kShiftRight},
    {"ControlLeft", PcKey::kControlLeft},
    {"ControlRight", PcKey::kControlRight},
    {"AltLeft", PcKey::kAltLeft},
    {"AltRight", PcKey::kAltRight},
    {"MetaLeft", PcKey::kMetaLeft},
    {"MetaRight", PcKey::kMetaRight},
    {"OSLeft", PcKey::kMetaLeft},
    {"OSRight", PcKey::kMetaRight},
    {"CapsLock", PcKey::kCapsLock},
    {"NumLock", PcKey::kNumLock},
    {"ScrollLock", PcKey::kScrollLock},
    {"AudioVolumeMute", PcKey::kAudioVolumeMute},
    {"VolumeMute", PcKey::kAudioVolumeMute},
    {"AudioVolumeDown", PcKey::kAudioVolumeDown},
    {"VolumeDown", PcKey::kAudioVolumeDown},
    {"AudioVolumeUp", PcKey::kAudioVolumeUp},
    {"VolumeUp", PcKey::kAudioVolumeUp},
    {"MediaPlayPause", PcKey::kMediaPlayPause},
    {"MediaStop", PcKey::kMediaStop},
    {"MediaTrackNext", PcKey::kMediaTrackNext},
    {"MediaTrackPrevious", PcKey::kMediaTrackPrevious},
    {"MediaSelect", PcKey::kMediaSelect},
    {"LaunchMediaPlayer", PcKey::kMediaSelect},
    {"BrowserSearch", PcKey::kBrowserSearch},
    {"BrowserHome", PcKey::kBrowserHome},
    {"BrowserBack", PcKey::kBrowserBack},
    {"BrowserForward", PcKey::kBrowserForward},
    {"BrowserStop", PcKey::kBrowserStop},
    {"BrowserRefresh", PcKey::kBrowserRefresh},
    {"BrowserFavorites", PcKey::kBrowserFavorites},
    {"LaunchMail", PcKey::kLaunchMail},
    {"LaunchApp1", PcKey::kLaunchApp1},
    {"LaunchApp2", PcKey::kLaunchApp2},
    {"Power", PcKey::kPower},
    {"Sleep", PcKey::kSleep},
    {"WakeUp", PcKey::kWakeUp},
};

// Modifier and lock names of KeyboardEvent.key, for presses that come without a position.
constexpr CodeName kModifierNames[] = {
    {"Shift", PcKey::kShiftLeft},       {"Control", PcKey::kControlLeft},
    {"Alt", PcKey::kAltLeft},           {"AltGraph", PcKey::kAltGraph},
    {"Meta", PcKey::kMetaLeft},         {"OS", PcKey::kMetaLeft},
    {"CapsLock", PcKey::kCapsLock},     {"NumLock", PcKey::kNumLock},
    {"ScrollLock", PcKey::kScrollLock},
};

// Scans the table from the front and takes the first exact match, case included. The array's
// length is deduced, so a table can grow without a count to keep in step. A miss gives nullopt
// rather than a key, because the two callers treat it differently: one turns it into kOther, the
// other leaves the key as it was.
template <std::size_t N>
std::optional<PcKey> Lookup(const CodeName (&table)[N], std::string_view name) {
  const auto* found = std::find_if(std::begin(table), std::end(table),
                                   [&](const CodeName& entry) { return entry.code == name; });
  // The end pointer is one past the last row and must not be read.
  if (found == std::end(table)) return std::nullopt;
  return found->key;
}

}  // namespace

// Keeps two kinds of failure apart: kNone for a press that came without a position, kOther for a
// position the table does not list. KeyEventOf tries the modifier names only after kNone.
PcKey PcKeyOfCode(std::string_view code) {
  // Without this test an empty name would miss in the table and come back as kOther, and the
  // modifier fallback would never run.
  if (code.empty()) return PcKey::kNone;
  return Lookup(kCodes, code).value_or(PcKey::kOther);
}

KeyEvent KeyEventOf(const BrowserKeyDown& down) {
  KeyEvent press;
  press.key = PcKeyOfCode(down.code);
  if (press.key == PcKey::kNone) {
    // The name tells no side, so "Shift" without a position becomes kShiftLeft. An ordinary name
    // such as "a" is not in this table and leaves kNone.
    if (const auto modifier = Lookup(kModifierNames, down.key)) press.key = *modifier;
  }
  // Zero stands for no character here, as both tests below rely on.
  press.typed = down.character;
  // Browsers report AltGr as Ctrl and Alt held (Windows) or as AltGraph alone; either way the
  // character it typed is the press, as a PC layout's AltGr gave it.
  const bool alt_graph = down.alt_graph && press.typed != 0;
  // With AltGraph reported and '@' typed, Ctrl and Alt are both cleared, so the press does not
  // look like a Ctrl+Alt combination. With AltGraph but no character they stay as reported, as
  // they do for Ctrl and Alt without AltGraph. Shift and Num Lock pass through unchanged.
  press.held = {down.shift, down.ctrl && !alt_graph, down.alt && !alt_graph, down.num_lock};
  // An event never leaves here with both kNone and no character. A character without a position,
  // such as 'é' with an empty code, keeps kNone and is known by its character alone.
  if (press.key == PcKey::kNone && press.typed == 0) press.key = PcKey::kOther;
  return press;
}

}  // namespace narrowfont
