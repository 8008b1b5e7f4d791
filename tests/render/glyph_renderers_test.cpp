#include "render/glyph_renderers.h"

#include <gtest/gtest.h>

#include <vector>

#include "font/font_buffer.h"
#include "render/draw_text.h"
#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

using GlyphRenderersTest = testing::ScreenTest;
using Renderer = void (*)(std::int16_t, std::int16_t, std::int16_t);

const Renderer kRenderers[] = {DrawGlyphByPixels, DrawGlyphByLines};

TEST_F(GlyphRenderersTest, ColumnBitsRunFromTopToBottom) {
  // A column byte of 0xA5 at character position 3, row position 2, pitches 6 and 10.
  FontBuffer[4 * (33 - 32) + 1 + 2 - 1] = 0xA5;  // column 2 of code 33, position 7
  CharPitch = 6;
  LinePitch = 10;
  BackColour = 1;
  ForeColour = 14;
  for (const Renderer draw : kRenderers) {
    FillWithNoise(7);
    draw(33, 2, 3);
    std::vector<int> column;
    for (int y = 20; y <= 27; ++y) column.push_back(Pixel(20, y));
    EXPECT_EQ(column, (std::vector<int>{14, 1, 14, 1, 1, 14, 1, 14}));
  }
}

TEST_F(GlyphRenderersTest, ExclamationMarkAtTheOrigin) {
  CharPitch = LinePitch = 8;
  BackColour = 0;
  ForeColour = 15;
  for (const Renderer draw : kRenderers) {
    FillWithNoise(3);
    draw(33, 0, 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 1; x <= 4; ++x) {
        const bool ink = x == 2 && y != 5 && y != 7;
        EXPECT_EQ(Pixel(x, y), ink ? 15 : 0) << "x " << x << " y " << y;
      }
    }
  }
}

// Every glyph, packed at pitches that overlap, touch and leave gaps, drawn over noise: both
// renderers leave the same screen, and every cell shows exactly its glyph's bits.
TEST_F(GlyphRenderersTest, BothRenderersDrawEveryGlyphIdenticallyAndOpaquely) {
  BackColour = 2;
  ForeColour = 13;
  for (const std::int16_t char_pitch : {3, 4, 5, 8, 9}) {
    for (const std::int16_t line_pitch : {7, 8, 10}) {
      CharPitch = char_pitch;
      LinePitch = line_pitch;
      std::vector<Screen> results;
      for (const Renderer draw : kRenderers) {
        FillWithNoise(11);
        for (int code = 32; code <= 255; ++code) {
          const int g = code - 32;
          draw(static_cast<std::int16_t>(code), static_cast<std::int16_t>(g / 32 + 1),
               static_cast<std::int16_t>(g % 32 + 1));
        }
        results.push_back(EgaScreen);
      }
      ASSERT_EQ(results[0].pixels, results[1].pixels)
          << "pitches " << char_pitch << "/" << line_pitch;
      // Cells drawn later cover earlier ones, so check the last row and column of glyphs whole.
      for (int code = 32; code <= 255; ++code) {
        const int g = code - 32;
        const int row = g / 32 + 1;
        const int position = g % 32 + 1;
        const bool covered = (char_pitch < 4 && position < 32) || (line_pitch < 8 && row < 7);
        if (covered) continue;
        const auto columns = GlyphColumns(static_cast<std::int16_t>(code));
        for (int i = 1; i <= 4; ++i) {
          for (int k = 0; k < 8; ++k) {
            const bool ink = (columns[i - 1] >> (7 - k)) & 1;
            ASSERT_EQ(Pixel(position * char_pitch + i, row * line_pitch + k), ink ? 13 : 2)
                << "code " << code;
          }
        }
      }
    }
  }
}

TEST_F(GlyphRenderersTest, EqualColoursFillTheWholeCell) {
  CharPitch = LinePitch = 8;
  BackColour = ForeColour = 9;
  for (const Renderer draw : kRenderers) {
    FillWithNoise(5);
    draw(65, 3, 3);
    EXPECT_EQ(CountColour(9, 25, 24, 28, 31), 32);
  }
}

TEST_F(GlyphRenderersTest, CodesWithoutAGlyphRaiseErrorFiveAndDrawNothing) {
  CharPitch = LinePitch = 8;
  ForeColour = 15;
  FillWithNoise(9);
  const Screen before = EgaScreen;
  for (const Renderer draw : kRenderers) {
    for (const int code : {31, 0, -1, 256, 257, 16416, -32768, 32767}) {
      EXPECT_THROW(draw(static_cast<std::int16_t>(code), 2, 2), IllegalFunctionCall) << code;
    }
  }
  EXPECT_EQ(EgaScreen.pixels, before.pixels);

  // In a text, the glyphs before the bad byte are drawn; nothing of it or after it.
  BackColour = 0;
  EXPECT_THROW(DrawText("AB\x1F"
                        "C",
                        2, 2),
               IllegalFunctionCall);
  for (const int left : {25, 33}) {
    EXPECT_EQ(CountColour(15, left, 16, left + 3, 23) + CountColour(0, left, 16, left + 3, 23), 32);
  }
  for (int y = 16; y <= 23; ++y) {
    for (int x = 41; x <= 52; ++x) {
      EXPECT_EQ(Pixel(x, y), before.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]);
    }
  }
}

TEST_F(GlyphRenderersTest, CellsAcrossTheEdgesKeepTheirVisiblePart) {
  BackColour = 0;
  ForeColour = 15;
  struct EdgeCase {
    std::int16_t char_pitch, line_pitch, row, position;
    int visible;  // pixels of the full block left on the screen
  };
  const EdgeCase cases[] = {
      {1, 1, 0, -3, 16},    // x -2..1: two columns on the screen
      {4, 8, 0, 159, 24},   // x 637..640: three columns
      {4, 8, 0, 160, 0},    // x 641..644: none
      {4, 1, -4, 10, 16},   // y -4..3: four rows
      {4, 1, 346, 10, 16},  // y 346..353: four rows
      {4, 8, 0, -2, 0},     // x -7..-4
      {16384, 8, 1, 2, 0},  // x 32769.. wraps to -32767..: off the screen
  };
  for (const EdgeCase& c : cases) {
    ClearScreen();
    CharPitch = c.char_pitch;
    LinePitch = c.line_pitch;
    DrawGlyphByPixels(219, c.row, c.position);
    EXPECT_EQ(CountColour(15), c.visible) << "row " << c.row << " position " << c.position;
  }
}

TEST_F(GlyphRenderersTest, ColumnsWhollyOffTheScreenDrawNothingByLines) {
  ForeColour = 15;
  BackColour = 4;
  for (const std::int16_t position : {-5, 160, 200, 8000}) {
    ClearScreen();
    CharPitch = 4;
    LinePitch = 8;
    DrawGlyphByLines(219, 1, position);
    EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight) << position;
  }
}

}  // namespace
}  // namespace narrowfont
