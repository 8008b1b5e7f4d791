#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "hosts/window/picture_geometry.h"
#include "support/ega_colours.h"

namespace narrowfont {
namespace {

TEST(FrameGeometry, StartsAtTheLargestWholeMultipleOf640x480ThatFits) {
  const struct {
    Size usable, window;
  } cases[] = {
      {{1920, 1080}, {1280, 960}},  {{1920, 1053}, {1280, 960}},  {{1920, 959}, {640, 480}},
      {{3840, 2160}, {2560, 1920}}, {{2560, 1440}, {1920, 1440}}, {{800, 600}, {640, 480}},
      {{640, 480}, {640, 480}},     {{0, 0}, {640, 480}},         {{-1, 600}, {640, 480}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartWindowSize(c.usable), c.window) << c.usable.width << "x" << c.usable.height;
  }
}

// Below 640x480 the window shrinks below one to one rather than reach off the desktop.
TEST(FrameGeometry, StartsAtTheLargest4To3SizeThatFitsASmallerDesktop) {
  const struct {
    Size usable, window;
  } cases[] = {
      {{600, 400}, {533, 400}}, {{320, 200}, {266, 200}}, {{320, 240}, {320, 240}},
      {{640, 479}, {638, 479}}, {{639, 480}, {639, 479}}, {{200, 600}, {200, 150}},
      {{1, 1}, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartWindowSize(c.usable), c.window) << c.usable.width << "x" << c.usable.height;
  }
}

// --scale is taken where it fits (or where the room is unknown) and made to fit where it does
// not; with whole factors only, the window is the picture nearest 4:3 that fits, without bars.
TEST(FrameGeometry, StartsAtTheAskedScaleWhereItFitsAndAtWhatFitsElse) {
  const struct {
    Size room;
    int scale;
    bool integer_scale;
    Size window;
  } cases[] = {
      {{3840, 2160}, 1, false, {640, 480}},  {{1920, 1440}, 3, false, {1920, 1440}},
      {{1280, 1024}, 3, false, {1280, 960}}, {{1918, 1055}, 3, false, {1280, 960}},
      {{0, 0}, 2, false, {1280, 960}},       {{1920, 1055}, 0, true, {1280, 1050}},
      {{1920, 1055}, 2, true, {1280, 1050}}, {{1280, 1024}, 0, true, {1280, 700}},
      {{1280, 1024}, 2, true, {1280, 700}},  {{2560, 1440}, 3, true, {1920, 1400}},
      {{3840, 2100}, 0, true, {2560, 2100}}, {{0, 0}, 0, true, {640, 350}},
      {{0, 0}, 2, true, {1280, 1050}},       {{600, 300}, 0, true, {400, 300}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartWindowSize(c.room, c.scale, c.integer_scale), c.window)
        << c.room.width << "x" << c.room.height << ", scale " << c.scale
        << (c.integer_scale ? ", whole factors" : "");
  }
  EXPECT_EQ(AskedWindowSize(1, true), (Size{640, 350}));
  EXPECT_EQ(AskedWindowSize(3, true), (Size{1920, 1400}));
}

// Whole factors only: the largest height factor, the width factor nearest 4:3 with it, and the
// height fitted back to a narrow width. Every box holds the 640x350 frame a whole number of times.
TEST(FrameGeometry, IntegerModeUsesWholeFactorsNearest4To3) {
  const struct {
    Size drawable;
    Box box;
  } cases[] = {
      // 2x2 (1.83:1) is nearer 4:3 than 1x2 (0.91:1) is.
      {{1280, 960}, {0, 130, 1280, 700}},
      {{1920, 1080}, {320, 15, 1280, 1050}},  // 2x3: 1.22:1
      {{2560, 1440}, {320, 20, 1920, 1400}},  // 3x4: 1.37:1
      {{3840, 2160}, {640, 30, 2560, 2100}},  // 4x6, not the smaller 3x4
      {{640, 350}, {0, 0, 640, 350}},
      {{700, 1800}, {30, 725, 640, 350}},   // one across: one up, not a tall strip
      {{5000, 400}, {2180, 25, 640, 350}},  // one up: one across, however wide
      {{639, 480}, {0, 0, 639, 479}},       // no whole factor fits: the 4:3 box
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawable.width) + "x" + std::to_string(c.drawable.height));
    const Box box = IntegerPictureBox(c.drawable);
    EXPECT_EQ(box, c.box) << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_LE(box.x + box.width, c.drawable.width);
    EXPECT_LE(box.y + box.height, c.drawable.height);
  }
}

