#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace narrowfont {

// Keys the window keeps for itself; the program never sees them.
enum class HostKey { kNone, kScreenshot, kToggleFullscreen };

// One press as the program gets it: the text PollKey hands out, or a host key with no text.
struct Keystroke {
  std::string text;
  HostKey host = HostKey::kNone;

  bool operator==(const Keystroke&) const = default;
};

// Turns the window's key events into what a PC keyboard gives, one press one text. A character
// key's character comes in the SDL_TEXTINPUT that follows its SDL_KEYDOWN, which is what knows
// the layout, dead keys and AltGr; the press waits for it, and one whose text does not come
// within kTextWaitMs (text input off, an input method keeping it) falls back to its key.
// Pure: no display needed, so it is tested on hand-made events.
class KeyTranslator {
 public:
  static constexpr std::uint32_t kTextWaitMs = 50;

  void Feed(const SDL_Event& event);
  // Gives up waiting for a character that has not come by `now_ms` (SDL_GetTicks time).
  void Expire(std::uint32_t now_ms);
  // The oldest finished keystroke, if any.
  std::optional<Keystroke> Take();

 private:
  void Press(const SDL_KeyboardEvent& key);
  void Text(const char* utf8);
  void ResolveWithoutText();
  void Give(std::string text);

  std::optional<SDL_KeyboardEvent> awaiting_text_;
  // The last press may still be followed by its text, which then belongs to it.
  bool text_may_follow_ = false;
  std::deque<Keystroke> ready_;
};

}  // namespace narrowfont
