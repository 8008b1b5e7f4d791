#pragma once

#include <cstdint>
#include <string_view>

#include "render/glyph_renderers.h"

namespace narrowfont {

// Draws byte k of the text (counted from 1) with DrawGlyphByPixels at character position
// start + k on the given row position. No byte is special: there are no control characters.
void DrawText(std::string_view text, std::int16_t row, std::int16_t start);

// The same on a surface: the glyph of byte k (counted from 0) with its left column at
// x + k * pitch and its top row at y.
void DrawText(const Surface& surface, std::string_view text, std::int16_t x, std::int16_t y,
              std::int16_t pitch, GlyphColours colours);

}  // namespace narrowfont