TEST(FrameGeometry, ThePictureIsTheLargestCentred4To3Box) {
  const struct {
    Size drawable;
    Box box;
  } cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},    {{1920, 1080}, {240, 0, 1440, 1080}},
      {{1280, 1200}, {0, 120, 1280, 960}}, {{641, 480}, {0, 0, 640, 480}},
      {{2560, 1920}, {0, 0, 2560, 1920}},  {{0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureBox(c.drawable), c.box) << c.drawable.width << "x" << c.drawable.height;
  }
}

TEST(FrameGeometry, TheScaledFrameIsTheSmallestWholeMultipleThatCoversThePicture) {
  const struct {
    Box picture;
    Size scaled;
  } cases[] = {
      {{0, 0, 640, 480}, {640, 700}},       {{0, 0, 1280, 960}, {1280, 1050}},
      {{240, 0, 1440, 1080}, {1920, 1400}}, {{0, 0, 641, 350}, {1280, 350}},
      {{0, 0, 0, 0}, {640, 350}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaledFrameSize(c.picture), c.scaled) << c.picture.width << "x" << c.picture.height;
  }
}

TEST(PresentPace, PresentsAtOnceThenAtMostOncePerRefreshInterval) {
  using std::chrono::microseconds;
  const PresentClock::time_point start{std::chrono::seconds(100)};
  const struct {
    int hertz;
    microseconds interval;
  } rates[] = {{60, microseconds(16'666)}, {144, microseconds(6'944)}, {0, microseconds(16'666)}};
  for (const auto& rate : rates) {
    const PresentClock::duration interval = RefreshInterval(rate.hertz);
    EXPECT_TRUE(PresentDue(std::nullopt, interval, start)) << rate.hertz;
    EXPECT_FALSE(PresentDue(start, interval, start + rate.interval)) << rate.hertz;
    EXPECT_TRUE(PresentDue(start, interval, start + rate.interval + microseconds(1))) << rate.hertz;
  }
}

// As a locked texture takes it: the whole frame, or a part written from the part's own corner.
TEST(EgaFrame, ConvertsAPartThroughThePaletteIntoPaddedRows) {
  Screen screen;
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    screen.pixels[i] = static_cast<std::uint8_t>(i % 17 % 16);
  }
  constexpr int kPadding = 3;
  constexpr int kStride = kScreenWidth + kPadding;
  constexpr std::uint32_t kUntouched = 0x12345678;
  for (const Box part :
       {Box{0, 0, kScreenWidth, kScreenHeight}, Box{489, 48, 40, 8}, Box{639, 349, 1, 1}}) {
    std::vector<std::uint32_t> texture(kStride * kScreenHeight, kUntouched);
    WriteArgb(screen, part, &texture[static_cast<std::size_t>(part.y * kStride + part.x)],
              kStride * 4);
    if (part.x == 0) {
      EXPECT_EQ(texture[6], 0xFFAA5500U) << "pixel 6 of row 0 is colour 6";
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kStride; ++x) {
        const std::uint32_t got = texture[static_cast<std::size_t>(y * kStride + x)];
        if (x < part.x || x >= part.x + part.width || y < part.y || y >= part.y + part.height) {
          ASSERT_EQ(got, kUntouched) << x << "," << y;
          continue;
        }
        const std::uint8_t colour = screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
        ASSERT_EQ(got, 0xFF000000U | testing::kEgaColours[colour]) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace narrowfont
