#pragma once

#include <cstdint>
#include <memory>

#include "platform/pc_keyboard.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace narrowfont {

// The user's keyboard layout as the compositor hands it over (an XKB keymap) and the state of
// its modifiers, to tell each press as the PC keyboard: where it is, what was held, and the
// character the layout types with it.
class XkbKeyboard {
 public:
  XkbKeyboard();
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // The keymap in its text form, as wl_keyboard.keymap gives it (XKB_V1). False when it could
  // not be read; presses are then told by their place alone.
  bool TakeKeymap(const char* text);
  // Made from the RMLVO names of the environment (XKB_DEFAULT_LAYOUT...) or the system's default,
  // for a test that has no compositor to hand one over.
  bool TakeDefaultKeymap();
  // As wl_keyboard.modifiers tells them.
  void SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                    std::uint32_t group);

  // The press of the key with this Linux input code. A character key's character is the one the
  // layout types with the modifiers held, Ctrl aside (Ctrl+A is "a" with Ctrl, as the PC tells
  // it); AltGr is no Alt on the PC, and the character it types is what the press gives.
  KeyEvent Press(std::uint32_t evdev_code) const;

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace narrowfont
