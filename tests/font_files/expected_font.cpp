/*
 * Derives from FontBuffer and the Unicode mapping what the font files ought to contain, for the
 * tests to compare with.
 */
#include "font_files/expected_font.h"

#include "font/font_buffer.h"
#include "font/load_font.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont::testing {

GlyphRows ExpectedGlyph(int code) {
  // The static's initializer runs LoadFont once, on the first call.
  static const bool loaded = (LoadFont(), true);
  (void)loaded;
  GlyphRows rows{};
  for (int column = 0; column < 4; ++column) {
    // Read by position as FontBuffer is laid out, not through the writers' code.
    const std::uint8_t column_byte = FontBuffer[4 * (code - 32) + 1 + column];
    for (int row = 0; row < 8; ++row) {
      // Turns columns into rows: the top pixel is bit 7. Code 65 (7E 90 7E 00) gives row 0 = 0x4
      // and row 1 = 0xA.
      if (column_byte & (0x80 >> row)) rows[row] |= static_cast<std::uint8_t>(0x8 >> column);
    }
  }
  return rows;
}

std::set<char32_t> ExpectedCoverage(bool extras) {
  std::set<char32_t> characters;
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    characters.insert(GlyphCharacter(code));
    if (extras) {
      for (const char32_t extra : ExtraGlyphCharacters(code)) characters.insert(extra);
    }
  }
  return characters;
}

}  // namespace narrowfont::testing
