#pragma once

#include <cstdint>

#include "platform/pc_keyboard.h"

namespace narrowfont {

// The PC key at a Linux input key code (KEY_A, KEY_ENTER...), as a Wayland compositor tells a
// key by; PcKey::kOther for one the PC keyboard has no name for. The codes of the typing keys
// are the PC's own scan codes, so most of the table is the keyboard's order.
PcKey PcKeyOfEvdevCode(std::uint32_t code);

}  // namespace narrowfont
