/*
 * Turns SDL key and text events into keystrokes, queued in ready_ in the order they are finished.
 * Feed passes presses to Press and typed characters to Text. Press either finishes a keystroke at
 * once, for host keys, fixed codes and Ctrl with a letter, or parks the event in awaiting_text_
 * until Text brings its character. If another press or Expire comes first, ResolveWithoutText
 * finishes it from the keycode. Events have to be fed in the order SDL gave them, with Expire
 * called as time passes and Take called until it has nothing left.
 */
#include "platform/window/key_translator.h"

#include <utility>
#include <vector>

namespace narrowfont {
namespace {

// Matches key positions, not characters, so the user's layout plays no part here. Several SDL
// scancodes may share one PcKey, as SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH do, so the
// table cannot be read backwards.
constexpr std::pair<SDL_Scancode, PcKey> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_1, PcKey::kDigit1}, {SDL_SCANCODE_2, PcKey::kDigit2},
    {SDL_SCANCODE_3, PcKey::kDigit3}, {SDL_SCANCODE_4, PcKey::kDigit4},
    {SDL_SCANCODE_5, PcKey::kDigit5}, {SDL_SCANCODE_6, PcKey::kDigit6},
    {SDL_SCANCODE_7, PcKey::kDigit7}, {SDL_SCANCODE_8, PcKey::kDigit8},
    {SDL_SCANCODE_9, PcKey::kDigit9}, {SDL_SCANCODE_0, PcKey::kDigit0},
    {SDL_SCANCODE_MINUS, PcKey::kMinus}, {SDL_SCANCODE_EQUALS, PcKey::kEqual},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace}, {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_Q, PcKey::kQ}, {SDL_SCANCODE_W, PcKey::kW}, {SDL_SCANCODE_E, PcKey::kE},
    {SDL_SCANCODE_R, PcKey::kR}, {SDL_SCANCODE_T, PcKey::kT}, {SDL_SCANCODE_Y, PcKey::kY},
    {SDL_SCANCODE_U, PcKey::kU}, {SDL_SCANCODE_I, PcKey::kI}, {SDL_SCANCODE_O, PcKey::kO},
    {SDL_SCANCODE_P, PcKey::kP}, {SDL_SCANCODE_LEFTBRACKET, PcKey::kBracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kBracketRight}, {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_A, PcKey::kA}, {SDL_SCANCODE_S, PcKey::kS}, {SDL_SCANCODE_D, PcKey::kD},
    {SDL_SCANCODE_F, PcKey::kF}, {SDL_SCANCODE_G, PcKey::kG}, {SDL_SCANCODE_H, PcKey::kH},
    {SDL_SCANCODE_J, PcKey::kJ}, {SDL_SCANCODE_K, PcKey::kK}, {SDL_SCANCODE_L, PcKey::kL},
    {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon}, {SDL_SCANCODE_APOSTROPHE, PcKey::kQuote},
    {SDL_SCANCODE_GRAVE, PcKey::kBackquote}, {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::kIntlBackslash},
    {SDL_SCANCODE_Z, PcKey::kZ}, {SDL_SCANCODE_X, PcKey::kX}, {SDL_SCANCODE_C, PcKey::kC},
    {SDL_SCANCODE_V, PcKey::kV}, {SDL_SCANCODE_B, PcKey::kB}, {SDL_SCANCODE_N, PcKey::kN},
    {SDL_SCANCODE_M, PcKey::kM}, {SDL_SCANCODE_COMMA, PcKey::kComma},
    {SDL_SCANCODE_PERIOD, PcKey::kPeriod}, {SDL_SCANCODE_SLASH, PcKey::kSlash},
    {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_INTERNATIONAL1, PcKey::kIntlRo}, {SDL_SCANCODE_INTERNATIONAL2, PcKey::kKanaMode},
    {SDL_SCANCODE_INTERNATIONAL3, PcKey::kIntlYen}, {SDL_SCANCODE_INTERNATIONAL4, PcKey::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, PcKey::kNonConvert},
    {SDL_SCANCODE_F1, PcKey::kF1}, {SDL_SCANCODE_F2, PcKey::kF2}, {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4}, {SDL_SCANCODE_F5, PcKey::kF5}, {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7}, {SDL_SCANCODE_F8, PcKey::kF8}, {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10}, {SDL_SCANCODE_F11, PcKey::kF11},
    {SDL_SCANCODE_F12, PcKey::kF12}, {SDL_SCANCODE_F13, PcKey::kF13},
    {SDL_SCANCODE_F14, PcKey::kF14}, {SDL_SCANCODE_F15, PcKey::kF15},
    {SDL_SCANCODE_F16, PcKey::kF16}, {SDL_SCANCODE_F17, PcKey::kF17},
    {SDL_SCANCODE_F18, PcKey::kF18}, {SDL_SCANCODE_F19, PcKey::kF19},
    {SDL_SCANCODE_F20, PcKey::kF20}, {SDL_SCANCODE_F21, PcKey::kF21},
    {SDL_SCANCODE_F22, PcKey::kF22}, {SDL_SCANCODE_F23, PcKey::kF23},
    {SDL_SCANCODE_F24, PcKey::kF24},
    {SDL_SCANCODE_INSERT, PcKey::kInsert}, {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_HOME, PcKey::kHome}, {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp}, {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_UP, PcKey::kArrowUp}, {SDL_SCANCODE_DOWN, PcKey::kArrowDown},
    {SDL_SCANCODE_LEFT, PcKey::kArrowLeft}, {SDL_SCANCODE_RIGHT, PcKey::kArrowRight},
    {SDL_SCANCODE_KP_0, PcKey::kNumpad0}, {SDL_SCANCODE_KP_1, PcKey::kNumpad1},
    {SDL_SCANCODE_KP_2, PcKey::kNumpad2}, {SDL_SCANCODE_KP_3, PcKey::kNumpad3},
    {SDL_SCANCODE_KP_4, PcKey::kNumpad4}, {SDL_SCANCODE_KP_5, PcKey::kNumpad5},
    {SDL_SCANCODE_KP_6, PcKey::kNumpad6}, {SDL_SCANCODE_KP_7, PcKey::kNumpad7},
    {SDL_SCANCODE_KP_8, PcKey::kNumpad8}, {SDL_SCANCODE_KP_9, PcKey::kNumpad9},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kNumpadDecimal}, {SDL_SCANCODE_KP_ENTER, PcKey::kNumpadEnter},
    {SDL_SCANCODE_KP_PLUS, PcKey::kNumpadAdd}, {SDL_SCANCODE_KP_MINUS, PcKey::kNumpadSubtract},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kNumpadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kNumpadDivide},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::kPrintScreen}, {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_APPLICATION, PcKey::kContextMenu}, {SDL_SCANCODE_MENU, PcKey::kContextMenu},
    {SDL_SCANCODE_LSHIFT, PcKey::kShiftLeft}, {SDL_SCANCODE_RSHIFT, PcKey::kShiftRight},
    {SDL_SCANCODE_LCTRL, PcKey::kControlLeft}, {SDL_SCANCODE_RCTRL, PcKey::kControlRight},
    {SDL_SCANCODE_LALT, PcKey::kAltLeft}, {SDL_SCANCODE_RALT, PcKey::kAltRight},
    {SDL_SCANCODE_MODE, PcKey::kAltGraph}, {SDL_SCANCODE_LGUI, PcKey::kMetaLeft},
    {SDL_SCANCODE_RGUI, PcKey::kMetaRight}, {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock}, {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    {SDL_SCANCODE_MUTE, PcKey::kAudioVolumeMute}, {SDL_SCANCODE_AUDIOMUTE, PcKey::kAudioVolumeMute},
    {SDL_SCANCODE_VOLUMEDOWN, PcKey::kAudioVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, PcKey::kAudioVolumeUp},
    {SDL_SCANCODE_AUDIOPLAY, PcKey::kMediaPlayPause}, {SDL_SCANCODE_AUDIOSTOP, PcKey::kMediaStop},
    {SDL_SCANCODE_AUDIONEXT, PcKey::kMediaTrackNext},
    {SDL_SCANCODE_AUDIOPREV, PcKey::kMediaTrackPrevious},
    {SDL_SCANCODE_MEDIASELECT, PcKey::kMediaSelect}, {SDL_SCANCODE_AC_SEARCH, PcKey::kBrowserSearch},
    {SDL_SCANCODE_AC_HOME, PcKey::kBrowserHome}, {SDL_SCANCODE_WWW, PcKey::kBrowserHome},
    {SDL_SCANCODE_AC_BACK, PcKey::kBrowserBack}, {SDL_SCANCODE_AC_FORWARD, PcKey::kBrowserForward},
    {SDL_SCANCODE_AC_STOP, PcKey::kBrowserStop}, {SDL_SCANCODE_AC_REFRESH, PcKey::kBrowserRefresh},
    {SDL_SCANCODE_AC_BOOKMARKS, PcKey::kBrowserFavorites}, {SDL_SCANCODE_MAIL, PcKey::kLaunchMail},
    {SDL_SCANCODE_COMPUTER, PcKey::kLaunchApp1}, {SDL_SCANCODE_CALCULATOR, PcKey::kLaunchApp2},
    {SDL_SCANCODE_POWER, PcKey::kPower}, {SDL_SCANCODE_SLEEP, PcKey::kSleep},
};

}  // namespace

