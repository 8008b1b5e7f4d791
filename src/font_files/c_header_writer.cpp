#include "font_files/c_header_writer.h"

#include "font_files/font_identity.h"
#include "font_files/glyph_bits.h"
#include "font_files/hex_text.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

constexpr const char* kPreamble =
    R"(/* narrowfont: a 4x8 bitmap font, the 224 glyphs of code page 437 codes 32 to 255.
 * COPYRIGHT. LICENCE.
 * Written by `narrowfont --export header`; regenerate rather than edit.
 *
 * Layout: narrowfont_glyphs[c - NARROWFONT_FIRST_CODE] is the glyph of code c, four bytes, one
 * for each pixel column from left to right. In a column byte, bit 7 (0x80) is the top row and
 * bit 0 the bottom row; a set bit is a lit pixel. Rows 0 to 6 stand on the baseline, row 7
 * (bit 0) lies below it, for descenders. Most glyphs leave a column blank, so glyphs set side by
 * side at a pitch of 4 pixels keep apart.
 *
 * The column-major layout suits displays whose memory holds 8 vertical pixels per byte. For one
 * whose bit 0 is the top pixel (SSD1306 and similar), reverse the bits of each byte.
 *
 * Drawing code c at (x, y), top-left corner:
 *   for (int col = 0; col < NARROWFONT_WIDTH; ++col)
 *     for (int row = 0; row < NARROWFONT_HEIGHT; ++row)
 *       if (narrowfont_glyphs[c - NARROWFONT_FIRST_CODE][col] & (0x80 >> row))
 *         set_pixel(x + col, y + row);
 */
#ifndef NARROWFONT_H
#define NARROWFONT_H

#include <stdint.h>

#define NARROWFONT_WIDTH 4
#define NARROWFONT_HEIGHT 8
#define NARROWFONT_ASCENT 7
#define NARROWFONT_FIRST_CODE 32
#define NARROWFONT_LAST_CODE 255
#define NARROWFONT_GLYPH_COUNT 224

/* Avoid an unused-variable warning where a file includes the header but draws no text. */
#if defined(__GNUC__)
#define NARROWFONT_MAYBE_UNUSED __attribute__((unused))
#else
#define NARROWFONT_MAYBE_UNUSED
#endif

static const uint8_t narrowfont_glyphs[NARROWFONT_GLYPH_COUNT][NARROWFONT_WIDTH]
    NARROWFONT_MAYBE_UNUSED = {
)";

constexpr const char* kEnd = R"(};

#endif /* NARROWFONT_H */
)";

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty: it would match at every position and the loop would
  // not end.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The comment names the character; printable ASCII is shown as itself, except the characters that
// could end or confuse a comment.
std::string GlyphComment(int code) {
  const auto character = static_cast<unsigned>(GlyphCharacter(code));
  std::string comment = "/* " + std::to_string(code) + " U+" + HexText(character, 4);
  // Code 65 reads "65 U+0041 A"; a character beyond ASCII shows only its number, which keeps the
  // header plain ASCII.
  if (character > 0x20 && character < 0x7F && character != '*' && character != '/' &&
      character != '\\') {
    comment += std::string(" ") + static_cast<char>(character);
  }
  return comment + " */";
}

}  // namespace

std::string WriteCHeader() {
  std::string text = ReplaceAll(kPreamble, "COPYRIGHT", kFontCopyright);
  text = ReplaceAll(text, "LICENCE", kFontLicence);
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    text += "    {";
    // For code 65 the columns give 0x7E, 0x90, 0x7E, 0x00, the bytes at positions 134 to 137.
    for (int column = 0; column < kGlyphWidth; ++column) {
      if (column > 0) text += ", ";
      text += "0x" + HexText(GlyphColumnByte(code, column), 2);
    }
    text += code < kLastGlyphCode ? "}, " : "},  ";
    text += GlyphComment(code) + "\n";
  }
  return text + kEnd;
}

}  // namespace narrowfont
