// Every primitive and renderer draws on the surface it is handed and nowhere else: the font
// sample is drawn on a picture of its own while the demonstration's screen stays as it was.

#include "platform/screen/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "render/draw_text.h"
#include "render/glyph_renderers.h"
#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 16;
constexpr int kStride = 20;  // rows padded, as a surface's may be
constexpr std::uint8_t kBlank = 9;
constexpr std::uint8_t kPadding = 5;

struct SurfaceCase {
  std::string name;
  std::function<void(const Surface&)> draw;
  int pixels;  // pixels of the surface given a new colour
  Box changed;
};

// Pixels from (0, 0); the glyphs and the 8x14 text are opaque cells, so every pixel of them
// counts whatever the font draws there.
const SurfaceCase kCases[] = {
    {"SetPixel", [](const Surface& s) { SetPixel(s, 3, 4, 12); }, 1, {3, 4, 1, 1}},
    {"SetPixelOutside", [](const Surface& s) { SetPixel(s, kWidth, 0, 12); }, 0, {}},
    {"DrawLine",
     [](const Surface& s) { DrawLine(s, -5, 2, 30, 2, 12, 0xFFFF); },
     kWidth,
     {0, 2, kWidth, 1}},
    {"DrawCircle", [](const Surface& s) { DrawCircle(s, 8, 8, 4.0, 12); }, 24, {4, 5, 9, 7}},
    {"FloodFill", [](const Surface& s) { FloodFill(s, 7, 7, 2, -1); }, 256, {0, 0, 16, 16}},
    {"WriteText",
     [](const Surface& s) {
       std::int16_t row = 1, column = 2;
       WriteText(s, row, column, "A");
       EXPECT_EQ(row, 2);
       EXPECT_EQ(column, 1);
     },
     8 * 14,
     {8, 0, 8, 14}},
    {"DrawGlyphByPixels",
     [](const Surface& s) {
       DrawGlyphByPixels(s, 'A', 2, 3, {15, 0});
     },
     32,
     {2, 3, 4, 8}},
    {"DrawGlyphByLines",
     [](const Surface& s) {
       DrawGlyphByLines(s, 'A', 2, 3, {15, 0});
     },
     32,
     {2, 3, 4, 8}},
    {"DrawText",
     [](const Surface& s) {
       DrawText(s, "AB", 1, 0, 6, {15, 0});
     },
     64,
     {1, 0, 10, 8}},
};

class SurfaceTest : public testing::ScreenTest,
                    public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceTest, DrawsOnTheSurfaceItIsGivenAndNowhereElse) {
  const SurfaceCase& c = GetParam();
  std::array<std::uint8_t, kStride * kHeight> pixels;
  pixels.fill(kPadding);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[y * kStride + x] = kBlank;
  }
  Box changed;
  const Surface surface{pixels.data(), kWidth, kHeight, kStride, &changed};
  // The EGA screen as the demonstration may have left it, all its changes taken by the host.
  CharPitch = 4, LinePitch = 8, BackColour = 0, ForeColour = 12;
  FillWithNoise(3);
  EgaScreen.changed = {};
  const Screen before = EgaScreen;

  c.draw(surface);

  int drawn = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const std::uint8_t pixel = pixels[y * kStride + x];
      if (x >= kWidth) {
        ASSERT_EQ(pixel, kPadding) << "drawn past the end of row " << y;
      } else if (pixel != kBlank) {
        ++drawn;
      }
    }
  }
  EXPECT_EQ(drawn, c.pixels);
  EXPECT_EQ(changed, c.changed);
  EXPECT_EQ(EgaScreen.pixels, before.pixels);
  EXPECT_TRUE(EgaScreen.changed.Empty());
}

INSTANTIATE_TEST_SUITE_P(Primitives, SurfaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A screen of its own is a surface like the EGA screen, and records its own changes.
TEST(ScreenSurfaceTest, AnotherScreenRecordsItsOwnChanges) {
  EgaScreen.changed = {};
  Screen other;
  DrawLine(SurfaceOf(other), 10, 20, 13, 20, 7, 0xFFFF);
  EXPECT_EQ(other.changed, (Box{10, 20, 4, 1}));
  EXPECT_EQ(other.pixels[20 * kScreenWidth + 11], 7);
  EXPECT_TRUE(EgaScreen.changed.Empty());
}

}  // namespace
}  // namespace narrowfont
