#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demonstration.h"
#include "e2e/headless_frame.h"
#include "platform/screen/screen.h"
#include "platform/terminal/cell_picture.h"
#include "platform/terminal/graphics_picture.h"
#include "platform/terminal/sixel_image.h"
#include "platform/terminal/terminal_abilities.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/utf8.h"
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

// The whole picture, then a second of the clock: each image covers whole cells (or stops at the
// terminal's largest image), the true pixels in them, black past the screen's edges; the cells
// beside the picture that the terminal may have left in its own background are painted black.
TEST(SixelPictureTest, ImagesCoverWholeCellsWithTheTruePixels) {
  const Screen first = ScreenOf(HeadlessFrame("12:34:56"));
  const Screen later = ScreenOf(HeadlessFrame("12:34:57"));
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
    picture.Draw(first, true, out);
    std::string error;
    std::vector<SentImage> images = SentImages(out, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(std::pair(images[0].row, images[0].column), std::pair(p.top, p.left));
    EXPECT_EQ(std::pair(images[0].canvas.width, images[0].canvas.height),
              std::pair(c.cover_width, c.cover_height));
    EXPECT_EQ(ImageFaults(images[0], first, p), "");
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
    picture.Draw(later, false, next);
    images = SentImages(next, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(images.size(), 1u);
    const SentImage& image = images[0];
    EXPECT_EQ(ImageFaults(image, later, p), "");
    EXPECT_EQ(image.canvas.width % p.cell_width, 0);
    EXPECT_EQ(image.canvas.height % p.cell_height, 0);
    // It holds what changed, and no more than the cells that touches.
    const ChangedBox box = FindChanges(first.pixels, later.pixels);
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
    picture.Draw(later, false, nothing);
    EXPECT_EQ(nothing, "");
  }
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

// What a terminal shows after the bytes a CellPicture sends: each cell's character and its
// colours as the SGR sequences left them (the 24-bit ones as 0xRRGGBB, the 256 ones as their
// index); a blank's ink is not seen, so it is left out.
struct ShownCell {
  char32_t glyph = 0;
  long ink = -1;
  long paper = -1;
  bool operator==(const ShownCell&) const = default;
};
std::vector<ShownCell> Replay(const std::string& bytes, int columns, int rows) {
  std::vector<ShownCell> cells(static_cast<std::size_t>(columns * rows));
  int row = 0;
  int column = 0;
  long ink = -1;
  long paper = -1;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b') {
      const std::size_t end = bytes.find_first_of("Hm", i);
      std::vector<long> numbers;
      for (std::size_t at = i + 2; at < end;) {
        char* after = nullptr;
        numbers.push_back(std::strtol(bytes.c_str() + at, &after, 10));
        at = static_cast<std::size_t>(after - bytes.c_str()) + 1;
      }
      if (bytes[end] == 'H') {
        row = static_cast<int>(numbers.at(0)) - 1;
        column = static_cast<int>(numbers.at(1)) - 1;
      }
      for (std::size_t n = 0; bytes[end] == 'm' && n < numbers.size(); ++n) {
        long& pen = numbers[n] == 38 ? ink : paper;
        pen = numbers[n + 1] == 2 ? numbers[n + 2] << 16 | numbers[n + 3] << 8 | numbers[n + 4]
                                  : numbers[n + 2];
        n += numbers[n + 1] == 2 ? 4 : 2;
      }
      i = end + 1;
      continue;
    }
    const std::size_t end = std::min(bytes.find('\x1b', i), bytes.size());
    for (const char32_t glyph : DecodeUtf8(bytes.substr(i, end - i))) {
      EXPECT_TRUE(row >= 0 && row < rows && column >= 0 && column < columns);
      cells.at(static_cast<std::size_t>(row * columns + column++)) =
          ShownCell{glyph, glyph == U' ' ? -1 : ink, paper};
    }
    i = end;
  }
  return cells;
}

