/*
 * Checks the buffer that LoadFont fills against the record text it is filled from. The fixture
 * loads the font afresh before each of its tests, and the tests then read it back through
 * FontByte, by glyph, by single position and by record. The cursor test stands apart and needs no
 * loaded buffer, only FontTable.
 */
#include "font/load_font.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "font/font_buffer.h"
#include "font/font_table.h"

namespace narrowfont {
namespace {

class LoadFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FontBuffer.fill(0xEE);  // anything LoadFont leaves unwritten would show
    LoadFont();
  }
  // Positions count from 1 and the first belongs to no glyph, hence the 2: code 32 takes positions
  // 2 to 5, and code 255 takes 894 to 897.
  static std::array<int, 4> Glyph(int code) {
    std::array<int, 4> columns{};
    for (int i = 0; i < 4; ++i)
      columns[i] = FontByte(static_cast<std::int16_t>(4 * (code - 32) + 2 + i));
    return columns;
  }
};

TEST_F(LoadFontTest, GlyphsLandWhereTheLayoutSays) {
  struct GlyphCase {
    int code;
    std::array<int, 4> columns;
  };
  const GlyphCase cases[] = {
      {32, {0x00, 0x00, 0x00, 0x00}},  {33, {0x00, 0xFA, 0x00, 0x00}},
      {36, {0x24, 0xD6, 0x48, 0x00}},  // across records 0 and 1
      {65, {0x7E, 0x90, 0x7E, 0x00}},  {219, {0xFF, 0xFF, 0xFF, 0xFF}},
      {220, {0x0F, 0x0F, 0x0F, 0x0F}}, {223, {0xF0, 0xF0, 0xF0, 0xF0}},
      {255, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const GlyphCase& c : cases) EXPECT_EQ(Glyph(c.code), c.columns) << "code " << c.code;
  EXPECT_EQ(FontByte(134), 0x7E);  // "A" starts at position 134
  EXPECT_EQ(FontByte(750), 0xFF);  // and code 219 at 750
}

// 224 glyphs of 4 bytes fill positions 2 to 897 of 900, which leaves one byte before them and
// three after.
TEST_F(LoadFontTest, KeepsTheBytesThatBelongToNoGlyph) {
  EXPECT_EQ(FontByte(1), 0x41);
  EXPECT_EQ(FontByte(898), 0);
  EXPECT_EQ(FontByte(899), 0);
  EXPECT_EQ(FontByte(900), 0);
}

TEST_F(LoadFontTest, EveryValueMatchesItsRecordText) {
  ASSERT_EQ(FontTable.size(), 45U);
  for (std::size_t a = 0; a < FontTable.size(); ++a) {
    const FontRecord& record = FontTable[a];
    ASSERT_EQ(record.label, 1090 + static_cast<int>(a));
    ASSERT_EQ(record.text.size(), kFontRecordLength) << "record " << a;
    for (int b = 1; b <= 20; ++b) {
      // Each value is two hex digits and a separator: value 1 is at offset 0 with its space at 2,
      // value 20 at offset 57 with none after it.
      const std::string pair(record.text.substr(3 * b - 3, 2));
      const int expected = std::stoi(pair, nullptr, 16);
      EXPECT_EQ(FontByte(static_cast<std::int16_t>(20 * a + b)), expected)
          << "record " << a << " value " << b;
      if (b < 20) {
        EXPECT_EQ(record.text[3 * b - 1], ' ');
      }
    }
  }
}

TEST_F(LoadFontTest, LookupOutsideTheBufferIsAnIllegalFunctionCall) {
  for (const int position : {0, -1, 901, -32768, 32767}) {
    EXPECT_THROW(FontByte(static_cast<std::int16_t>(position)), IllegalFunctionCall) << position;
  }
}

TEST(FontRecordCursor, ReadsFromThePlacedLabelInOrder) {
  FontRecordCursor cursor;
  // Labels run from 1090, so 1133 is record 43, the last but one. Reading past the end, or from a
  // label that is not in the table, gives an empty record.
  cursor.PlaceOn(1133);
  EXPECT_EQ(cursor.TakeRecord(), FontTable[43].text);
  EXPECT_EQ(cursor.TakeRecord(), FontTable[44].text);
  EXPECT_TRUE(cursor.TakeRecord().empty());
  cursor.PlaceOn(999);
  EXPECT_TRUE(cursor.TakeRecord().empty());
}

}  // namespace
}  // namespace narrowfont