// Searches from the top and takes the first match. A key that is not in the table becomes kOther
// rather than an error, so its press still goes through Press like the rest.
PcKey PcKeyOf(SDL_Scancode key) {
  for (const auto& [sdl, pc] : kKeys) {
    if (sdl == key) return pc;
  }
  return PcKey::kOther;
}

namespace {

// Alt is passed in rather than read from `mod`, because a press whose Alt went into choosing the
// character, as with AltGr, must be reported without it.
HeldKeys Held(Uint16 mod, bool alt) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, alt, (mod & KMOD_NUM) != 0};
}

// The character a key types by itself, with Shift and Caps Lock for letters; 0 if none. The
// keypad's digits and point type theirs whatever the layout says (its operators have fixed codes).
char32_t KeyCharacter(const SDL_Keysym& keysym) {
  // Keypad keys are settled by scancode before the keycode is looked at: their keycodes are not
  // characters and would fall to the range check below.
  if (keysym.scancode == SDL_SCANCODE_KP_PERIOD) return U'.';
  if (keysym.scancode == SDL_SCANCODE_KP_0) return U'0';
  if (keysym.scancode >= SDL_SCANCODE_KP_1 && keysym.scancode <= SDL_SCANCODE_KP_9) {
    // SDL numbers KP_1 to KP_9 in a row, so KP_7 gives '1' + 6 = '7'. KP_0 comes after KP_9 there
    // and needs its own test.
    return U'1' + static_cast<char32_t>(keysym.scancode - SDL_SCANCODE_KP_1);
  }
  const SDL_Keycode sym = keysym.sym;
  // SDL marks keycodes of keys without a character, such as the arrows, with bit 30, which puts
  // them above the last Unicode code point, 0x10FFFF.
  if (sym < 32 || sym == 127 || sym >= 0x110000) return 0;
  // Shift and Caps Lock cancel each other. Only a to z change case; Shift+1 falls back to a plain
  // '1', as the shifted sign is known to the layout alone.
  const bool upper = ((keysym.mod & KMOD_SHIFT) != 0) != ((keysym.mod & KMOD_CAPS) != 0);
  if (upper && sym >= 'a' && sym <= 'z') return static_cast<char32_t>(sym - 'a' + 'A');
  return static_cast<char32_t>(sym);
}

