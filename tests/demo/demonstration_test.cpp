#include "demo/demonstration.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/screen/text_font.h"
#include "render/glyph_renderers.h"
#include "support/clock_reader.h"
#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

// The finished screen, built once: a key is waiting, so the clock is drawn exactly once.
class DemonstrationTest : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetTime({12, 34, 56});
    front_end_.QueueKey(TypedKey(U'q'));
    RunDemonstration();
  }

  // The cell of `code` at pixel (left, top) shows exactly its glyph in these colours.
  static void ExpectGlyph(int code, int left, int top, int fore, int back) {
    const auto columns = GlyphColumns(static_cast<std::int16_t>(code));
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 8; ++k) {
        if (!OnScreen(left + i, top + k)) continue;
        const bool ink = (columns[i] >> (7 - k)) & 1;
        ASSERT_EQ(Pixel(left + i, top + k), ink ? fore : back)
            << "code " << code << " at " << left + i << "," << top + k;
      }
    }
  }

  // A text drawn at `start` with this pitch: byte k at x = (start + k) * pitch + 1.
  static void ExpectText(std::string_view text, int row_top, int start, int pitch, int fore,
                         int back) {
    for (std::size_t k = 1; k <= text.size(); ++k) {
      ExpectGlyph(static_cast<unsigned char>(text[k - 1]),
                  (start + static_cast<int>(k)) * pitch + 1, row_top, fore, back);
    }
  }
};

TEST_F(DemonstrationTest, RunsOnePassThenReturnsToText) {
  EXPECT_EQ(front_end_.polls(), 1);
  EXPECT_FALSE(front_end_.graphics_shown());
  EXPECT_EQ(EgaScreen.cursor_row, 2);  // after the title, nothing else used the text output
  EXPECT_EQ(EgaScreen.cursor_column, 1);
}

TEST_F(DemonstrationTest, TitleSitsInTheTextCellsOfRowOne) {
  const std::string_view title = "Alle ASCII-Zeichen von 32 bis 255:";
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto& glyph = TextFont[static_cast<unsigned char>(title[i])];
    for (int dy = 0; dy < 14; ++dy)
      for (int dx = 0; dx < 8; ++dx)
        ASSERT_EQ(Pixel(16 + 8 * static_cast<int>(i) + dx, dy),
                  (glyph[dy] >> (7 - dx)) & 1 ? 15 : 0);
  }
  EXPECT_EQ(CountColour(15, 0, 0, 639, 13), CountColour(15, 16, 0, 287, 13));
}

TEST_F(DemonstrationTest, ChartShowsEveryCodeOnceInYellow) {
  for (int r = 1; r <= 7; ++r) {
    for (int k = 1; k <= 32; ++k) ExpectGlyph(32 * r + k - 1, 12 * k + 1, 10 * (r + 1), 14, 0);
    // Two empty pixel rows under each chart row (left of the ornament).
    EXPECT_EQ(CountColour(0, 0, 10 * (r + 1) + 8, 470, 10 * (r + 1) + 9), 2 * 471);
  }
  EXPECT_EQ(CountColour(14), CountColour(14, 13, 20, 388, 87));
  EXPECT_EQ(CountColour(14, 389, 0, 639, 349), 0);
}

TEST_F(DemonstrationTest, SamplesSitAtTheirPitches) {
  ExpectText(
      "Gro\xE1"
      "er Zeichenabstand",
      128, 1, 8, 15, 0);
  ExpectText("Kleinerer Zeichenabstand", 144, 2, 5, 15, 0);
  ExpectText(" Kleinster Zeichenabstand", 160, 2, 4, 15, 0);
  ExpectText(" Negativ-Schrift ", 160, 35, 4, 0, 15);
  // Extents of the three sample rows and the band of the inverted sample.
  EXPECT_EQ(CountColour(15, 0, 128, 16, 135) + CountColour(15, 181, 128, 639, 135), 0);
  EXPECT_EQ(CountColour(15, 0, 144, 15, 151) + CountColour(15, 135, 144, 639, 151), 0);
  EXPECT_EQ(CountColour(0, 113, 160, 144, 167), 32 * 8);
  EXPECT_EQ(CountColour(15, 145, 160, 212, 167) + CountColour(0, 145, 160, 212, 167), 68 * 8);
  EXPECT_EQ(CountColour(15, 213, 160, 639, 167), 0);
}

TEST_F(DemonstrationTest, WidthLineRunsPastTheRightEdge) {
  for (int position = 3; position <= 159; ++position)
    ExpectGlyph('A', position * 4 + 1, 104, 15, 0);
  EXPECT_EQ(CountColour(15, 0, 104, 12, 111), 0);
}

TEST_F(DemonstrationTest, ClockShowsTheTimeWithABlankEachSideInsideTheBox) {
  ExpectText(" 12:34:56 ", 48, 121, 4, 12, 0);
  ExpectGlyph(0xB3, 485, 48, 0, 3);  // the bars at positions 121 and 132 stay
  ExpectGlyph(0xB3, 529, 48, 0, 3);
  ExpectText("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 40, 120, 4, 0, 3);
  ExpectText("\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 56, 120, 4, 0, 3);
}

TEST_F(DemonstrationTest, OrnamentIsACyanDiscWithAGreyCrescentLowerRight) {
  int grey = 0;
  for (int y = 25; y <= 80; ++y) {
    for (int x = 470; x <= 550; ++x) {
      if (Pixel(x, y) != 7) continue;
      ++grey;
      EXPECT_TRUE(x > 509 || y > 52) << x << "," << y;  // never on the upper left
    }
  }
  EXPECT_GT(grey, 20);
  EXPECT_EQ(CountColour(7), grey);
  // The cyan outline's extent: x 479 to 539, y 30 to 74.
  EXPECT_EQ(CountColour(3, 0, 0, 478, 349) + CountColour(3, 540, 0, 639, 349), 0);
  EXPECT_EQ(CountColour(3, 0, 0, 639, 29) + CountColour(3, 0, 75, 639, 349), 0);
  EXPECT_GT(CountColour(3, 479, 52, 479, 52), 0);
  EXPECT_GT(CountColour(3, 539, 52, 539, 52), 0);
  EXPECT_GT(CountColour(3, 509, 30, 509, 30), 0);
  EXPECT_GT(CountColour(3, 509, 74, 509, 74), 0);
  // Between the box and the outline the disc is solid cyan.
  EXPECT_EQ(CountColour(3, 495, 35, 525, 39), 31 * 5);
}

class ClockLoopTest : public testing::ScreenTest {};

TEST_F(ClockLoopTest, AnExtendedKeyEndsTheLoopAsAnOrdinaryOneDoes) {
  BuildDemonstrationScreen();
  front_end_.QueueKey(KeyEvent{PcKey::kArrowUp, {}, 0}, 3);
  RunClockLoop();
  EXPECT_EQ(front_end_.polls(), 4);
}

TEST_F(ClockLoopTest, TheClockFollowsASteppingTime) {
  BuildDemonstrationScreen();
  int readings = 0;
  SetTimeSource([&readings] {
    ++readings;
    return ClockTime{23, 59, 57 + readings};  // 23:59:58, 23:59:59, then a key
  });
  front_end_.QueueKey(TypedKey(U'k'), 1);
  RunClockLoop();
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(testing::ReadClockText(EgaScreen.pixels), "23:59:59");
  // Each pass with a new second changed the screen; an unchanged one would not.
  EXPECT_EQ(front_end_.frames_shown(), 2);
}

}  // namespace
}  // namespace narrowfont
