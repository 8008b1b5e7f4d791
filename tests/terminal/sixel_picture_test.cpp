// Sixel pictures read back as a terminal reads them: every pixel of the screen, in whole cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "e2e/headless_frame.h"
#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/graphics_picture.h"
#include "hosts/terminal/sixel_image.h"
#include "platform/screen/screen.h"
#include "support/ega_colours.h"

namespace narrowfont {
namespace {

using testing::HeadlessFrame;
using testing::HeadlessScreen;
using testing::HeadlessSecond;

// A plain sixel reader for what the writer sends: registers in percent, repeats, bands, and
// pixels left as they were where no register paints.
struct SixelCanvas {
  int width = 0;
  int height = 0;
  std::vector<std::int32_t> rgb;  // -1 where nothing was painted
  // Rows of the last band past the height are kept apart: a terminal may paint them.
  int painted_rows = 0;
  std::vector<std::int32_t> past_height;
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
  SixelCanvas canvas{width,
                     height,
                     std::vector<std::int32_t>(static_cast<std::size_t>(width * height), -1),
                     0,
                     {}};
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
          if (x >= width || band + row >= height + 5) {
            error = "a pixel outside the image";
            return canvas;
          }
          canvas.painted_rows = std::max(canvas.painted_rows, band + row + 1);
          if (band + row >= height) {
            canvas.past_height.resize(static_cast<std::size_t>(width * 5), -1);
            canvas.past_height[static_cast<std::size_t>((band + row - height) * width + x)] =
                registers[static_cast<std::size_t>(colour)];
            continue;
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
  const Screen screen = HeadlessScreen("23:59:58");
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

// A register holds whole percentages: every channel of every EGA colour goes as the nearest one
// (0x55 is 33.3 %, 0xAA 66.7 %), so that a terminal shows the colour as near as it can. A reader
// that maps back to the nearest EGA colour cannot tell 66 from 67; this reads the registers.
TEST(SixelImageTest, EveryColourRegisterHoldsTheNearestPercentages) {
  Screen screen;
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    screen.pixels[i] = static_cast<std::uint8_t>(i % kScreenWidth / 40);  // 16 stripes
  }
  std::string data;
  AppendSixelImage(screen, {1, 1, 0, 0, kScreenWidth, 6}, data);
  std::array<bool, 16> defined{};
  for (std::size_t at = data.find('#'); at != std::string::npos; at = data.find('#', at + 1)) {
    int colour = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    if (std::sscanf(data.c_str() + at, "#%d;2;%d;%d;%d", &colour, &red, &green, &blue) != 4) {
      continue;  // a register chosen to paint, not defined
    }
    ASSERT_TRUE(colour >= 0 && colour < 16) << colour;
    defined[static_cast<std::size_t>(colour)] = true;
    const std::uint32_t rgb = testing::kEgaColours[static_cast<std::size_t>(colour)];
    const auto nearest = [](std::uint32_t channel) {
      return static_cast<int>(std::lround(static_cast<double>(channel & 0xFF) * 100.0 / 255.0));
    };
    EXPECT_EQ((std::array{red, green, blue}),
              (std::array{nearest(rgb >> 16), nearest(rgb >> 8), nearest(rgb)}))
        << "colour " << colour;
  }
  EXPECT_EQ(std::count(defined.begin(), defined.end(), true), 16);
}

// Each image a sixel picture sends: the cell the cursor was moved to, and what it paints.
struct SentImage {
  int row = 0;  // counted from 0
  int column = 0;
  SixelCanvas canvas;
};

std::vector<SentImage> SentImages(const std::string& out, std::string& error) {
  std::vector<SentImage> images;
  for (std::size_t at = out.find("\x1bP"); at != std::string::npos;
       at = out.find("\x1bP", at + 1)) {
    const std::size_t move = out.rfind("\x1b[", at);
    SentImage image;
    if (move == std::string::npos ||
        std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &image.row, &image.column) != 2) {
      error = "an image without a cursor move before it";
      return images;
    }
    --image.row;
    --image.column;
    const std::size_t end = out.find("\x1b\\", at);
    image.canvas = ReadSixel(out.substr(at, end + 2 - at), error);
    if (!error.empty()) return images;
    images.push_back(std::move(image));
  }
  return images;
}

// The pixel a sixel picture must show at (x, y) of its scaled picture: the screen's, and black
// past its right and bottom edges.
std::uint8_t ScaledPixel(const Screen& screen, const PixelPlacement& p, int x, int y) {
  if (x >= 640 * p.scale_x || y >= 350 * p.scale_y) return 0;
  return screen.pixels[static_cast<std::size_t>(y / p.scale_y * 640 + x / p.scale_x)];
}

// Checks an image against the screen: every pixel painted and true, those of the last band past
// the height too when the terminal paints whole bands; "" when all is well.
std::string ImageFaults(const SentImage& image, const Screen& screen, const PixelPlacement& p) {
  const int x0 = (image.column - p.left) * p.cell_width;
  const int y0 = (image.row - p.top) * p.cell_height;
  const SixelCanvas& canvas = image.canvas;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::int32_t rgb = canvas.rgb[static_cast<std::size_t>(y * canvas.width + x)];
      if (rgb < 0) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " unpainted";
      if (NearestEga(rgb) != ScaledPixel(screen, p, x0 + x, y0 + y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is wrong";
      }
    }
  }
  const int whole_bands = (canvas.height + 5) / 6 * 6;
  if (canvas.painted_rows != (p.whole_sixel_bands ? whole_bands : canvas.height)) {
    return "rows painted: " + std::to_string(canvas.painted_rows);
  }
  for (int y = canvas.height; y < canvas.painted_rows; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::int32_t rgb =
          canvas.past_height[static_cast<std::size_t>((y - canvas.height) * canvas.width + x)];
      if (rgb < 0 || NearestEga(rgb) != ScaledPixel(screen, p, x0 + x, y0 + y)) {
        return "row " + std::to_string(y) + " past the height is not the picture's";
      }
    }
  }
  return "";
}

