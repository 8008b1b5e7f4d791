#include "hosts/window/sdl_keys.h"

#include <array>
#include <string>
#include <utility>

#include "platform/utf8.h"

namespace narrowfont {
namespace {

// The keys SDL numbers in runs as the PC keyboard names them: the letters, the digit row, the
// function keys and the keypad's 1 to 9.
struct KeyRun {
  SDL_Scancode first;
  PcKey first_key;
  int count;
};
constexpr KeyRun kKeyRuns[] = {
    {SDL_SCANCODE_A, PcKey::kA, 26},         {SDL_SCANCODE_1, PcKey::kDigit1, 10},
    {SDL_SCANCODE_F1, PcKey::kF1, 12},       {SDL_SCANCODE_F13, PcKey::kF13, 12},
    {SDL_SCANCODE_KP_1, PcKey::kNumpad1, 9},
};

// clang-format off
constexpr std::pair<SDL_Scancode, PcKey> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_MINUS, PcKey::kMinus}, {SDL_SCANCODE_EQUALS, PcKey::kEqual},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace}, {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::kBracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kBracketRight}, {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon}, {SDL_SCANCODE_APOSTROPHE, PcKey::kQuote},
    {SDL_SCANCODE_GRAVE, PcKey::kBackquote}, {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::kIntlBackslash},
    {SDL_SCANCODE_COMMA, PcKey::kComma}, {SDL_SCANCODE_PERIOD, PcKey::kPeriod},
    {SDL_SCANCODE_SLASH, PcKey::kSlash}, {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_INTERNATIONAL1, PcKey::kIntlRo}, {SDL_SCANCODE_INTERNATIONAL2, PcKey::kKanaMode},
    {SDL_SCANCODE_INTERNATIONAL3, PcKey::kIntlYen}, {SDL_SCANCODE_INTERNATIONAL4, PcKey::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, PcKey::kNonConvert},
    {SDL_SCANCODE_INSERT, PcKey::kInsert}, {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_HOME, PcKey::kHome}, {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp}, {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_UP, PcKey::kArrowUp}, {SDL_SCANCODE_DOWN, PcKey::kArrowDown},
    {SDL_SCANCODE_LEFT, PcKey::kArrowLeft}, {SDL_SCANCODE_RIGHT, PcKey::kArrowRight},
    {SDL_SCANCODE_KP_0, PcKey::kNumpad0},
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
// clang-format on

// The table by SDL key position, so a press finds its PC key with one index.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> kPcKeyAt = [] {
  std::array<PcKey, SDL_NUM_SCANCODES> at{};
  at.fill(PcKey::kOther);
  for (const auto& [first, first_key, count] : kKeyRuns) {
    for (int i = 0; i < count; ++i) {
      at[first + i] = static_cast<PcKey>(static_cast<int>(first_key) + i);
    }
  }
  for (const auto& [sdl, pc] : kKeys) at[sdl] = pc;
  return at;
}();

// The character a key types by itself, with Shift and Caps Lock for letters; 0 if none. The
// keypad's digits and point type theirs whatever the layout says (its operators have fixed codes).
char32_t KeyCharacter(const SDL_Keysym& keysym) {
  if (keysym.scancode == SDL_SCANCODE_KP_PERIOD) return U'.';
  if (keysym.scancode == SDL_SCANCODE_KP_0) return U'0';
  if (keysym.scancode >= SDL_SCANCODE_KP_1 && keysym.scancode <= SDL_SCANCODE_KP_9) {
    return U'1' + static_cast<char32_t>(keysym.scancode - SDL_SCANCODE_KP_1);
  }
  const SDL_Keycode sym = keysym.sym;
  if (sym < 32 || sym == 127 || sym >= 0x110000) return 0;
  const bool upper = ((keysym.mod & KMOD_SHIFT) != 0) != ((keysym.mod & KMOD_CAPS) != 0);
  if (upper && sym >= 'a' && sym <= 'z') return static_cast<char32_t>(sym - 'a' + 'A');
  return static_cast<char32_t>(sym);
}

