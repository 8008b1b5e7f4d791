#include "platform/window/key_translator.h"

#include <utility>
#include <vector>

#include "platform/window/cp437.h"
#include "platform/window/pc_keys.h"

namespace narrowfont {
namespace {

bool IsModifierOrLock(SDL_Scancode key) {
  return (key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI) || key == SDL_SCANCODE_CAPSLOCK ||
         key == SDL_SCANCODE_NUMLOCKCLEAR || key == SDL_SCANCODE_SCROLLLOCK ||
         key == SDL_SCANCODE_MODE;
}

HeldModifier Held(Uint16 mod) {
  if (mod & KMOD_ALT) return HeldModifier::kAlt;
  if (mod & KMOD_CTRL) return HeldModifier::kCtrl;
  if (mod & KMOD_SHIFT) return HeldModifier::kShift;
  return HeldModifier::kNone;
}

// Shift turns the keypad's digits into navigation and back, as Num Lock does.
bool KeypadTypesDigits(Uint16 mod) { return ((mod & KMOD_NUM) != 0) != ((mod & KMOD_SHIFT) != 0); }

std::string TextOf(PcKeyCode code) {
  if (code.character != 0) return std::string(1, static_cast<char>(code.character));
  return std::string{'\0', static_cast<char>(code.scan)};
}

// A character the PC cannot show still counts as a press: 0 and the key's scan code
// (0 when the text came without a key, from an input method).
std::string CharacterText(char32_t character, std::uint8_t scan) {
  if (const auto byte = UnicodeToCp437(character)) {
    return std::string(1, static_cast<char>(*byte));
  }
  return std::string{'\0', static_cast<char>(scan)};
}

// The character a key types by itself, with Shift and Caps Lock for letters; 0 if none.
char32_t KeyCharacter(const SDL_Keysym& keysym) {
  switch (keysym.scancode) {
    case SDL_SCANCODE_KP_DIVIDE:
      return U'/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return U'*';
    case SDL_SCANCODE_KP_MINUS:
      return U'-';
    case SDL_SCANCODE_KP_PLUS:
      return U'+';
    case SDL_SCANCODE_KP_PERIOD:
      return U'.';
    case SDL_SCANCODE_KP_0:
      return U'0';
    default:
      break;
  }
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
// another character instead, and that character is then what the press gives.
bool IsOwnCharacter(const SDL_Keysym& keysym, char32_t typed) {
  const SDL_Keycode sym = keysym.sym;
  if (sym < 32 || sym >= 0x110000) return false;
  const char32_t lower = typed >= U'A' && typed <= U'Z' ? typed - U'A' + U'a' : typed;
  return lower == static_cast<char32_t>(sym) || typed == static_cast<char32_t>(sym);
}

// How many continuation bytes follow a UTF-8 lead byte; -1 for a byte that cannot lead.
int ContinuationBytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead < 0xE0) return 1;
  if (lead >= 0xE0 && lead < 0xF0) return 2;
  if (lead >= 0xF0 && lead < 0xF5) return 3;
  return -1;
}

// Code points of a UTF-8 text; malformed sequences are skipped.
std::vector<char32_t> DecodeUtf8(const char* text) {
  static constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  std::vector<char32_t> characters;
  const auto* byte = reinterpret_cast<const unsigned char*>(text);
  while (*byte != 0) {
    const int extra = ContinuationBytes(*byte);
    if (extra < 0) {
      ++byte;
      continue;
    }
    char32_t character = *byte++ & kLeadBits[extra];
    int taken = 0;
    for (; taken < extra && (*byte & 0xC0) == 0x80; ++taken)
      character = character << 6 | (*byte++ & 0x3F);
    if (taken == extra) characters.push_back(character);
  }
  return characters;
}

}  // namespace

void KeyTranslator::Feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    Press(event.key);
  } else if (event.type == SDL_TEXTINPUT) {
    Text(event.text.text);
  }
}

void KeyTranslator::Press(const SDL_KeyboardEvent& key) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  // Modifiers and locks are no press to the program, nor do they part a press from its text.
  if (IsModifierOrLock(scancode)) return;
  if (awaiting_text_) ResolveWithoutText();
  text_may_follow_ = true;

  // Holding a host key down must not fill the directory with screenshots or flicker.
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (key.repeat == 0) ready_.push_back({{}, HostKey::kScreenshot});
    return;
  }
  if (scancode == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) {
    if (key.repeat == 0) ready_.push_back({{}, HostKey::kToggleFullscreen});
    return;
  }

  std::optional<PcKeyCode> named;
  if (const auto navigation = KeypadNavigationKey(scancode)) {
    if (!KeypadTypesDigits(mod)) named = NamedKeyCode(*navigation, Held(mod));
  } else {
    named = NamedKeyCode(scancode, Held(mod));
  }
  if (named) return Give(TextOf(*named));

  const SDL_Keycode sym = key.keysym.sym;
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= 'a' && sym <= 'z') {
    return Give(std::string(1, static_cast<char>(sym - 'a' + 1)));
  }
  awaiting_text_ = key;
}

void KeyTranslator::Text(const char* utf8) {
  const std::vector<char32_t> characters = DecodeUtf8(utf8);
  if (awaiting_text_ && !characters.empty()) {
    const SDL_Keysym keysym = awaiting_text_->keysym;
    awaiting_text_.reset();
    text_may_follow_ = false;
    // One press, one text: a layout that types several characters at once gives the first.
    if ((keysym.mod & KMOD_ALT) && IsOwnCharacter(keysym, characters.front())) {
      if (const auto alt = AltKeyCode(keysym.scancode)) return Give(TextOf(*alt));
    }
    return Give(CharacterText(characters.front(), PcScanCode(keysym.scancode)));
  }
  if (text_may_follow_) {
    // The text of a press that has already given its code (Ctrl+1 types "1" as well) or whose
    // wait for it ran out.
    text_may_follow_ = false;
    return;
  }
  for (const char32_t character : characters) Give(CharacterText(character, 0));
}

void KeyTranslator::ResolveWithoutText() {
  const SDL_Keysym keysym = awaiting_text_->keysym;
  awaiting_text_.reset();
  if (keysym.mod & KMOD_ALT) {
    if (const auto alt = AltKeyCode(keysym.scancode)) return Give(TextOf(*alt));
  }
  const std::uint8_t scan = PcScanCode(keysym.scancode);
  if (const char32_t character = KeyCharacter(keysym)) return Give(CharacterText(character, scan));
  // A key the PC keyboard lacks that types nothing (volume, media keys) is no key to the program.
  if (scan != 0) Give(std::string{'\0', static_cast<char>(scan)});
}

void KeyTranslator::Expire(std::uint32_t now_ms) {
  if (awaiting_text_ && now_ms - awaiting_text_->timestamp >= kTextWaitMs) ResolveWithoutText();
}

std::optional<Keystroke> KeyTranslator::Take() {
  if (ready_.empty()) return std::nullopt;
  Keystroke keystroke = std::move(ready_.front());
  ready_.pop_front();
  return keystroke;
}

void KeyTranslator::Give(std::string text) { ready_.push_back({std::move(text)}); }

}  // namespace narrowfont