// An update replayed onto the first picture shows what a whole draw of the second does: every
// changed cell goes where it belongs, in its colours.
TEST(CellPictureTest, AnUpdateOnTheFirstPictureShowsTheSecondWhole) {
  const Screen first = ScreenOf(HeadlessFrame("12:34:59"));
  const Screen second = ScreenOf(HeadlessFrame("12:35:00"));
  for (const CellArea area : {CellArea{0, 0, kExactColumns, kExactRows}, CellArea{6, 2, 107, 40}}) {
    for (const CellColours colours : {CellColours::kTrueColour, CellColours::k256}) {
      const int columns = area.left + area.columns;
      const int rows = area.top + area.rows;
      CellPicture updated(area, colours);
      std::string sent;
      updated.Draw(first, true, sent);
      updated.Draw(second, false, sent);
      CellPicture whole(area, colours);
      std::string drawn;
      whole.Draw(second, true, drawn);
      const std::string what =
          std::to_string(area.columns) +
          (colours == CellColours::k256 ? " columns, 256" : " columns, 24-bit");
      // The whole draw puts each cell in its place...
      std::vector<ShownCell> expected(static_cast<std::size_t>(columns * rows));
      const auto pen = [&](CellRgb rgb) {
        return colours == CellColours::k256 ? Nearest256(rgb)
                                            : long{rgb.red} << 16 | rgb.green << 8 | rgb.blue;
      };
      const std::vector<Cell> cells = ScreenCells(second, area);
      for (int row = 0; row < area.rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
          const Cell& cell = cells[static_cast<std::size_t>(row * area.columns + column)];
          expected[static_cast<std::size_t>((area.top + row) * columns + area.left + column)] = {
              cell.glyph, cell.glyph == U' ' ? -1 : pen(cell.ink), pen(cell.paper)};
        }
      }
      EXPECT_TRUE(Replay(drawn, columns, rows) == expected) << what;
      // ...and the update leaves the first picture showing just that.
      EXPECT_TRUE(Replay(sent, columns, rows) == expected) << what;
    }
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

// A kitty graphics command as the picture sends it: its keys, and its data put together from
// its chunks, decoded and uncompressed.
struct KittyCommand {
  std::string keys;
  std::string data;
};

std::vector<KittyCommand> KittyCommands(const std::string& out, std::string& error) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<KittyCommand> commands;
  std::string encoded;
  bool more = false;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
       at = out.find("\x1b_G", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    const std::size_t semicolon = out.find(';', at);
    const std::string keys = out.substr(at + 3, semicolon - at - 3);
    if (!more) commands.push_back({keys, ""});
    encoded += out.substr(semicolon + 1, end - semicolon - 1);
    more = keys.find("m=1") != std::string::npos;
    if (more) continue;
    std::string packed;
    unsigned bits = 0;
    int count = 0;
    for (const char c : encoded) {
      if (c == '=') break;
      bits = bits << 6 | static_cast<unsigned>(kDigits.find(c));
      count += 6;
      if (count >= 8) {
        count -= 8;
        packed += static_cast<char>(bits >> count & 0xFF);
      }
    }
    encoded.clear();
    std::string& data = commands.back().data;
    data.resize(64u << 20);
    uLongf size = static_cast<uLongf>(data.size());
    if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK) {
      error = "data that zlib cannot uncompress";
      return commands;
    }
    data.resize(size);
  }
  return commands;
}

// At 2x3 the picture goes out already scaled, shown at its own size (no cells to stretch it to),
// and a second of the clock replaces the scaled pixels of what changed.
TEST(KittyPictureTest, SendsThePictureScaledInPixels) {
  const PixelPlacement p{
      .scale_x = 2, .scale_y = 3, .left = 5, .top = 2, .cell_width = 9, .cell_height = 19};
  KittyPicture picture(p);
  const Screen first = ScreenOf(HeadlessFrame("12:34:56"));
  const Screen later = ScreenOf(HeadlessFrame("12:34:57"));
  auto scaled_rgb = [](const Screen& screen, int x, int y) {
    const std::uint32_t rgb =
        testing::kEgaColours[screen.pixels[static_cast<std::size_t>(y / 3 * 640 + x / 2)]];
    return std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF),
                       static_cast<char>(rgb & 0xFF)};
  };
  for (const bool whole : {true, false}) {
    std::string out;
    picture.Draw(whole ? first : later, whole, out);
    std::string error;
    const std::vector<KittyCommand> commands = KittyCommands(out, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(commands.size(), 1u);
    const std::string& keys = commands[0].keys;
    int x = 0, y = 0, width = 0, height = 0;
    for (const auto& [key, value] : {std::pair{",x=", &x}, std::pair{",y=", &y},
                                     std::pair{",s=", &width}, std::pair{",v=", &height}}) {
      const std::size_t at = keys.find(key);
      if (at != std::string::npos) *value = std::atoi(keys.c_str() + at + 3);
    }
    if (whole) {
      EXPECT_EQ(out.rfind("\x1b[3;6H", 0), 0u);
      EXPECT_EQ(std::pair(width, height), std::pair(1280, 1050)) << keys;
      EXPECT_EQ(keys.find(",c="), std::string::npos) << keys;
      EXPECT_EQ(keys.find(",r="), std::string::npos) << keys;
    } else {
      EXPECT_EQ(keys.rfind("a=f,", 0), 0u) << keys;
      EXPECT_EQ(x % 2 + y % 3 + width % 2 + height % 3, 0) << keys;
      EXPECT_LT(width * height, 32 * 32 * 6) << keys;
    }
    ASSERT_EQ(commands[0].data.size(), static_cast<std::size_t>(width * height * 3));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        ASSERT_EQ(commands[0].data.substr(static_cast<std::size_t>((row * width + column) * 3), 3),
                  scaled_rgb(whole ? first : later, x + column, y + row))
            << column << "," << row;
      }
    }
  }
}

