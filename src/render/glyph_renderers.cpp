#include "render/glyph_renderers.h"

#include "font/font_buffer.h"
#include "platform/services.h"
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
  for (int i = 1; i <= kGlyphWidth; ++i) columns[i - 1] = FontByte(Wrap16(4 * g + 1 + i));
  return columns;
}

void DrawGlyphByPixels(std::int16_t code, std::int16_t row, std::int16_t position) {
  const auto columns = GlyphColumns(code);
  const std::int16_t top = Wrap16(row * LinePitch);
  for (int i = 1; i <= kGlyphWidth; ++i) {
    const std::uint8_t column = columns[i - 1];
    const std::int16_t x = Wrap16(position * CharPitch + i);
    for (int k = 0; k < kGlyphHeight; ++k) {
      const bool ink = (column & (0x80U >> k)) != 0;
      SetPixel(x, Wrap16(top + k), ink ? ForeColour : BackColour);
    }
  }
}

void DrawGlyphByLines(std::int16_t code, std::int16_t row, std::int16_t position) {
  const auto columns = GlyphColumns(code);
  const std::int16_t top = Wrap16(row * LinePitch);
  const std::int16_t bottom = Wrap16(top + kGlyphHeight - 1);
  for (int i = 1; i <= kGlyphWidth; ++i) {
    const auto pattern = static_cast<std::uint16_t>(columns[i - 1] << 8);
    const std::int16_t x = Wrap16(position * CharPitch + i);
    DrawLine(x, top, x, bottom, BackColour, kSolid);
    DrawLine(x, top, x, bottom, ForeColour, pattern);
  }
}

}  // namespace narrowfont
