#include "hosts/wayland/xkb_keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include "hosts/wayland/evdev_keys.h"

namespace narrowfont {
namespace {

// XKB numbers keys by the X server's key codes, the Linux input codes shifted by 8.
constexpr std::uint32_t kXkbCodeOffset = 8;

}  // namespace

XkbKeyboard::XkbKeyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XkbKeyboard::~XkbKeyboard() {
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  if (context_ != nullptr) xkb_context_unref(context_);
}

bool XkbKeyboard::TakeKeymap(const char* text) {
  if (context_ == nullptr) return false;
  xkb_keymap* keymap = xkb_keymap_new_from_string(context_, text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return false;
  }
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  return true;
}

bool XkbKeyboard::TakeDefaultKeymap() {
  if (context_ == nullptr) return false;
  xkb_keymap* keymap = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return false;
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  xkb_keymap_unref(keymap);
  if (text == nullptr) return false;
  const bool taken = TakeKeymap(text);
  free(text);
  return taken;
}

void XkbKeyboard::SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                               std::uint32_t group) {
  if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

KeyEvent XkbKeyboard::Press(std::uint32_t evdev_code) const {
  KeyEvent press{PcKeyOfEvdevCode(evdev_code), {}, 0};
  if (state_ == nullptr) return press;
  const auto active = [&](const char* name) {
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  press.held = {active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT),
                active(XKB_MOD_NAME_NUM)};
  // The key's symbol at the level the modifiers choose, without Ctrl's turning it into a control
  // character: the PC keyboard makes Ctrl's codes itself.
  const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state_, evdev_code + kXkbCodeOffset);
  press.typed = xkb_keysym_to_utf32(symbol);
  // Control characters (Enter's, Tab's, Esc's) are the key's fixed codes, not typed text.
  if (press.typed < 0x20 || press.typed == 0x7F) press.typed = 0;
  return press;
}

}  // namespace narrowfont
