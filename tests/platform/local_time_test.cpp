// The clock as the program shows it, from a moment of the system clock through the zone data of
// the C library and the platform's time source to TimeOfDay and the clock cells on the screen.

#include <gtest/gtest.h>

#include <ctime>

#include "demo/demonstration.h"
#include "platform/clock.h"
#include "support/clock_reader.h"
#include "support/screen_fixture.h"
#include "support/zone_setting.h"

namespace narrowfont {
namespace {

// A moment given as its UTC date and time.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  return timegm(&utc);
}

class LocalTimeTest : public testing::ScreenTest {
 protected:
  // The platform reads the clock through LocalClockTime, as the window does with the system
  // clock's second.
  void ShowMoments(std::time_t first) {
    moment_ = first;
    SetTimeSource([this] { return LocalClockTime(moment_++); });
  }

  std::time_t moment_ = 0;
  testing::ZoneSetting zone_;
};

TEST_F(LocalTimeTest, RealZonesAcrossMidnightAndTheirDaylightSavingChanges) {
  struct MomentCase {
    const char* zone;
    std::time_t moment;
    const char* text;
  };
  const MomentCase cases[] = {
      // Winter (UTC+1) and summer (UTC+2) midnights.
      {"Europe/Berlin", Utc(2024, 1, 15, 22, 59, 59), "23:59:59"},
      {"Europe/Berlin", Utc(2024, 1, 15, 23, 0, 0), "00:00:00"},
      {"Europe/Berlin", Utc(2024, 7, 15, 21, 59, 59), "23:59:59"},
      {"Europe/Berlin", Utc(2024, 7, 15, 22, 0, 0), "00:00:00"},
      // Clocks go forward an hour at 02:00 and back at 03:00, which then repeats 02:00.
      {"Europe/Berlin", Utc(2024, 3, 31, 0, 59, 59), "01:59:59"},
      {"Europe/Berlin", Utc(2024, 3, 31, 1, 0, 0), "03:00:00"},
      {"Europe/Berlin", Utc(2024, 10, 27, 0, 59, 59), "02:59:59"},
      {"Europe/Berlin", Utc(2024, 10, 27, 1, 0, 0), "02:00:00"},
      // Offsets that are not whole hours, and the day that starts first on Earth.
      {"Asia/Kathmandu", Utc(2024, 6, 30, 18, 14, 59), "23:59:59"},
      {"Asia/Kathmandu", Utc(2024, 6, 30, 18, 15, 0), "00:00:00"},
      {"America/St_Johns", Utc(2024, 1, 16, 3, 29, 59), "23:59:59"},
      {"America/St_Johns", Utc(2024, 1, 16, 3, 30, 0), "00:00:00"},
      {"Pacific/Kiritimati", Utc(2024, 5, 1, 9, 59, 59), "23:59:59"},
      {"Pacific/Kiritimati", Utc(2024, 5, 1, 10, 0, 0), "00:00:00"},
      // Chile moves its clocks at midnight: that night 00:00:00 never shows.
      {"America/Santiago", Utc(2024, 9, 8, 3, 59, 59), "23:59:59"},
      {"America/Santiago", Utc(2024, 9, 8, 4, 0, 0), "01:00:00"},
  };
  for (const MomentCase& c : cases) {
    testing::ZoneSetting::Use(c.zone);
    ShowMoments(c.moment);
    EXPECT_EQ(TimeOfDay(), c.text) << c.zone << " at " << c.moment;
  }
}

TEST_F(LocalTimeTest, ALeapSecondStaysOnTheLastSecondOfTheMinute) {
  // In the zone data that counts leap seconds, 2016 ended with 23:59:60.
  testing::ZoneSetting::Use("right/UTC");
  ShowMoments(1483228825);
  EXPECT_EQ(TimeOfDay(), "23:59:59");
  EXPECT_EQ(TimeOfDay(), "23:59:59");  // the leap second itself
  EXPECT_EQ(TimeOfDay(), "00:00:00");
}

TEST_F(LocalTimeTest, TheRunningClockTurnsOverAtLocalMidnight) {
  testing::ZoneSetting::Use("Europe/Berlin");
  BuildDemonstrationScreen();
  ShowMoments(Utc(2024, 12, 31, 22, 59, 58));  // 23:59:58 on New Year's Eve in Berlin
  front_end_.QueueKey(TypedKey(U'k'), 3);
  RunClockLoop();

  // The fourth reading, after 23:59:58, :59 and 00:00.
  EXPECT_EQ(testing::ReadClockText(EgaScreen.pixels), "00:00:01");
  EXPECT_EQ(front_end_.frames_shown(), 4);  // the built screen shown with 23:59:58, then 3 changes
}

}  // namespace
}  // namespace narrowfont
