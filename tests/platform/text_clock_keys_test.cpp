/*
 * Checks the text screen, the clock text and key polling through the calls a program makes. The
 * first group runs on the screen fixture, which supplies the pixels, a settable time and queued
 * keys. The polling tests at the end install a front end of their own instead, which never sleeps
 * but records how long each read was allowed to wait. One of them then sleeps for real, to compare
 * that limit with the system clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/screen/text_font.h"
#include "support/screen_fixture.h"
#include "support/zone_setting.h"

namespace narrowfont {
namespace {

using ServicesTest = testing::ScreenTest;

// The noise and the moved cursor come first so that the black screen and the home position can
// only be the work of the mode change.
TEST_F(ServicesTest, GraphicsModeStartsBlackWithTheCursorHome) {
  FillWithNoise(2);
  SetTextCursor(9, 9);
  SetScreenMode(kGraphicsMode);
  EXPECT_EQ(CountColour(0), kScreenWidth * kScreenHeight);
  EXPECT_EQ(EgaScreen.cursor_row, 1);
  EXPECT_EQ(EgaScreen.cursor_column, 1);
  EXPECT_TRUE(front_end_.graphics_shown());
  SetScreenMode(kTextMode);
  EXPECT_FALSE(front_end_.graphics_shown());
}

// Row 2, column 3 starts at pixel x = (3 - 1) * 8 = 16, y = (2 - 1) * 14 = 14, and the next cell
// at x = 24. Over noise, the zeros prove that a glyph's background is painted as well as its ink.
TEST_F(ServicesTest, WriteTextFillsCellsFromTheCursorAndEndsTheLine) {
  FillWithNoise(6);
  SetTextCursor(2, 3);
  WriteText("A\xDB");
  for (int dy = 0; dy < kTextCellHeight; ++dy) {
    for (int dx = 0; dx < kTextCellWidth; ++dx) {
      const bool ink = (TextFont['A'][dy] >> (7 - dx)) & 1;
      ASSERT_EQ(Pixel(16 + dx, 14 + dy), ink ? 15 : 0);
      ASSERT_EQ(Pixel(24 + dx, 14 + dy), 15);  // the full block of the second cell
    }
  }
  EXPECT_EQ(EgaScreen.cursor_row, 3);
  EXPECT_EQ(EgaScreen.cursor_column, 1);
}

// The first block fills column 80, x 632 to 639; the second wraps to row 2, and the line end then
// moves on to row 3. Row 25 starts at y = 24 * 14 = 336. The final total of three cells shows that
// the writes at row 26 and at -32768 lit nothing.
TEST_F(ServicesTest, WriteTextWrapsAfterColumn80AndClipsBelowTheScreen) {
  SetTextCursor(1, 80);
  WriteText("\xDB\xDB");
  EXPECT_EQ(CountColour(15, 632, 0, 639, 13), 8 * 14);
  EXPECT_EQ(CountColour(15, 0, 14, 7, 27), 8 * 14);
  EXPECT_EQ(EgaScreen.cursor_row, 3);
  SetTextCursor(25, 1);
  WriteText("\xDB");  // the last row is cut to the screen's 350 lines
  EXPECT_EQ(CountColour(15, 0, 336, 7, 349), 8 * 14);
  SetTextCursor(26, 1);
  WriteText("\xDB\xDB");
  SetTextCursor(-32768, -32768);
  WriteText("\xDB");
  EXPECT_EQ(CountColour(15), 3 * 8 * 14);
}

TEST_F(ServicesTest, TimeOfDayIsTwoDigitsEachWithColons) {
  struct TimeCase {
    ClockTime time;
    const char* text;
  };
  const TimeCase cases[] = {
      {{0, 0, 0}, "00:00:00"},
      {{23, 59, 59}, "23:59:59"},
      {{9, 5, 7}, "09:05:07"},
      {{12, 30, 0}, "12:30:00"},
  };
  for (const TimeCase& c : cases) {
    SetTime(c.time);
    EXPECT_EQ(TimeOfDay(), c.text);
  }
}

// In these rules the sign counts westwards: XYZ-5 is five hours ahead of UTC, so its midnight
// comes at 86400 - 18000. ABC+3:30 is behind, and its case lies 61 seconds after midnight there.
TEST(LocalClockTime, FollowsTheTimeZoneAcrossMidnight) {
  const testing::ZoneSetting zone;
  struct ZoneCase {
    const char* zone;
    std::time_t moment;
    const char* text;
  };
  const ZoneCase cases[] = {
      {"UTC0", 86399, "23:59:59"},
      {"UTC0", 86400, "00:00:00"},
      {"XYZ-5", 86399 - 5 * 3600, "23:59:59"},
      {"XYZ-5", 86400 - 5 * 3600, "00:00:00"},
      {"ABC+3:30", 86400 + 3 * 3600 + 1800 + 61, "00:01:01"},
  };
  for (const ZoneCase& c : cases) {
    testing::ZoneSetting::UseRule(c.zone);
    EXPECT_EQ(FormatClockTime(LocalClockTime(c.moment)), c.text) << c.zone << " " << c.moment;
  }
}

TEST_F(ServicesTest, PollKeyHandsOutWaitingKeysOnceAndOtherwiseNothing) {
  front_end_.QueueKey(TypedKey(U'x'), 2);
  front_end_.QueueKey(KeyEvent{PcKey::kF1, {}, 0});
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "x");
  // The length is passed because the text starts with a NUL, which would otherwise end it at once.
  EXPECT_EQ(PollKey(), std::string("\0;", 2));
  EXPECT_EQ(PollKey(), "");
}

// Remembers how long each TakeKey was allowed to wait.
class WaitRecordingFrontEnd : public FrontEnd {
 public:
  void EnterGraphics() override {}
  void LeaveGraphics() override {}
  bool ShowFrame(const Screen&, Box) override { return true; }
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override {
    // Recorded before the keys are looked at, so a read that finds none counts too.
    waits.push_back(wake_by);
    if (keys.empty()) return std::nullopt;
    const KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }

  std::deque<KeyEvent> keys;
  std::vector<std::optional<WakeTime>> waits;
};

class PollKeyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallFrontEnd(&front_end_); }
  // The installed front end and the idle setting outlast a test. The pointer is withdrawn here,
  // before front_end_ is destroyed.
  void TearDown() override {
    SetIdleWhileWaiting(true);
    InstallFrontEnd(nullptr);
  }
  WaitRecordingFrontEnd front_end_;
};

TEST_F(PollKeyWaitTest, AnIdlePollMaySleepUntilTheClocksNextSecondAndNoLonger) {
  // Read ahead of the poll, so the last comparison holds even if a second turns over in between.
  const timespec before = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
  }();
  const auto steady_before = std::chrono::steady_clock::now();
  EXPECT_EQ(PollKey(), "");
  ASSERT_EQ(front_end_.waits.size(), 1u);
  ASSERT_TRUE(front_end_.waits[0].has_value());
  const WakeTime wake = *front_end_.waits[0];
  EXPECT_GT(wake, steady_before);
  EXPECT_LE(wake - steady_before, std::chrono::seconds(1));
  // Waking then finds the clock on a new second: the text can have changed.
  std::this_thread::sleep_until(wake);
  timespec after{};
  clock_gettime(CLOCK_REALTIME, &after);
  EXPECT_GT(after.tv_sec, before.tv_sec);
}

// Shift yields no text, so the same poll reads on to the q: two reads, and only the first may
// wait. With idling off, not even the first read of an empty queue may.
TEST_F(PollKeyWaitTest, ABusyPollAndTheReadsAfterAModifierDoNotWait) {
  front_end_.keys = {KeyEvent{PcKey::kShiftLeft, {}, 0}, TypedKey(U'q')};
  EXPECT_EQ(PollKey(), "q");
  ASSERT_EQ(front_end_.waits.size(), 2u);
  EXPECT_TRUE(front_end_.waits[0].has_value());
  EXPECT_FALSE(front_end_.waits[1].has_value()) << "one poll sleeps at most once";

  SetIdleWhileWaiting(false);
  front_end_.waits.clear();
  EXPECT_EQ(PollKey(), "");
  ASSERT_EQ(front_end_.waits.size(), 1u);
  EXPECT_FALSE(front_end_.waits[0].has_value());
}

}  // namespace
}  // namespace narrowfont
