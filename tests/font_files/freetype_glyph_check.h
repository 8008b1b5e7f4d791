#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace narrowfont::testing {

// Renders the glyph at `index` of a face whose pixel size is set, with `load_flags`, and
// compares it with the glyph of `code` from FontBuffer, each font pixel a square of `scale`
// screen pixels in the 4x8 cell (ascent 7) times `scale`. Returns what is wrong, or "" when it
// is exact: the advance, grey pixels, pixels outside the cell and pixels that differ.
std::string RenderAndCompare(FT_Face face, FT_UInt index, FT_Int32 load_flags, int code, int scale);

}  // namespace narrowfont::testing
