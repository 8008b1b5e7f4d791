/*
 * Draws short texts through the global pitches and colours, then checks the screen pixel by pixel.
 * Each test sets the pitches it needs before DrawText, since a cell covers x = position *
 * CharPitch + 1 to + 4 and eight rows from row * LinePitch.
 */
#include "render/draw_text.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

using DrawTextTest = testing::ScreenTest;

TEST_F(DrawTextTest, ByteKLandsAtStartPlusK) {
  CharPitch = LinePitch = 8;
  ForeColour = 15;
  DrawText("\xDB\xDB\xDB", 16, 1);  // full blocks show each cell whole
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The first byte goes to position 1 + 1, so its cell starts at x 2 * 8 + 1 = 17; the row
      // gives y 16 * 8 = 128.
      const bool in_cell = y >= 128 && y <= 135 &&
                           ((x >= 17 && x <= 20) || (x >= 25 && x <= 28) || (x >= 33 && x <= 36));
      ASSERT_EQ(Pixel(x, y), in_cell ? 15 : 0) << x << "," << y;
    }
  }
}

TEST_F(DrawTextTest, EmptyTextChangesNothing) {
  FillWithNoise(1);
  EgaScreen.changed = {};
  const Screen before = EgaScreen;
  DrawText("", 3, 3);
  EXPECT_EQ(EgaScreen.pixels, before.pixels);
  EXPECT_TRUE(EgaScreen.changed.Empty());
}

TEST_F(DrawTextTest, OverlappingCellsAreCoveredByTheRightHandNeighbour) {
  CharPitch = 2;
  LinePitch = 8;
  ForeColour = 15;
  // Differs from the untouched screen's 0, so a blank cell that was painted can be told from one
  // that was skipped.
  BackColour = 1;
  DrawText("\xDB ", 0, 0);  // block at x 3..6, blank at x 5..8 drawn over its right half
  const int expected[] = {0, 0, 0, 15, 15, 1, 1, 1, 1, 0};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(x, 3), expected[x]) << "x " << x;
}

TEST_F(DrawTextTest, TheWidthLineIsCutAtTheRightEdge) {
  CharPitch = 4;
  LinePitch = 8;
  ForeColour = 15;
  DrawText(std::string(160, '\xDB'), 13, 2);  // positions 3..162, x 13..652
  EXPECT_EQ(CountColour(15), (640 - 13) * 8);
  // The same total inside rows 13 * 8 = 104 to 111 proves that no cut pixel came out elsewhere,
  // such as at the left edge.
  EXPECT_EQ(CountColour(15, 13, 104, 639, 111), (640 - 13) * 8);
}

}  // namespace
}  // namespace narrowfont
