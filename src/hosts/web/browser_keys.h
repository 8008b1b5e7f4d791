#pragma once

#include <string_view>

#include "platform/pc_keyboard.h"

namespace narrowfont {

// A keydown as the browser reports it: the key's position (KeyboardEvent.code), what the
// user's layout made of it (KeyboardEvent.key, and its character when it is one character rather
// than a key name such as "Enter", "Dead" or "Process") and the modifier states of the event.
struct BrowserKeyDown {
  std::string_view code;
  std::string_view key;
  char32_t character = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // getModifierState("AltGraph")
  bool num_lock = false;   // getModifierState("NumLock")
};

// The PC key at a KeyboardEvent.code; PcKey::kNone for an empty code, PcKey::kOther for a code
// this table does not name (a new key is still a press).
PcKey PcKeyOfCode(std::string_view code);

// The press the PC keyboard sees. A press without a code (an on-screen keyboard) is known by its
// modifier name or its character.
KeyEvent KeyEventOf(const BrowserKeyDown& down);

}  // namespace narrowfont
