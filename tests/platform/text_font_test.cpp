/*
 * Checks the TextFont table, which is indexed by code and then by row, one byte for each row of
 * pixels. Blocks and blanks are compared whole, and other glyphs by properties: visible codes
 * differ, slashes lean the right way, letters share a baseline and box lines reach the cell edges.
 * The tests read pixels through Ink or rows through InkedRows and change no shared state, so they
 * can run in any order.
 */
#include "platform/screen/text_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace narrowfont {
namespace {

using Glyph = std::array<std::uint8_t, kTextCellHeight>;

// Bit 7 is the leftmost column, so 0xF0 inks columns 0 to 3. The column must stay within 0 to 7,
// as 8 would shift by a negative count.
bool Ink(int code, int row, int column) { return (TextFont[code][row] >> (7 - column)) & 1U; }

// Rows 0..13 that have any ink, top first.
std::vector<int> InkedRows(int code) {
  std::vector<int> rows;
  for (int row = 0; row < kTextCellHeight; ++row) {
    if (TextFont[code][row] != 0) rows.push_back(row);
  }
  return rows;
}

// Rows above first_lower_row take upper and the rest take lower: Rows(0x00, 0xFF, 7) leaves rows 0
// to 6 blank and fills rows 7 to 13, while a first_lower_row of 0 gives lower everywhere.
Glyph Rows(std::uint8_t upper, std::uint8_t lower, int first_lower_row) {
  Glyph glyph{};
  for (int row = 0; row < kTextCellHeight; ++row)
    glyph[row] = row < first_lower_row ? upper : lower;
  return glyph;
}

TEST(TextFontTest, BlocksAndBlanksAreExact) {
  struct BlockCase {
    int code;
    Glyph rows;
  };
  const BlockCase cases[] = {
      {0, Rows(0x00, 0x00, 0)},    // NUL
      {32, Rows(0x00, 0x00, 0)},   // space
      {255, Rows(0x00, 0x00, 0)},  // no-break space
      {219, Rows(0xFF, 0xFF, 0)},  // █
      {220, Rows(0x00, 0xFF, 7)},  // ▄
      {223, Rows(0xFF, 0x00, 7)},  // ▀
      {221, Rows(0xF0, 0xF0, 0)},  // ▌
      {222, Rows(0x0F, 0x0F, 0)},  // ▐
  };
  for (const BlockCase& c : cases) EXPECT_EQ(TextFont[c.code], c.rows) << "code " << c.code;
}

// Catches a glyph lost to an empty cell or a font's stand-in (the source fonts draw ▲ as ↑ and
// ═ as ─, for instance).
TEST(TextFontTest, EveryVisibleCodeHasItsOwnGlyph) {
  std::map<Glyph, int> first_code;
  // Codes 0, 32 and 255 stay out because they are blank: they would fail the ink check and count
  // as copies of one another.
  for (int code = 1; code <= 254; ++code) {
    if (code == 32) continue;
    EXPECT_FALSE(InkedRows(code).empty()) << "code " << code << " is blank";
    // emplace keeps an existing entry, so on a repeat it->second is still the earlier code with
    // the same bits and the message can name the pair.
    const auto [it, inserted] = first_code.emplace(TextFont[code], code);
    EXPECT_TRUE(inserted) << "code " << code << " looks like code " << it->second;
  }
}

TEST(TextFontTest, SlashesLeanTheRightWay) {
  const auto leftmost_ink = [](int code, int row) {
    for (int column = 0; column < kTextCellWidth; ++column) {
      if (Ink(code, row, column)) return column;
    }
    return kTextCellWidth;
  };
  const std::vector<int> slash = InkedRows('/');
  // With one inked row front() and back() would be the same row, and on an empty list they are
  // undefined, so the test ends here first.
  ASSERT_GE(slash.size(), 2U);
  // Columns count from the left, so a slash starts further right at its top than at its bottom.
  // Mirrored bits would fail this and the backslash check.
  EXPECT_GT(leftmost_ink('/', slash.front()), leftmost_ink('/', slash.back()));
  const std::vector<int> backslash = InkedRows('\\');
  ASSERT_GE(backslash.size(), 2U);
  EXPECT_LT(leftmost_ink('\\', backslash.front()), leftmost_ink('\\', backslash.back()));
}

// Glyphs taken from the 8x14 font and from the cropped 8x16 one stand on the same baseline.
TEST(TextFontTest, TextSharesOneBaseline) {
  struct BaselineCase {
    int code;
    int last_row;
  };
  // Rows count from 0 at the top. Glyphs without a descender end on row 11, while g and y go on
  // down to row 13, the last of the cell.
  const BaselineCase cases[] = {
      {'A', 11}, {'H', 11}, {'0', 11}, {'x', 11}, {20, 11},  // ¶
      {158, 11},                                             // ₧
      {239, 11},                                             // ∩
      {'g', 13}, {'y', 13},
  };
  for (const BaselineCase& c : cases) {
    const std::vector<int> rows = InkedRows(c.code);
    ASSERT_FALSE(rows.empty()) << "code " << c.code;
    EXPECT_EQ(rows.back(), c.last_row) << "code " << c.code;
  }
}

// Box-drawing characters meet their neighbours: each arm leaves the cell edge on the rows or
// columns of its line weight, and no other ink reaches that edge.
TEST(TextFontTest, BoxLinesMeetAtTheCellEdges) {
  enum Line { kNone, kSingle, kDouble };
  struct BoxCase {
    int code;
    Line up, down, left, right;
  };
  // Take 0xB5: its top and bottom edges must have ink at columns 3 and 4 only, its left edge at
  // rows 6 and 8 only, and its right edge none.
  const BoxCase cases[] = {
      {0xB3, kSingle, kSingle, kNone, kNone},     {0xB4, kSingle, kSingle, kSingle, kNone},
      {0xB5, kSingle, kSingle, kDouble, kNone},   {0xB6, kDouble, kDouble, kSingle, kNone},
      {0xB7, kNone, kDouble, kSingle, kNone},     {0xB8, kNone, kSingle, kDouble, kNone},
      {0xB9, kDouble, kDouble, kDouble, kNone},   {0xBA, kDouble, kDouble, kNone, kNone},
      {0xBB, kNone, kDouble, kDouble, kNone},     {0xBC, kDouble, kNone, kDouble, kNone},
      {0xBD, kDouble, kNone, kSingle, kNone},     {0xBE, kSingle, kNone, kDouble, kNone},
      {0xBF, kNone, kSingle, kSingle, kNone},     {0xC0, kSingle, kNone, kNone, kSingle},
      {0xC1, kSingle, kNone, kSingle, kSingle},   {0xC2, kNone, kSingle, kSingle, kSingle},
      {0xC3, kSingle, kSingle, kNone, kSingle},   {0xC4, kNone, kNone, kSingle, kSingle},
      {0xC5, kSingle, kSingle, kSingle, kSingle}, {0xC6, kSingle, kSingle, kNone, kDouble},
      {0xC7, kDouble, kDouble, kNone, kSingle},   {0xC8, kDouble, kNone, kNone, kDouble},
      {0xC9, kNone, kDouble, kNone, kDouble},     {0xCA, kDouble, kNone, kDouble, kDouble},
      {0xCB, kNone, kDouble, kDouble, kDouble},   {0xCC, kDouble, kDouble, kNone, kDouble},
      {0xCD, kNone, kNone, kDouble, kDouble},     {0xCE, kDouble, kDouble, kDouble, kDouble},
      {0xCF, kSingle, kNone, kDouble, kDouble},   {0xD0, kDouble, kNone, kSingle, kSingle},
      {0xD1, kNone, kSingle, kDouble, kDouble},   {0xD2, kNone, kDouble, kSingle, kSingle},
      {0xD3, kDouble, kNone, kNone, kSingle},     {0xD4, kSingle, kNone, kNone, kDouble},
      {0xD5, kNone, kSingle, kNone, kDouble},     {0xD6, kNone, kDouble, kNone, kSingle},
      {0xD7, kDouble, kDouble, kSingle, kSingle}, {0xD8, kSingle, kSingle, kDouble, kDouble},
      {0xD9, kSingle, kNone, kSingle, kNone},     {0xDA, kNone, kSingle, kNone, kSingle},
  };
  // Where a line crosses the cell edge: the columns of a vertical one, the rows of a horizontal
  // one.
  const std::map<Line, std::vector<int>> columns = {
      {kNone, {}}, {kSingle, {3, 4}}, {kDouble, {1, 2, 5, 6}}};
  const std::map<Line, std::vector<int>> rows = {{kNone, {}}, {kSingle, {7}}, {kDouble, {6, 8}}};
  const int bottom = kTextCellHeight - 1;
  const int right = kTextCellWidth - 1;
  for (const BoxCase& c : cases) {
    std::vector<int> top_edge, bottom_edge, left_edge, right_edge;
    // Scanning upwards from 0 fills each list in ascending order, like the expected ones, so
    // comparing whole lists catches missing and stray ink alike.
    for (int column = 0; column < kTextCellWidth; ++column) {
      if (Ink(c.code, 0, column)) top_edge.push_back(column);
      if (Ink(c.code, bottom, column)) bottom_edge.push_back(column);
    }
    for (int row = 0; row < kTextCellHeight; ++row) {
      if (Ink(c.code, row, 0)) left_edge.push_back(row);
      if (Ink(c.code, row, right)) right_edge.push_back(row);
    }
    EXPECT_EQ(top_edge, columns.at(c.up)) << "code " << c.code;
    EXPECT_EQ(bottom_edge, columns.at(c.down)) << "code " << c.code;
    EXPECT_EQ(left_edge, rows.at(c.left)) << "code " << c.code;
    EXPECT_EQ(right_edge, rows.at(c.right)) << "code " << c.code;
  }
}

}  // namespace
}  // namespace narrowfont