// Whether Alt left the key's own character alone. AltGr, which SDL reports as right Alt, types
// another character instead, and that character is then what the press gives, without Alt.
bool IsOwnCharacter(const SDL_Keysym& keysym, char32_t typed) {
  const SDL_Keycode sym = keysym.sym;
  if (sym < 32 || sym >= 0x110000) return false;
  // Keycodes of letters are lowercase, so Alt+Shift+A, typed 'A' with keycode 'a', still counts as
  // the key's own. AltGr+Q typing '@' does not match 'q'.
  const char32_t lower = typed >= U'A' && typed <= U'Z' ? typed - U'A' + U'a' : typed;
  return lower == static_cast<char32_t>(sym) || typed == static_cast<char32_t>(sym);
}

// Code points of a UTF-8 text; malformed sequences are skipped.
std::vector<char32_t> DecodeUtf8(const char* text) {
  // Indexed by the number of continuation bytes; each mask keeps the bits of the lead byte that
  // belong to the code point.
  static constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  std::vector<char32_t> characters;
  const auto* byte = reinterpret_cast<const unsigned char*>(text);
  while (*byte != 0) {
    // -1 marks a byte that cannot start a character: a stray continuation byte, 0xC0 and 0xC1,
    // which would only begin overlong forms, and 0xF5 upwards, which lie beyond Unicode.
    int extra = -1;
    if (*byte < 0x80) extra = 0;
    else if (*byte >= 0xC2 && *byte < 0xE0) extra = 1;
    else if (*byte >= 0xE0 && *byte < 0xF0) extra = 2;
    else if (*byte >= 0xF0 && *byte < 0xF5) extra = 3;
    if (extra < 0) {
      ++byte;
      continue;
    }
    // For the bytes C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9, é.
    char32_t character = *byte++ & kLeadBits[extra];
    int taken = 0;
    // Stops at the first byte that is no continuation, the closing zero included, so it cannot run
    // past the end of the text. That byte is then read as the next lead, and the character cut
    // short is dropped.
    for (; taken < extra && (*byte & 0xC0) == 0x80; ++taken)
      character = character << 6 | (*byte++ & 0x3F);
    if (taken == extra) characters.push_back(character);
  }
  return characters;
}

}  // namespace