struct SixelCase {
  const char* name;
  PixelPlacement placement;
  int cover_width;  // what the whole picture must paint
  int cover_height;
};

// The whole picture (in strips, so that a slow link can be paced between them), then a second of
// the clock: each image covers whole cells (or stops at the
// terminal's largest image), the true pixels in them, black past the screen's edges; the cells
// beside the picture that the terminal may have left in its own background are painted black.
TEST(SixelPictureTest, ImagesCoverWholeCellsWithTheTruePixels) {
  const Screen first = HeadlessScreen("12:34:56");
  const Screen later = HeadlessSecond("12:34:56", "12:34:57");
  for (const SixelCase& c : {
           SixelCase{"6x13 cells, largest image 640x350",
                     {.left = 2,
                     .top = 1,
                     .cell_width = 6,
                     .cell_height = 13,
                     .columns = 120,
                     .rows = 32,
                     .max_width = 640,
                     .max_height = 350},
                     640,
                     350},
           SixelCase{"8x17 cells, whole bands",
                     {.left = 20,
                     .top = 9,
                     .cell_width = 8,
                     .cell_height = 17,
                     .columns = 120,
                     .rows = 40,
                     .whole_sixel_bands = true},
                     640,
                     357},
           SixelCase{"2x3 in 9x19 cells",
                     {.scale_x = 2,
                     .scale_y = 3,
                     .left = 4,
                     .top = 3,
                     .cell_width = 9,
                     .cell_height = 19,
                     .columns = 150,
                     .rows = 60},
                     1287,
                     1064},
       }) {
    SCOPED_TRACE(c.name);
    const PixelPlacement& p = c.placement;
    SixelPicture picture(p);
    std::string out;
    picture.Draw(first, {}, true, out);
    std::string error;
    std::vector<SentImage> images = SentImages(out, error);
    ASSERT_EQ(error, "");
    // In parts of whole cells (strips, and a dense strip in pieces side by side) that cover the
    // cover once each.
    ASSERT_GT(images.size(), 1u);
    std::vector<int> covered(static_cast<std::size_t>(c.cover_width * c.cover_height));
    for (const SentImage& part : images) {
      EXPECT_EQ(ImageFaults(part, first, p), "");
      const int x0 = (part.column - p.left) * p.cell_width;
      const int y0 = (part.row - p.top) * p.cell_height;
      ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + part.canvas.width <= c.cover_width &&
                  y0 + part.canvas.height <= c.cover_height)
          << "a part outside the cover";
      if (x0 + part.canvas.width < c.cover_width) {
        EXPECT_EQ(part.canvas.width % p.cell_width, 0);
      }
      if (y0 + part.canvas.height < c.cover_height) {
        EXPECT_EQ(part.canvas.height % p.cell_height, 0);
      }
      for (int y = y0; y < y0 + part.canvas.height; ++y) {
        for (int x = x0; x < x0 + part.canvas.width; ++x) {
          ++covered[static_cast<std::size_t>(y * c.cover_width + x)];
        }
      }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1),
              static_cast<std::ptrdiff_t>(covered.size()))
        << "the parts leave out or overlap some of the cover";
    // The column right of the picture and the row below it, in black.
    const int end_column = p.left + (c.cover_width + p.cell_width - 1) / p.cell_width;
    const int end_row = p.top + (c.cover_height + p.cell_height - 1) / p.cell_height;
    const std::string after_image = out.substr(out.find("\x1b\\"));
    EXPECT_NE(after_image.find("48;5;16m"), std::string::npos);
    EXPECT_NE(after_image.find("\x1b[" + std::to_string(p.top + 1) + ";" +
                               std::to_string(end_column + 1) + "H "),
              std::string::npos);
    EXPECT_NE(
        after_image.find("\x1b[" + std::to_string(end_row + 1) + ";" + std::to_string(p.left + 1) +
                         "H" + std::string(static_cast<std::size_t>(end_column - p.left), ' ')),
        std::string::npos);

    std::string next;
    picture.Draw(later, later.changed, false, next);
    images = SentImages(next, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    const SentImage& image = images[0];
    EXPECT_EQ(ImageFaults(image, later, p), "");
    EXPECT_EQ(image.canvas.width % p.cell_width, 0);
    EXPECT_EQ(image.canvas.height % p.cell_height, 0);
    // It holds what changed, and no more than the cells that touches.
    const Box box = later.changed;
    ASSERT_GT(box.width, 0);
    const int x0 = (image.column - p.left) * p.cell_width;
    const int y0 = (image.row - p.top) * p.cell_height;
    EXPECT_LE(x0, box.x * p.scale_x);
    EXPECT_GT(x0 + p.cell_width, box.x * p.scale_x);
    EXPECT_GE(x0 + image.canvas.width, (box.x + box.width) * p.scale_x);
    EXPECT_LT(x0 + image.canvas.width - p.cell_width, (box.x + box.width) * p.scale_x);
    EXPECT_LE(y0, box.y * p.scale_y);
    EXPECT_GT(y0 + p.cell_height, box.y * p.scale_y);
    EXPECT_GE(y0 + image.canvas.height, (box.y + box.height) * p.scale_y);
    EXPECT_LT(y0 + image.canvas.height - p.cell_height, (box.y + box.height) * p.scale_y);
    std::string nothing;
    picture.Draw(later, {}, false, nothing);
    EXPECT_EQ(nothing, "");
  }
}

}  // namespace
}  // namespace narrowfont
