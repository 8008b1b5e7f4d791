#pragma once

#include <cstdint>
#include <string_view>

namespace narrowfont {

// Draws byte k of the text (counted from 1) with DrawGlyphByPixels at character position
// start + k on the given row position. No byte is special: there are no control characters.
void DrawText(std::string_view text, std::int16_t row, std::int16_t start);

}  // namespace narrowfont
