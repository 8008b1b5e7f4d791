// Pictures in block characters: exact in half blocks, fitted to 4:3, and only changed cells resent.

#include "hosts/terminal/cell_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/headless_frame.h"
#include "hosts/terminal/terminal_front_end.h"
#include "platform/screen/screen.h"
#include "platform/utf8.h"
#include "support/ega_colours.h"

namespace narrowfont {
namespace {

using testing::FrameDifferences;
using testing::HeadlessFrame;
using testing::HeadlessScreen;
using testing::HeadlessSecond;

// The exact mode turns back into the frame: upper half blocks with the upper pixel as ink.
TEST(CellPictureTest, HalfBlocksHoldTwoPixelsEach) {
  const std::vector<std::uint8_t> frame = HeadlessFrame("01:02:03");
  const std::vector<Cell> cells =
      ScreenCells(HeadlessScreen("01:02:03"), {0, 0, kExactColumns, kExactRows});
  std::vector<std::uint8_t> back(frame.size());
  auto attribute = [](Rgb rgb) {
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

// What a terminal shows after a CellPicture's bytes, in its colours: the cells `area` holds, at
// their places in a terminal just large enough.
std::vector<ShownCell> Expected(const Screen& screen, const CellArea& area, CellColours colours) {
  const int columns = area.left + area.columns;
  std::vector<ShownCell> expected(static_cast<std::size_t>(columns * (area.top + area.rows)));
  const auto pen = [&](Rgb rgb) {
    return colours == CellColours::k256 ? Nearest256(rgb)
                                        : long{rgb.red} << 16 | rgb.green << 8 | rgb.blue;
  };
  const std::vector<Cell> cells = ScreenCells(screen, area);
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(row * area.columns + column)];
      expected[static_cast<std::size_t>((area.top + row) * columns + area.left + column)] = {
          cell.glyph, cell.glyph == U' ' ? -1 : pen(cell.ink), pen(cell.paper)};
    }
  }
  return expected;
}

// An update replayed onto the first picture shows what a whole draw of the second does: every
// cell under the changed box goes where it belongs, in its colours, and those are all the cells
// that show a change: a clock's second, single pixels in the corners (where a fitted cell's
// quarters meet the screen's edges), and a line down the whole screen.
TEST(CellPictureTest, AnUpdateOnTheFirstPictureShowsTheSecondWhole) {
  const Screen first = HeadlessScreen("12:34:59");
  struct Change {
    const char* name;
    Screen screen;
  };
  std::vector<Change> changes = {{"a second", HeadlessSecond("12:34:59", "12:35:00")}};
  for (const auto& [name, box] :
       {std::pair{"the top left pixel", Box{0, 0, 1, 1}},
        std::pair{"the bottom right pixel", Box{639, 349, 1, 1}},
        std::pair{"a column", Box{333, 0, 1, 350}}, std::pair{"a row", Box{0, 201, 640, 1}}}) {
    Change change{name, first};
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        change.screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x09;
      }
    }
    change.screen.changed = box;
    changes.push_back(change);
  }
  for (const CellArea area : {CellArea{0, 0, kExactColumns, kExactRows}, CellArea{6, 2, 107, 40},
                              CellArea{1, 0, 37, 13}}) {
    for (const CellColours colours : {CellColours::kTrueColour, CellColours::k256}) {
      for (const Change& change : changes) {
        const int columns = area.left + area.columns;
        const int rows = area.top + area.rows;
        CellPicture updated(area, colours);
        std::string sent;
        updated.Draw(first, {}, true, sent);
        updated.Draw(change.screen, change.screen.changed, false, sent);
        CellPicture whole(area, colours);
        std::string drawn;
        whole.Draw(change.screen, {}, true, drawn);
        const std::string what =
            std::to_string(area.columns) +
            (colours == CellColours::k256 ? " columns, 256, " : " columns, 24-bit, ") + change.name;
        // The whole draw puts each cell in its place...
        const std::vector<ShownCell> expected = Expected(change.screen, area, colours);
        EXPECT_TRUE(Replay(drawn, columns, rows) == expected) << what;
        // ...and the update leaves the first picture showing just that.
        EXPECT_TRUE(Replay(sent, columns, rows) == expected) << what;
      }
    }
  }
}

// After the first picture only the cells under the changed box go out: a second of the clock
// costs a few hundred bytes in either colour mode, exact or fitted; no change, nothing.
TEST(CellPictureTest, SendsOnlyTheCellsUnderTheChange) {
  const Screen second = HeadlessSecond("12:34:59", "12:35:00");
  for (const CellArea area : {CellArea{0, 0, kExactColumns, kExactRows}, CellArea{6, 0, 107, 40}}) {
    for (const CellColours colours : {CellColours::kTrueColour, CellColours::k256}) {
      CellPicture picture(area, colours);
      std::string first;
      picture.Draw(HeadlessScreen("12:34:59"), {}, true, first);
      std::string next;
      picture.Draw(second, second.changed, false, next);
      EXPECT_GT(next.size(), 0u);
      EXPECT_LT(next.size(), 1024u) << area.columns << " columns";
      EXPECT_GT(first.size(), 10 * next.size());
      std::string nothing;
      picture.Draw(second, {}, false, nothing);
      EXPECT_EQ(nothing, "");
      if (colours == CellColours::k256) {
        EXPECT_EQ(first.find(";2;"), std::string::npos);
      }
    }
  }
}

TEST(Nearest256Test, TakesTheStandardEntries) {
  EXPECT_EQ(Nearest256({0, 0, 0}), 16);
  EXPECT_EQ(Nearest256({255, 255, 255}), 231);
  EXPECT_EQ(Nearest256({0xAA, 0xAA, 0xAA}), 248);  // grey 168
  EXPECT_EQ(Nearest256({0xFF, 0x55, 0x55}), 16 + 36 * 5 + 6 * 1 + 1);
}

}  // namespace
}  // namespace narrowfont