// Whether Alt left the key's own character alone. AltGr, which SDL reports as right Alt, types
// another character instead, and that character is then what the press gives, without Alt.
bool IsOwnCharacter(SDL_Keysym keysym, char32_t typed) {
  keysym.mod = KMOD_NONE;
  const char32_t own = KeyCharacter(keysym);  // the keypad's digit too, whose sym is no character
  const char32_t lower = typed >= U'A' && typed <= U'Z' ? typed - U'A' + U'a' : typed;
  return own != 0 && (lower == own || typed == own);
}

}  // namespace

PcKey PcKeyOfScancode(SDL_Scancode scancode) {
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kPcKeyAt[scancode] : PcKey::kOther;
}

void KeyTranslator::Feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& keysym = event.key.keysym;
    if (skip_next_press_) {
      skip_next_press_ = false;
      skipped_ = keysym.scancode;
    }
    if (skipped_ == keysym.scancode) {
      // Its text, if it types one, follows and goes with it.
      if (awaiting_text_) ResolveWithoutText();
      text_may_follow_ = true;
      return;
    }
    const Uint16 mod = keysym.mod;
    const PcKey key =
        keysym.scancode < SDL_NUM_SCANCODES ? kPcKeyAt[keysym.scancode] : PcKey::kOther;
    const bool alt = (mod & KMOD_ALT) != 0;
    KeyEvent press{key,
                   {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, alt, (mod & KMOD_NUM) != 0}};
    const KeyKind kind = KindOf(key, press.held);
    // Modifiers and locks are no press to the program, nor do they part a press from its text.
    if (kind == KeyKind::kModifier) return;
    if (awaiting_text_) ResolveWithoutText();
    text_may_follow_ = true;
    // Holding a host key down must not fill the directory with screenshots or flicker.
    const HostKey host = key == PcKey::kPrintScreen    ? HostKey::kScreenshot
                         : key == PcKey::kEnter && alt ? HostKey::kToggleFullscreen
                                                       : HostKey::kNone;
    if (host != HostKey::kNone) {
      if (event.key.repeat == 0) ready_.push_back({{}, host});
    } else if (kind == KeyKind::kFixed) {
      ready_.push_back({press});
    } else if (press.held.ctrl && !alt && keysym.sym >= 'a' && keysym.sym <= 'z') {
      press.typed = static_cast<char32_t>(keysym.sym);
      ready_.push_back({press});
    } else {
      awaiting_text_ = AwaitedPress{press, keysym, event.key.timestamp};
    }
  } else if (event.type == SDL_KEYUP) {
    if (skipped_ == event.key.keysym.scancode) skipped_.reset();
  } else if (event.type == SDL_TEXTINPUT) {
    const std::u32string text = DecodeUtf8(event.text.text);
    if (text.empty()) return;
    if (awaiting_text_) {
      // One press, one text: a layout that types several characters at once gives the first.
      KeyEvent press = awaiting_text_->press;
      press.typed = text.front();
      press.held.alt = press.held.alt && IsOwnCharacter(awaiting_text_->keysym, press.typed);
      awaiting_text_.reset();
      text_may_follow_ = false;
      ready_.push_back({press});
    } else if (text_may_follow_) {
      // The text of a press that has already given its code (Ctrl+1 types "1" as well) or whose
      // wait for it ran out.
      text_may_follow_ = false;
    } else {
      for (const char32_t character : text) ready_.push_back({TypedKey(character)});
    }
  }
}

void KeyTranslator::SkipNextPressUntilReleased() { skip_next_press_ = true; }

void KeyTranslator::FeedNamelessPress() {
  if (awaiting_text_) ResolveWithoutText();
  text_may_follow_ = false;
  ready_.push_back({KeyEvent{PcKey::kOther, {}, 0}});
}

void KeyTranslator::ResolveWithoutText() {
  KeyEvent press = awaiting_text_->press;
  press.typed = KeyCharacter(awaiting_text_->keysym);
  awaiting_text_.reset();
  ready_.push_back({press});
}

std::optional<Keystroke> KeyTranslator::Take(std::uint32_t now_ms) {
  if (awaiting_text_ && now_ms - awaiting_text_->timestamp >= kTextWaitMs) ResolveWithoutText();
  if (ready_.empty()) return std::nullopt;
  Keystroke keystroke = std::move(ready_.front());
  ready_.pop_front();
  return keystroke;
}

}  // namespace narrowfont
