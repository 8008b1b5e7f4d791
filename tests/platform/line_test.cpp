#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

using DrawLineTest = testing::ScreenTest;
using Points = std::set<std::pair<int, int>>;

Points Lit(int colour = 15) {
  Points points;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] == colour)
        points.insert({x, y});
  return points;
}

TEST_F(DrawLineTest, PatternRunsFromBit15AndStartsOverAfter16Pixels) {
  // Bits 15 and 0: pixels 0, 15, 16, 31, 32 of the line.
  DrawLine(10, 10, 50, 10, 15, 0x8001);
  EXPECT_EQ(Lit(), (Points{{10, 10}, {25, 10}, {26, 10}, {41, 10}, {42, 10}}));
  // Drawn the other way round it starts from the left end all the same.
  ClearScreen();
  DrawLine(50, 10, 10, 10, 15, 0x8001);
  EXPECT_EQ(Lit(), (Points{{10, 10}, {25, 10}, {26, 10}, {41, 10}, {42, 10}}));
  // A vertical line starts at its first point, upwards here.
  ClearScreen();
  DrawLine(5, 100, 5, 80, 15, 0xC000);
  EXPECT_EQ(Lit(), (Points{{5, 100}, {5, 99}, {5, 84}, {5, 83}}));
}

// Step k of a line sits round(k * minor / major) off its major axis, halves rounded up: a rule
// that rounds them down, or steps the minor axis at the other end, lights other pixels.
TEST_F(DrawLineTest, ShortDiagonalsLightExactlyTheirPixels) {
  const struct {
    int x1, y1, x2, y2;
    Points pixels;  // relative to (100, 100)
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {4, 0, 0, 2, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},  // drawn from its left end
      {0, 4, 2, 0, {{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},  // upwards
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
  };
  for (const auto& c : cases) {
    ClearScreen();
    DrawLine(static_cast<std::int16_t>(100 + c.x1), static_cast<std::int16_t>(100 + c.y1),
             static_cast<std::int16_t>(100 + c.x2), static_cast<std::int16_t>(100 + c.y2), 15,
             0xFFFF);
    Points expected;
    for (const auto& [x, y] : c.pixels) expected.insert({100 + x, 100 + y});
    EXPECT_EQ(Lit(), expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(DrawLineTest, ZeroBitsLeaveThePixelsAlone) {
  FillWithNoise(4);
  const Screen before = EgaScreen;
  DrawLine(0, 0, 15, 0, 15, 0x0000);
  EXPECT_EQ(EgaScreen.pixels, before.pixels);
  DrawLine(0, 1, 7, 1, 12, 0xA500);  // 1010 0101 over the first eight pixels
  for (int x = 0; x < 8; ++x) {
    const bool set = (0xA5 >> (7 - x)) & 1;
    EXPECT_EQ(Pixel(x, 1), set ? 12 : before.pixels[kScreenWidth + x]) << x;
  }
}

TEST_F(DrawLineTest, SolidLinesIncludeBothEndsAndStayConnected) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> x_of(0, kScreenWidth - 1), y_of(0, kScreenHeight - 1);
  for (int i = 0; i < 200; ++i) {
    const int x1 = x_of(random), y1 = y_of(random), x2 = x_of(random), y2 = y_of(random);
    ClearScreen();
    DrawLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
             static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 15, 0xFFFF);
    const Points points = Lit();
    ASSERT_EQ(points.size(),
              static_cast<std::size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
    ASSERT_TRUE(points.count({x1, y1}) && points.count({x2, y2}));
    for (const auto& [x, y] : points) {  // every pixel has a neighbour, but for one-pixel lines
      bool neighbour = points.size() == 1;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) neighbour |= (dx || dy) && points.count({x + dx, y + dy});
      ASSERT_TRUE(neighbour);
    }
  }
}

// A line cut at an edge keeps exactly the pixels and pattern bits it has there when drawn whole:
// shifting a line across the edge and back gives the same picture inside.
TEST_F(DrawLineTest, CutLinesKeepTheirPixelsAndPattern) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> coordinate(-300, 900);
  for (int i = 0; i < 200; ++i) {
    const int x1 = coordinate(random), y1 = coordinate(random);
    const int x2 = coordinate(random), y2 = coordinate(random);
    const auto pattern = static_cast<std::uint16_t>(random());
    const int shift = 400;
    ClearScreen();
    DrawLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
             static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 15, pattern);
    const Points whole_left = Lit();
    ClearScreen();
    DrawLine(static_cast<std::int16_t>(x1 - shift), static_cast<std::int16_t>(y1),
             static_cast<std::int16_t>(x2 - shift), static_cast<std::int16_t>(y2), 15, pattern);
    Points shifted_back;
    for (const auto& [x, y] : Lit()) shifted_back.insert({x + shift, y});
    // Compare where both drawings can see: x from `shift` to 639.
    Points expected;
    for (const auto& p : whole_left)
      if (p.first >= shift) expected.insert(p);
    ASSERT_GE(shifted_back.size(), expected.size());
    Points seen;
    for (const auto& p : shifted_back)
      if (p.first <= kScreenWidth - 1) seen.insert(p);
    ASSERT_EQ(seen, expected) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

TEST_F(DrawLineTest, WildCoordinatesDrawOnlyWhatIsOnTheScreen) {
  const std::int16_t values[] = {-32768, -1000, -1, 0, 349, 639, 640, 1000, 32767};
  for (const auto x1 : values)
    for (const auto y1 : values)
      for (const auto x2 : values)
        for (const auto y2 : values) DrawLine(x1, y1, x2, y2, 15, 0xFFFF);
  // The two corner-to-corner diagonals far out cross the screen and must have drawn something.
  EXPECT_GT(CountColour(15), 0);
  ClearScreen();
  DrawLine(-32768, 175, 32767, 175, 15, 0xFFFF);
  EXPECT_EQ(CountColour(15), 640);
}

}  // namespace
}  // namespace narrowfont
