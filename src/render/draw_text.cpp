#include "render/draw_text.h"

#include "platform/screen/screen.h"
#include "render/drawing_values.h"

namespace narrowfont {

void DrawText(const Surface& surface, std::string_view text, std::int16_t x, std::int16_t y,
              std::int16_t pitch, GlyphColours colours) {
  for (const char byte : text) {
    DrawGlyphByPixels(surface, static_cast<unsigned char>(byte), x, y, colours);
    x = static_cast<std::int16_t>(x + pitch);
  }
}

// Each next glyph CharPitch further right: in 16-bit arithmetic the same cells as the position
// counted up glyph by glyph.
void DrawText(std::string_view text, std::int16_t row, std::int16_t start) {
  DrawText(SurfaceOf(EgaScreen), text, CellLeft(static_cast<std::int16_t>(start + 1)), CellTop(row),
           CharPitch, {ForeColour, BackColour});
}

}  // namespace narrowfont
