/*
 * Looks up the four column bytes of a glyph and paints them as a 4x8 cell, by single pixels or by
 * vertical lines. The surface versions fetch the bytes before they draw, so a code without a glyph
 * throws while the picture is still untouched. The screen versions only turn row and position into
 * pixel coordinates and pass on to them.
 */
#include "render/glyph_renderers.h"

#include "font/font_buffer.h"
#include "platform/screen/screen.h"
#include "render/drawing_values.h"

namespace narrowfont {
namespace {

constexpr std::uint16_t kSolid = 0xFFFF;

std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

std::array<std::uint8_t, kGlyphWidth> GlyphColumns(std::int16_t code) {
  // Checked by code as well as by position: the 16-bit position of a far-off code could wrap
  // back into the buffer and draw some other glyph.
  if (code < kFirstGlyphCode || code > kLastGlyphCode) throw IllegalFunctionCall();
  const int g = code - kFirstGlyphCode;
  std::array<std::uint8_t, kGlyphWidth> columns{};
  // Code 65 gives g = 33 and the positions 134 to 137; the last code, 255, ends at 897, far from
  // the 16-bit limit.
  for (int i = 1; i <= kGlyphWidth; ++i) columns[i - 1] = FontByte(Wrap16(4 * g + 1 + i));
  return columns;
}

void DrawGlyphByPixels(const Surface& surface, std::int16_t code, std::int16_t x, std::int16_t y,
                       GlyphColours colours) {
  const auto columns = GlyphColumns(code);
  for (int i = 0; i < kGlyphWidth; ++i) {
    for (int k = 0; k < kGlyphHeight; ++k) {
      const bool ink = (columns[i] & (0x80U >> k)) != 0;
      SetPixel(surface, Wrap16(x + i), Wrap16(y + k), ink ? colours.fore : colours.back);
    }
  }
}

void DrawGlyphByLines(const Surface& surface, std::int16_t code, std::int16_t x, std::int16_t y,
                      GlyphColours colours) {
  const auto columns = GlyphColumns(code);
  const std::int16_t bottom = Wrap16(y + kGlyphHeight - 1);
  for (int i = 0; i < kGlyphWidth; ++i) {
    // The line is 8 pixels long, so the column byte goes into the pattern's high half: 0x81
    // becomes 0x8100, ink in the top and bottom rows only.
    const auto pattern = static_cast<std::uint16_t>(columns[i] << 8);
    const std::int16_t column = Wrap16(x + i);
    // The ground goes first: the patterned line after it colours only the 1 bits.
    DrawLine(surface, column, y, column, bottom, colours.back, kSolid);
    DrawLine(surface, column, y, column, bottom, colours.fore, pattern);
  }
}

void DrawGlyphByPixels(std::int16_t code, std::int16_t row, std::int16_t position) {
  DrawGlyphByPixels(SurfaceOf(EgaScreen), code, CellLeft(position), CellTop(row),
                    {ForeColour, BackColour});
}

void DrawGlyphByLines(std::int16_t code, std::int16_t row, std::int16_t position) {
  DrawGlyphByLines(SurfaceOf(EgaScreen), code, CellLeft(position), CellTop(row),
                   {ForeColour, BackColour});
}

}  // namespace narrowfont
