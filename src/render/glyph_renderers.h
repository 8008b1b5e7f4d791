#pragma once

#include <array>
#include <cstdint>

namespace narrowfont {

inline constexpr int kGlyphWidth = 4;
inline constexpr int kGlyphHeight = 8;

// The four column bytes of a glyph, left to right, bit 7 the top row. A code without a glyph
// (below 32 or above 255) raises IllegalFunctionCall before anything is drawn.
std::array<std::uint8_t, kGlyphWidth> GlyphColumns(std::int16_t code);

// Both renderers fill the whole 4x8 cell of the glyph at row position `row` and character
// position `position` with ForeColour for 1 bits and BackColour for 0 bits; on the screen they
// leave identical pixels.

// One SetPixel per pixel, each column top to bottom.
void DrawGlyphByPixels(std::int16_t code, std::int16_t row, std::int16_t position);

// Per column a solid line in BackColour, then the column byte as the line pattern in ForeColour.
void DrawGlyphByLines(std::int16_t code, std::int16_t row, std::int16_t position);

}  // namespace narrowfont