// Centred to the pixel: the cell, and the offset in it that kitty's placement takes.
TEST(KittyPictureTest, CentresThePictureToThePixel) {
  TerminalAbilities kitty;
  kitty.answered = kitty.kitty_graphics = true;
  kitty.cell_width_pixels = 9;
  kitty.cell_height_pixels = 19;
  // 1350 pixels across: 35 on either side of 1280; 59 rows of 19 above the spare one: 35 above
  // and 36 below 1050.
  const auto picture = ChooseTerminalPicture(kitty, {150, 60, 1350, 1140}, true);
  std::string out;
  picture->Draw(ScreenOf(HeadlessFrame("12:00:00")), true, out);
  EXPECT_EQ(out.rfind("\x1b[2;4H\x1b_G", 0), 0u) << out.substr(0, 12);
  const std::string keys = out.substr(0, out.find(';', out.find("\x1b_G")));
  EXPECT_NE(keys.find(",X=8"), std::string::npos) << keys;
  EXPECT_NE(keys.find(",Y=16"), std::string::npos) << keys;
  EXPECT_NE(keys.find(",s=1280,v=1050"), std::string::npos) << keys;
}

struct HostileSizes {
  const char* name;
  TerminalSize size;
  TerminalAbilities abilities;
};

// Whatever sizes a terminal claims, the choice is made at once and the picture it makes stays
// within a real screen's size.
TEST(ChooseTerminalPictureTest, HoldsClaimedSizesToARealScreens) {
  TerminalAbilities sixel;
  sixel.answered = sixel.sixel = true;
  TerminalAbilities kitty;
  kitty.answered = kitty.kitty_graphics = true;
  auto with_sizes = [](TerminalAbilities a, int window, int cell, int sixel_max) {
    a.window_width_pixels = a.window_height_pixels = window;
    a.cell_width_pixels = a.cell_height_pixels = cell;
    a.sixel_max_width = a.sixel_max_height = sixel_max;
    return a;
  };
  for (const HostileSizes& c : {
           HostileSizes{
               "a window of 9999999 pixels", {200, 60, 0, 0}, with_sizes(sixel, 9999999, 0, 0)},
           HostileSizes{
               "cells of 40000 pixels", {200, 60, 0, 0}, with_sizes(sixel, 9999999, 40000, 0)},
           HostileSizes{"65535 columns and rows",
                        {65535, 65535, 65535, 65535},
                        with_sizes(kitty, 0, 9999, 0)},
           HostileSizes{"negative sizes", {-5, -5, -1, -1}, with_sizes(sixel, -100, -7, -3)},
       }) {
    SCOPED_TRACE(c.name);
    const auto picture = ChooseTerminalPicture(c.abilities, c.size, true);
    ASSERT_NE(picture, nullptr);
    std::string out;
    picture->Draw(ScreenOf(HeadlessFrame("12:00:00")), true, out);
    EXPECT_LT(out.size(), 64u << 20);
  }
}

struct MultiplexerCase {
  const char* term;
  const char* tmux;
  const char* sty;
  bool behind;
};

// tmux and GNU screen are told by their variables, or by the TERM they give, which ssh passes on.
TEST(AbilityQuestionsTest, NoKittyQueryThroughAMultiplexer) {
  const char* term = std::getenv("TERM");
  const std::string saved_term = term != nullptr ? term : "";
  for (const MultiplexerCase& c :
       {MultiplexerCase{"xterm-256color", nullptr, nullptr, false},
        MultiplexerCase{"xterm-kitty", nullptr, nullptr, false},
        MultiplexerCase{"tmux-256color", nullptr, nullptr, true},
        MultiplexerCase{"screen.xterm-256color", nullptr, nullptr, true},
        MultiplexerCase{"xterm", "/tmp/tmux-0/default,1,0", nullptr, true},
        MultiplexerCase{"xterm", nullptr, "1234.pts-0.host", true}}) {
    ::setenv("TERM", c.term, 1);
    for (const auto& [name, value] : {std::pair{"TMUX", c.tmux}, std::pair{"STY", c.sty}}) {
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    EXPECT_EQ(BehindMultiplexer(), c.behind) << c.term;
    const std::string questions = AbilityQuestions(BehindMultiplexer());
    EXPECT_EQ(questions.find("\x1b_G") == std::string::npos, c.behind) << c.term;
    EXPECT_EQ(questions.substr(questions.size() - 3), "\x1b[c");  // the attributes last
  }
  ::unsetenv("TMUX");
  ::unsetenv("STY");
  ::setenv("TERM", saved_term.c_str(), 1);
}

TEST(Nearest256Test, TakesTheStandardEntries) {
  EXPECT_EQ(Nearest256({0, 0, 0}), 16);
  EXPECT_EQ(Nearest256({255, 255, 255}), 231);
  EXPECT_EQ(Nearest256({0xAA, 0xAA, 0xAA}), 248);  // grey 168
  EXPECT_EQ(Nearest256({0xFF, 0x55, 0x55}), 16 + 36 * 5 + 6 * 1 + 1);
}

}  // namespace
}  // namespace narrowfont
