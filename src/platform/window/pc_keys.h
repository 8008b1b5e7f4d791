#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace narrowfont {

// The PC keyboard's scan code (set 1, as the BIOS reports it) of the key at this position,
// 0 for a key the PC keyboard does not have. Positions, not labels: Alt+A on a French layout is
// the key where a US layout has Q, as on a PC.
std::uint8_t PcScanCode(SDL_Scancode key);

enum class HeldModifier { kNone, kShift, kCtrl, kAlt };

// What the BIOS gives for a key that has a fixed code rather than a typed character: Enter, Esc,
// Backspace, Tab, the function keys and the navigation keys (the keypad's when it is not
// typing digits). `character` 0 means an extended key, whose text is 0 and `scan`.
struct PcKeyCode {
  std::uint8_t character;
  std::uint8_t scan;
};
std::optional<PcKeyCode> NamedKeyCode(SDL_Scancode key, HeldModifier held);

// The code of Alt with a character key: 0 and the scan code, but the digit row has its own
// codes 120..131. Nothing for a key the PC keyboard does not have.
std::optional<PcKeyCode> AltKeyCode(SDL_Scancode key);

// The keypad's navigation key where the PC keypad has one (7 is Home, 8 Up, ...).
std::optional<SDL_Scancode> KeypadNavigationKey(SDL_Scancode key);

}  // namespace narrowfont