void KeyTranslator::Feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    // The first SDL_KEYDOWN after arming fixes which key is skipped, whatever key it is, modifiers
    // included. skipped_ then holds until that key's SDL_KEYUP, so its auto-repeat is swallowed as
    // well.
    if (skip_next_press_) {
      skip_next_press_ = false;
      skipped_ = event.key.keysym.scancode;
    }
    if (skipped_ == event.key.keysym.scancode) {
      // Its text, if it types one, follows and goes with it.
      if (awaiting_text_) ResolveWithoutText();
      // Any earlier press has been finished by now, so Text finds nothing waiting, sees this flag
      // and drops the skipped key's characters instead of queueing them.
      text_may_follow_ = true;
      return;
    }
    Press(event.key);
  } else if (event.type == SDL_KEYUP) {
    if (skipped_ == event.key.keysym.scancode) skipped_.reset();
  } else if (event.type == SDL_TEXTINPUT) {
    Text(event.text.text);
  }
}

// Only arms the flag; Feed does the rest on the next press. Calling it twice before a press still
// skips one key.
void KeyTranslator::SkipNextPressUntilReleased() { skip_next_press_ = true; }

// Sorts a press by tests whose order matters: host keys are caught before fixed codes, so that
// Alt+Enter does not reach the program, and waiting for text is what remains when nothing else
// applies.
void KeyTranslator::Press(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& keysym = key.keysym;
  const PcKey pc_key = PcKeyOf(keysym.scancode);
  // Modifiers and locks are no press to the program, nor do they part a press from its text.
  if (IsModifierOrLock(pc_key)) return;
  // Only one press can wait at a time. Finishing the older one first keeps the queue in typing
  // order and stops it from taking the new key's text.
  if (awaiting_text_) ResolveWithoutText();
  // Set for the presses that return below as well, so that text they still cause is dropped by
  // Text. For a press that waits, Text looks at awaiting_text_ first.
  text_may_follow_ = true;

  // Holding a host key down must not fill the directory with screenshots or flicker.
  if (pc_key == PcKey::kPrintScreen) {
    if (key.repeat == 0) ready_.push_back({{}, HostKey::kScreenshot});
    return;
  }
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  if (pc_key == PcKey::kEnter && alt) {
    if (key.repeat == 0) ready_.push_back({{}, HostKey::kToggleFullscreen});
    return;
  }
  // No character is needed here, so 0 goes in its place.
  if (HasFixedCode(pc_key, Held(keysym.mod, alt))) return Give(keysym, 0, alt);
  const SDL_Keycode sym = keysym.sym;
  // Ctrl+C gives 'c' with the Ctrl flag at once, without waiting for text. With Alt down too it
  // goes on to wait, since Ctrl+Alt may act as AltGr and type a character.
  if ((keysym.mod & KMOD_CTRL) && !alt && sym >= 'a' && sym <= 'z') {
    return Give(keysym, static_cast<char32_t>(sym), false);
  }
  // The whole event is copied, because Expire needs its timestamp and Give its modifiers as they
  // were at the press.
  awaiting_text_ = key;
}

