#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/demonstration.h"
#include "e2e/headless_frame.h"
#include "platform/screen/screen.h"
#include "platform/terminal/cell_picture.h"
#include "platform/terminal/graphics_picture.h"
#include "platform/terminal/sixel_image.h"
#include "support/ega_colours.h"

namespace narrowfont {
namespace {

using testing::FrameDifferences;
using testing::HeadlessFrame;

Screen ScreenOf(const std::vector<std::uint8_t>& frame) {
  Screen screen;
  std::copy(frame.begin(), frame.end(), screen.pixels.begin());
  return screen;
}

// A plain sixel reader for what the writer sends: registers in percent, repeats, bands, and
// pixels left as they were where no register paints.
struct SixelCanvas {
  int width = 0;
  int height = 0;
  std::vector<std::int32_t> rgb;  // -1 where nothing was painted
};

// The image's size comes from its raster attributes, which must give square pixels.
SixelCanvas ReadSixel(const std::string& data, std::string& error) {
  const std::size_t start = data.find('q');
  int width = 0;
  int height = 0;
  if (std::sscanf(data.c_str() + start + 1, "\"1;1;%d;%d", &width, &height) != 2) {
    error = "no raster attributes with square pixels";
    return {};
  }
  SixelCanvas canvas{width, height,
                     std::vector<std::int32_t>(static_cast<std::size_t>(width * height), -1)};
  const std::size_t end = data.find("\x1b\\");
  if (data.rfind("\x1bP", 0) != 0 || start == std::string::npos || end == std::string::npos) {
    error = "not one sixel image";
    return canvas;
  }
  std::array<std::int32_t, 256> registers{};
  int colour = 0;
  int x = 0;
  int band = 0;
  auto number = [&](std::size_t& i) {
    int value = 0;
    while (i < end && data[i] >= '0' && data[i] <= '9') value = value * 10 + (data[i++] - '0');
    return value;
  };
  for (std::size_t i = start + 1; i < end;) {
    const char c = data[i];
    if (c == '"') {  // raster attributes
      ++i;
      while (i < end && ((data[i] >= '0' && data[i] <= '9') || data[i] == ';')) ++i;
    } else if (c == '#') {
      ++i;
      colour = number(i);
      if (i < end && data[i] == ';') {
        std::array<int, 4> p{};
        for (int& value : p) {
          ++i;
          value = number(i);
        }
        auto channel = [](int percent) { return (percent * 255 + 50) / 100; };
        registers[static_cast<std::size_t>(colour)] =
            channel(p[1]) << 16 | channel(p[2]) << 8 | channel(p[3]);
      }
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      band += 6;
      ++i;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      if (c == '!') {
        ++i;
        count = number(i);
      }
      const int bits = data[i++] - '?';
      for (int k = 0; k < count; ++k, ++x) {
        for (int row = 0; row < 6; ++row) {
          if ((bits >> row & 1) == 0) continue;
          if (x >= width || band + row >= height) {
            error = "a pixel outside the image";
            return canvas;
          }
          canvas.rgb[static_cast<std::size_t>((band + row) * width + x)] =
              registers[static_cast<std::size_t>(colour)];
        }
      }
    } else {
      error = std::string("unexpected byte ") + c;
      return canvas;
    }
  }
  return canvas;
}

std::uint8_t NearestEga(std::int32_t rgb) {
  std::uint8_t best = 0;
  long best_distance = -1;
  for (std::size_t i = 0; i < testing::kEgaColours.size(); ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d =
          (rgb >> shift & 0xFF) - static_cast<long>(testing::kEgaColours[i] >> shift & 0xFF);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

// The whole screen, at 1:1 and at a whole multiple, comes back from the sixel data exactly; no
// pixel is left unpainted.
TEST(SixelImageTest, RoundTripsTheScreenAtWholeScales) {
  const std::vector<std::uint8_t> frame = HeadlessFrame("23:59:58");
  const Screen screen = ScreenOf(frame);
  for (const auto& [sx, sy] : {std::pair{1, 1}, std::pair{2, 3}}) {
    std::string data;
    AppendSixelImage(screen, {sx, sy, 0, 0, 640 * sx, 350 * sy}, data);
    std::string error;
    const SixelCanvas canvas = ReadSixel(data, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(canvas.width, 640 * sx);
    ASSERT_EQ(canvas.height, 350 * sy);
    std::vector<std::uint8_t> back(frame.size());
    for (int y = 0; y < 350 * sy; ++y) {
      for (int x = 0; x < 640 * sx; ++x) {
        const std::int32_t rgb = canvas.rgb[static_cast<std::size_t>(y * canvas.width + x)];
        ASSERT_GE(rgb, 0) << "pixel " << x << "," << y << " unpainted at " << sx << "x" << sy;
        const std::uint8_t attribute = NearestEga(rgb);
        ASSERT_EQ(attribute, frame[static_cast<std::size_t>(y / sy * 640 + x / sx)])
            << "pixel " << x << "," << y << " at " << sx << "x" << sy;
      }
    }
  }
}

// After the first picture, a new second sends one small image of the cells it touched, placed
// at the cell where it starts.
TEST(SixelPictureTest, SendsOnlyTheCellsTheClockChanged) {
  const PixelPlacement placement{1, 1, 2, 1, 6, 13};
  SixelPicture picture(placement);
  std::string first;
  picture.Draw(ScreenOf(HeadlessFrame("12:34:56")), true, first);
  std::string next;
  const Screen later = ScreenOf(HeadlessFrame("12:34:57"));
  picture.Draw(later, false, next);
  // The last digit, in the cell at x 516 (86 * 6) and y 39 (3 * 13), two cells in and one down.
  EXPECT_EQ(next.rfind("\x1b[5;89H\x1bP", 0), 0u) << next.substr(0, 20);
  const std::string image = next.substr(next.find("\x1bP"));
  std::string error;
  const SixelCanvas canvas = ReadSixel(image, error);
  ASSERT_EQ(error, "");
  EXPECT_GE(canvas.width, 521 - 516 + 1);
  EXPECT_LE(canvas.width, 529 - 516);  // to the digit's right edge at most
  EXPECT_GE(canvas.height, 48 - 39 + 1);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::int32_t rgb = canvas.rgb[static_cast<std::size_t>(y * canvas.width + x)];
      ASSERT_GE(rgb, 0) << x << "," << y;
      EXPECT_EQ(NearestEga(rgb), later.pixels[static_cast<std::size_t>((39 + y) * 640 + 516 + x)]);
    }
  }
  EXPECT_LT(next.size(), 400u);
  std::string nothing;
  picture.Draw(later, false, nothing);
  EXPECT_EQ(nothing, "");
}

// The exact mode turns back into the frame: upper half blocks with the upper pixel as ink.
TEST(CellPictureTest, HalfBlocksHoldTwoPixelsEach) {
  const std::vector<std::uint8_t> frame = HeadlessFrame("01:02:03");
  const std::vector<Cell> cells = ScreenCells(ScreenOf(frame), {0, 0, kExactColumns, kExactRows});
  std::vector<std::uint8_t> back(frame.size());
  auto attribute = [](CellRgb rgb) {
    return *testing::EgaAttribute(
        static_cast<std::uint32_t>(rgb.red << 16 | rgb.green << 8 | rgb.blue));
  };
  for (int row = 0; row < kExactRows; ++row) {
    for (int x = 0; x < kExactColumns; ++x) {
      const Cell& cell = cells[static_cast<std::size_t>(row * kExactColumns + x)];
      ASSERT_TRUE(cell.glyph == U' ' || cell.glyph == U'\u2580');
      back[static_cast<std::size_t>(2 * row * 640 + x)] =
          attribute(cell.glyph == U' ' ? cell.paper : cell.ink);
      back[static_cast<std::size_t>((2 * row + 1) * 640 + x)] = attribute(cell.paper);
    }
  }
  EXPECT_EQ(FrameDifferences(back, frame), "");
}

struct FitCase {
  int columns, rows;
  double aspect;
  CellArea expected;
};

TEST(CellPictureTest, FitsTheTerminalAtFourToThree) {
  for (const FitCase& c :
       {FitCase{640, 176, 2.0, {0, 0, 640, 175}}, FitCase{700, 200, 2.0, {30, 12, 640, 175}},
        FitCase{120, 40, 2.0, {6, 0, 107, 40}}, FitCase{80, 24, 2.0, {8, 0, 64, 24}},
        FitCase{80, 24, 2.5, {0, 0, 80, 24}},
        FitCase{40, 40, 2.0, {0, 12, 40, 15}},  // too narrow: full width
        FitCase{200, 50, 1.0, {66, 0, 67, 50}}}) {
    const CellArea area = FitCells(c.columns, c.rows, c.aspect);
    EXPECT_EQ(std::tuple(area.left, area.top, area.columns, area.rows),
              std::tuple(c.expected.left, c.expected.top, c.expected.columns, c.expected.rows))
        << c.columns << "x" << c.rows << " aspect " << c.aspect;
  }
}

// After the first picture only the changed cells go out: a second of the clock costs a few
// hundred bytes in either colour mode, exact or fitted.
TEST(CellPictureTest, SendsOnlyChangedCells) {
  for (const CellArea area : {CellArea{0, 0, kExactColumns, kExactRows}, CellArea{6, 0, 107, 40}}) {
    for (const CellColours colours : {CellColours::kTrueColour, CellColours::k256}) {
      CellPicture picture(area, colours);
      std::string first;
      picture.Draw(ScreenOf(HeadlessFrame("12:34:59")), true, first);
      std::string next;
      picture.Draw(ScreenOf(HeadlessFrame("12:35:00")), false, next);
      EXPECT_GT(next.size(), 0u);
      EXPECT_LT(next.size(), 1024u) << area.columns << " columns";
      EXPECT_GT(first.size(), 10 * next.size());
      std::string nothing;
      picture.Draw(ScreenOf(HeadlessFrame("12:35:00")), false, nothing);
      EXPECT_EQ(nothing, "");
      if (colours == CellColours::k256) {
        EXPECT_EQ(first.find(";2;"), std::string::npos);
      }
    }
  }
}

TEST(GraphicsPictureTest, WholeScalesKeepFourToThreeAsWellAsTheyCan) {
  EXPECT_EQ(WholeScale(639, 1000), (std::pair{0, 0}));
  EXPECT_EQ(WholeScale(720, 403), (std::pair{1, 1}));
  EXPECT_EQ(WholeScale(1280, 720), (std::pair{2, 2}));   // no 4:3 shape fits: the screen's own
  EXPECT_EQ(WholeScale(1920, 1080), (std::pair{2, 3}));  // 1280x1050
  EXPECT_EQ(WholeScale(3840, 2100), (std::pair{5, 6}));  // 3200x2100
}

TEST(Nearest256Test, TakesTheStandardEntries) {
  EXPECT_EQ(Nearest256({0, 0, 0}), 16);
  EXPECT_EQ(Nearest256({255, 255, 255}), 231);
  EXPECT_EQ(Nearest256({0xAA, 0xAA, 0xAA}), 248);  // grey 168
  EXPECT_EQ(Nearest256({0xFF, 0x55, 0x55}), 16 + 36 * 5 + 6 * 1 + 1);
}

}  // namespace
}  // namespace narrowfont
