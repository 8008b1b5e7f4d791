// The C header, included as a user includes it, holds FontBuffer's glyphs bit for bit.
#include <gtest/gtest.h>

#include "font/font_buffer.h"
#include "font/load_font.h"
#include "narrowfont.h"

namespace narrowfont {
namespace {

TEST(CHeader, EveryColumnByteIsFontBuffers) {
  LoadFont();
  static_assert(NARROWFONT_WIDTH == 4 && NARROWFONT_HEIGHT == 8 && NARROWFONT_ASCENT == 7);
  static_assert(NARROWFONT_FIRST_CODE == 32 && NARROWFONT_LAST_CODE == 255);
  static_assert(sizeof narrowfont_glyphs == 224 * 4);
  for (int code = NARROWFONT_FIRST_CODE; code <= NARROWFONT_LAST_CODE; ++code) {
    for (int column = 0; column < NARROWFONT_WIDTH; ++column) {
      EXPECT_EQ(narrowfont_glyphs[code - NARROWFONT_FIRST_CODE][column],
                FontBuffer[static_cast<std::size_t>(4 * (code - 32) + 1 + column)])
          << "code " << code << " column " << column;
    }
  }
}

}  // namespace
}  // namespace narrowfont
