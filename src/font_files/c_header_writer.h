#pragma once

#include <string>

namespace narrowfont {

// The font as a C header for microcontrollers and small displays: one constant array of the 224
// glyphs, four column bytes each, as FontBuffer holds them. It compiles on its own as C99 or
// C++. Reads FontBuffer, which LoadFont must have filled.
std::string WriteCHeader();

}  // namespace narrowfont
