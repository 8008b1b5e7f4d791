/*
 * Renders one glyph through FreeType into a grid of 0s and 1s the size of the scaled cell, then
 * compares it with the expected font rows. A missing or unloadable glyph or an unknown pixel mode
 * returns at once; other problems gather in one string, so a single call reports them together.
 */
#include "font_files/freetype_glyph_check.h"

#include <sstream>
#include <vector>

#include "font_files/expected_font.h"

namespace narrowfont::testing {

std::string RenderAndCompare(FT_Face face, FT_UInt index, FT_Int32 load_flags, int code,
                             int scale) {
  if (index == 0) return "no glyph";
  if (FT_Load_Glyph(face, index, load_flags | FT_LOAD_RENDER) != 0) return "not loaded";
  const FT_GlyphSlot slot = face->glyph;
  std::ostringstream problems;
  // Advances are in 26.6 fixed point: at scale 2 the expected value is 8 * 64 = 512.
  if (slot->advance.x != 4 * scale * 64 || slot->advance.y != 0) {
    problems << "advance " << slot->advance.x / 64.0 << " px; ";
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  const int cell_width = 4 * scale;
  const int cell_height = 8 * scale;
  std::vector<int> cell(static_cast<std::size_t>(cell_width * cell_height), 0);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    // Rows are pitch bytes apart, which may include padding or be negative, hence the signed cast.
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      int value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        value = (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        value = row[x] * 255 / (bitmap.num_grays - 1);
      } else {
        return "an unexpected pixel mode";
      }
      if (value == 0) continue;
      if (value != 255) problems << "grey pixel " << value << "; ";
      const int cell_x = slot->bitmap_left + static_cast<int>(x);
      // bitmap_top counts up from the baseline: at scale 2, a bitmap_top of 14 puts bitmap row 0
      // at cell row 0.
      const int cell_y = 7 * scale - slot->bitmap_top + static_cast<int>(y);
      if (cell_x < 0 || cell_x >= cell_width || cell_y < 0 || cell_y >= cell_height) {
        problems << "pixel outside the cell at (" << cell_x << ", " << cell_y << "); ";
        continue;
      }
      cell[static_cast<std::size_t>(cell_y * cell_width + cell_x)] = 1;
    }
  }
  const GlyphRows expected = ExpectedGlyph(code);
  int wrong = 0;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      // Bit 3 is the leftmost font pixel; at scale 2, x = 5 shifts by 1.
      const int want = expected[y / scale] >> (3 - x / scale) & 1;
      if (cell[static_cast<std::size_t>(y * cell_width + x)] != want) ++wrong;
    }
  }
  if (wrong > 0) problems << wrong << " pixels differ from FontBuffer; ";
  return problems.str();
}

}  // namespace narrowfont::testing
