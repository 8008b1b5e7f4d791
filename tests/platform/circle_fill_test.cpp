/*
 * Draws circles and flood fills on EgaScreen and judges them by scanning the screen for a colour:
 * its bounding box, its pixel count, or single pixels. Because the scan sees everything of that
 * colour, a test that draws several shapes either clears the screen between them or relies on what
 * was there before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

using CircleFillTest = testing::ScreenTest;

// The limits start inside out, so the first matching pixel sets all four. A colour that is nowhere
// on the screen leaves left greater than right and count at 0.
struct Extent {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, count = 0;
};

Extent ExtentOf(int colour) {
  Extent e;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] != colour) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      ++e.count;
    }
  }
  return e;
}

TEST_F(CircleFillTest, CircleExtentsFollowTheRoundedRadiusAndTheSquashedVertical) {
  struct CircleCase {
    double radius;
    int half_width, half_height, count;  // count < 0: not checked
  };
  // The radius is rounded before use: 29.6 draws like 30, 0.6 like 1, and 0.4 or a negative one
  // gives a single dot. Heights shrink to about 0.73 of the width, so 100 across becomes 73 down.
  const CircleCase cases[] = {
      {30.0, 30, 22, -1}, {29.6, 30, 22, -1}, {0.0, 0, 0, 1}, {0.4, 0, 0, 1},
      {-5.0, 0, 0, 1},    {1.0, 1, 1, 4},     {0.6, 1, 1, 4}, {100.0, 100, 73, -1},
  };
  for (const CircleCase& c : cases) {
    ClearScreen();
    DrawCircle(300, 170, c.radius, 7);
    const Extent e = ExtentOf(7);
    EXPECT_EQ(e.left, 300 - c.half_width) << c.radius;
    EXPECT_EQ(e.right, 300 + c.half_width) << c.radius;
    EXPECT_EQ(e.top, 170 - c.half_height) << c.radius;
    EXPECT_EQ(e.bottom, 170 + c.half_height) << c.radius;
    if (c.count >= 0) {
      EXPECT_EQ(e.count, c.count) << c.radius;
    }
  }
}

TEST_F(CircleFillTest, CirclesLoseOnlyTheirPointsOffTheScreen) {
  DrawCircle(0, 0, 30.0, 7);
  const Extent e = ExtentOf(7);
  EXPECT_EQ(e.right, 30);
  EXPECT_EQ(e.bottom, 22);
  for (const double radius : {1e9, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 70000.0}) {
    DrawCircle(-32768, 32767, radius, 7);
    DrawCircle(320, 175, radius, 7);
  }
  // The circles above use the same colour as the visible arc, so a stray pixel elsewhere on the
  // screen would raise the count.
  EXPECT_EQ(ExtentOf(7).count, e.count);
}

TEST_F(CircleFillTest, FillPaintsTheInsideOfAnOutlineOnly) {
  DrawCircle(300, 170, 30.0, 3);
  // Counted before the fill, which uses the outline's own colour and makes the two impossible to
  // tell apart afterwards.
  const int outline = ExtentOf(3).count;
  FloodFill(300, 170, 3, -1);
  const Extent filled = ExtentOf(3);
  EXPECT_EQ(filled.left, 270);
  EXPECT_EQ(filled.right, 330);
  EXPECT_EQ(filled.top, 148);
  EXPECT_EQ(filled.bottom, 192);
  EXPECT_GT(filled.count, 2000);  // about pi * 30 * 22
  EXPECT_LT(filled.count, 2300);
  EXPECT_GT(outline, 100);
  EXPECT_EQ(Pixel(269, 170), 0);
}

TEST_F(CircleFillTest, FillStopsAtTheBorderColourAndNeverGoesDiagonally) {
  // Two boxes of border 4 that touch only at a corner.
  DrawLine(10, 10, 20, 10, 4, 0xFFFF);
  DrawLine(10, 20, 20, 20, 4, 0xFFFF);
  DrawLine(10, 10, 10, 20, 4, 0xFFFF);
  DrawLine(20, 10, 20, 20, 4, 0xFFFF);
  SetPixel(15, 15, 6);  // already the fill colour: still inside, still painted over
  FloodFill(12, 12, 6, 4);
  // The inside runs from 11 to 19 both ways, 9 * 9 = 81 pixels, and includes the one set
  // beforehand.
  EXPECT_EQ(CountColour(6, 11, 11, 19, 19), 81);
  EXPECT_EQ(Pixel(9, 9), 0);
  EXPECT_EQ(Pixel(21, 15), 0);
  // A diamond whose border pixels touch only at their corners holds a 4-connected fill: a fill
  // that also spread diagonally would leak out through every step of it.
  ClearScreen();
  for (int dx = -5; dx <= 5; ++dx) {
    const int dy = 5 - std::abs(dx);
    SetPixel(static_cast<std::int16_t>(100 + dx), static_cast<std::int16_t>(100 + dy), 4);
    SetPixel(static_cast<std::int16_t>(100 + dx), static_cast<std::int16_t>(100 - dy), 4);
  }
  FloodFill(100, 100, 5, 4);
  // Four rings lie round the centre, the ring at distance d holding 4d points: 1 + 4 + 8 + 12 + 16
  // = 41.
  EXPECT_EQ(CountColour(5), 41);  // the points with |dx| + |dy| < 5
  EXPECT_EQ(Pixel(100, 94), 0);
}

TEST_F(CircleFillTest, FillFromABorderPixelOrOffTheScreenPaintsNothing) {
  SetPixel(50, 50, 3);
  FloodFill(50, 50, 3, -1);
  FloodFill(50, 50, 9, 3);
  FloodFill(-1, 0, 3, -1);
  FloodFill(640, 10, 3, -1);
  FloodFill(0, 350, 3, -1);
  FloodFill(-32768, 32767, 3, -1);
  // Only the pixel set at the start is not 0, so a fill that spread from it, or an off-screen
  // start that wrapped onto the screen, would lower this count.
  EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight - 1);
}

TEST_F(CircleFillTest, FillCoversTheWholeEmptyScreenAndAMaze) {
  FloodFill(320, 175, 1, -1);
  EXPECT_EQ(CountColour(1), kScreenWidth * kScreenHeight);
  // A serpentine corridor one pixel wide: every other row walled, a gap at alternating ends.
  ClearScreen();
  for (int y = 1; y < kScreenHeight; y += 2) {
    DrawLine(0, static_cast<std::int16_t>(y), kScreenWidth - 1, static_cast<std::int16_t>(y), 8,
             0xFFFF);
    // Row 1 opens at the right end, row 3 at the left, row 5 at the right again, so the fill must
    // cross the full width of a corridor before it can go down to the next.
    SetPixel(static_cast<std::int16_t>((y / 2) % 2 ? 0 : kScreenWidth - 1),
             static_cast<std::int16_t>(y), 0);
  }
  FloodFill(0, 0, 2, 8);
  // The gaps were set to 0 as well, so a single missed pixel of the path leaves something to
  // count.
  EXPECT_EQ(CountColour(0), 0);
}

}  // namespace
}  // namespace narrowfont
