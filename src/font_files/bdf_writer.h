#pragma once

#include <string>

namespace narrowfont {

// The font as a BDF 2.1 file (X11 core fonts, xterm, bitmap font editors): one glyph for each
// code 32..255, encoded by its Unicode character, in a 4x8 cell with ascent 7 and descent 1,
// all times `scale` (each pixel a block), the pixel size in its XLFD name with them. Reads
// FontBuffer, which LoadFont must have filled.
std::string WriteBdfFont(int scale);

}  // namespace narrowfont
