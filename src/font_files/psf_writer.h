#pragma once

#include <string>

namespace narrowfont {

// The font as a PSF2 console font for kbd's setfont: 256 slots indexed by code page 437 code,
// 4 pixels wide and 8 high (times `scale`, each pixel a block), and a Unicode table. Slots
// 0..31 are blank and claim no character, since the font has no glyphs there. Reads FontBuffer,
// which LoadFont must have filled.
std::string WritePsfFont(int scale);

}  // namespace narrowfont
