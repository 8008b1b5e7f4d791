#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/surface.h"

namespace narrowfont {

inline constexpr int kGlyphWidth = 4;
inline constexpr int kGlyphHeight = 8;

// The four column bytes of a glyph, left to right, bit 7 the top row. A code without a glyph
// (below 32 or above 255) raises IllegalFunctionCall before anything is drawn.
std::array<std::uint8_t, kGlyphWidth> GlyphColumns(std::int16_t code);

// The colours of a glyph's 1 bits and of its 0 bits.
struct GlyphColours {
  std::int16_t fore = 0;
  std::int16_t back = 0;
};

// Both renderers fill the whole 4x8 cell of the glyph with the fore colour for 1 bits and the
// back colour for 0 bits; for a cell on the surface they leave identical pixels. On a surface the
// cell's left column is at x and its top row at y; without one, on the EGA screen at the row and
// character position, placed and coloured by the four drawing values as they are at the call.

// One SetPixel per pixel, each column top to bottom.
void DrawGlyphByPixels(const Surface& surface, std::int16_t code, std::int16_t x, std::int16_t y,
                       GlyphColours colours);
void DrawGlyphByPixels(std::int16_t code, std::int16_t row, std::int16_t position);

// Per column a solid line in the back colour, then the column byte as the line pattern in the
// fore colour.
void DrawGlyphByLines(const Surface& surface, std::int16_t code, std::int16_t x, std::int16_t y,
                      GlyphColours colours);
void DrawGlyphByLines(std::int16_t code, std::int16_t row, std::int16_t position);

}  // namespace narrowfont
