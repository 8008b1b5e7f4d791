#include "font_files/glyph_bits.h"

#include <stdexcept>
#include <string>

#include "font/font_buffer.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {

std::uint8_t GlyphColumnByte(int code, int column) {
  // FontByte checks the position, so a code without a glyph cannot read a neighbour's bytes.
  return FontByte(static_cast<std::int16_t>(4 * (code - kFirstGlyphCode) + 2 + column));
}

bool GlyphPixel(int code, int column, int row) {
  return (GlyphColumnByte(code, column) >> (7 - row) & 1) != 0;
}

std::uint8_t GlyphRowByte(int code, int row, int scale) {
  if (scale < 1 || scale > kLargestRowScale) {
    throw std::invalid_argument("a glyph row " + std::to_string(scale) + " times as large");
  }
  std::uint8_t byte = 0;
  for (int x = 0; x < kGlyphWidth * scale; ++x) {
    if (GlyphPixel(code, x / scale, row / scale)) byte |= static_cast<std::uint8_t>(0x80 >> x);
  }
  return byte;
}

}  // namespace narrowfont
