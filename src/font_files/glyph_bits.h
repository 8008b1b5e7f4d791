#pragma once

#include <cstdint>

namespace narrowfont {

inline constexpr int kGlyphWidth = 4;
inline constexpr int kGlyphHeight = 8;
// Rows above the baseline; the bottom row lies below it.
inline constexpr int kGlyphAscent = 7;
inline constexpr int kGlyphDescent = 1;

// Whether the pixel at column 0..3 (left to right) and row 0..7 (top down) of the glyph of a
// code (32..255) is set, read from FontBuffer, which LoadFont must have filled.
bool GlyphPixel(int code, int column, int row);

// One row of a glyph as the row-oriented formats store it: the four pixels in the top four bits
// of a byte, the leftmost in bit 7.
std::uint8_t GlyphRowByte(int code, int row);

// The glyph's column byte as FontBuffer holds it (bit 7 the top row).
std::uint8_t GlyphColumnByte(int code, int column);

}  // namespace narrowfont
