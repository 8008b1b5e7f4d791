#pragma once

#include <cstdint>

namespace narrowfont {

// Where and in which colours the glyph renderers draw on the EGA screen. Set by the
// demonstration before each group of drawing calls, read by the renderers at the moment of each
// call.
// A glyph at row position R and character position P covers the pixel columns
// P*CharPitch + 1 .. P*CharPitch + 4 and the rows R*LinePitch .. R*LinePitch + 7.
extern std::int16_t CharPitch;
extern std::int16_t LinePitch;
extern std::int16_t BackColour;  // for glyph bits that are 0
extern std::int16_t ForeColour;  // for glyph bits that are 1

// The left column and the top row of those cells, in 16-bit arithmetic.
inline std::int16_t CellLeft(std::int16_t position) {
  return static_cast<std::int16_t>(position * CharPitch + 1);
}
inline std::int16_t CellTop(std::int16_t row) { return static_cast<std::int16_t>(row * LinePitch); }

}  // namespace narrowfont
