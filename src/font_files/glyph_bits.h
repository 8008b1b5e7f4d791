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

// The bitmap files come at the font's own size and doubled, each pixel a 2x2 block, for screens
// whose pixels are small; a doubled row of 8 pixels still fits one byte.
inline constexpr int kLargestRowScale = 2;

// One row (0 .. 8 * scale - 1) of a glyph drawn `scale` times as large, as the row-oriented
// formats store it: the 4 * scale pixels in the top bits of a byte, the leftmost in bit 7.
std::uint8_t GlyphRowByte(int code, int row, int scale = 1);

// The glyph's column byte as FontBuffer holds it (bit 7 the top row).
std::uint8_t GlyphColumnByte(int code, int column);

}  // namespace narrowfont
