/*
 * Turns a text into one glyph drawing call per byte.
 */
#include "render/draw_text.h"

#include "render/glyph_renderers.h"

namespace narrowfont {

void DrawText(std::string_view text, std::int16_t row, std::int16_t start) {
  std::int16_t position = start;
  for (const char byte : text) {
    position = static_cast<std::int16_t>(position + 1);
    // Without the cast, bytes from 128 up could turn negative.
    DrawGlyphByPixels(static_cast<unsigned char>(byte), row, position);
  }
}

}  // namespace narrowfont