void KeyTranslator::Text(const char* utf8) {
  const std::vector<char32_t> characters = DecodeUtf8(utf8);
  if (awaiting_text_ && !characters.empty()) {
    // A copy, taken before reset() destroys the event it comes from.
    const SDL_Keysym keysym = awaiting_text_->keysym;
    awaiting_text_.reset();
    text_may_follow_ = false;
    // One press, one text: a layout that types several characters at once gives the first.
    const char32_t typed = characters.front();
    return Give(keysym, typed, (keysym.mod & KMOD_ALT) && IsOwnCharacter(keysym, typed));
  }
  if (text_may_follow_) {
    // The text of a press that has already given its code (Ctrl+1 types "1" as well) or whose
    // wait for it ran out.
    text_may_follow_ = false;
    return;
  }
  // Text that no press accounts for, such as what an input method commits: each code point becomes
  // a keystroke of its own.
  for (const char32_t character : characters) ready_.push_back({TypedKey(character)});
}

// Requires a waiting press; the callers check. text_may_follow_ is left as it is, so text arriving
// late is dropped and does not type the character a second time.
void KeyTranslator::ResolveWithoutText() {
  const SDL_Keysym keysym = awaiting_text_->keysym;
  awaiting_text_.reset();
  Give(keysym, KeyCharacter(keysym), (keysym.mod & KMOD_ALT) != 0);
}

// The unsigned difference survives the wrap of the millisecond counter: a press at 0xFFFFFFE2 and
// now_ms 20 are 50 ms apart, just enough to expire. now_ms must not be older than the press, or
// the difference becomes huge and the wait ends at once.
void KeyTranslator::Expire(std::uint32_t now_ms) {
  if (awaiting_text_ && now_ms - awaiting_text_->timestamp >= kTextWaitMs) ResolveWithoutText();
}

std::optional<Keystroke> KeyTranslator::Take() {
  if (ready_.empty()) return std::nullopt;
  Keystroke keystroke = std::move(ready_.front());
  ready_.pop_front();
  return keystroke;
}

// The one way a key press enters the queue for the program; the host keys in Press and the loose
// characters in Text are pushed directly.
void KeyTranslator::Give(const SDL_Keysym& keysym, char32_t typed, bool alt_held) {
  ready_.push_back({{PcKeyOf(keysym.scancode), Held(keysym.mod, alt_held), typed}});
}

}  // namespace narrowfont
