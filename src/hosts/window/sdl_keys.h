#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/pc_keyboard.h"

namespace narrowfont {

// The PC key at an SDL key position; PcKey::kOther for one the PC keyboard has no name for.
PcKey PcKeyOfScancode(SDL_Scancode scancode);

// Keys the window keeps for itself; the program never sees them.
enum class HostKey { kNone, kScreenshot, kToggleFullscreen };

// One press as the window passes it on: a press for the program, or a host key.
struct Keystroke {
  KeyEvent press;
  HostKey host = HostKey::kNone;

  bool operator==(const Keystroke&) const = default;
};

// Turns the window's key events into presses of the PC keyboard, one press each. A character
// key's character comes in the SDL_TEXTINPUT that follows its SDL_KEYDOWN, which is what knows
// the layout, dead keys and AltGr; the press waits for it, and one whose text does not come
// within kTextWaitMs (text input off, an input method keeping it) falls back to its key.
// Pure: no display needed, so it is tested on hand-made events.
class KeyTranslator {
 public:
  static constexpr std::uint32_t kTextWaitMs = 50;

  void Feed(const SDL_Event& event);
  // The next key down is the auto-repeat of a press made before the window had the keyboard
  // (the Enter that started the program, held a moment too long): no key for the program. It,
  // its text and its further repeats are dropped until that key is let go.
  void SkipNextPressUntilReleased();
  // A press the window knows of without an SDL key event for it (a key SDL could not name): a
  // press of PcKey::kOther, like a key of some keyboard that has no name here.
  void FeedNamelessPress();
  // The oldest finished keystroke at `now_ms` (SDL_GetTicks time), if any. A press still
  // waiting for its character by then is given without it.
  std::optional<Keystroke> Take(std::uint32_t now_ms);
  // When a press waiting for its character is given without it (SDL_GetTicks time), if one is
  // waiting: a window that sleeps must be back by then.
  std::optional<std::uint32_t> GivesUpWaitingAt() const {
    if (!awaiting_text_) return std::nullopt;
    return awaiting_text_->timestamp + kTextWaitMs;
  }

 private:
  struct AwaitedPress {
    KeyEvent press;  // all but the character
    SDL_Keysym keysym;
    std::uint32_t timestamp;
  };
  void ResolveWithoutText();

  std::optional<AwaitedPress> awaiting_text_;
  // The last press may still be followed by its text, which then belongs to it.
  bool text_may_follow_ = false;
  std::deque<Keystroke> ready_;
  bool skip_next_press_ = false;
  std::optional<SDL_Scancode> skipped_;  // held from before, until its key up
};

}  // namespace narrowfont
