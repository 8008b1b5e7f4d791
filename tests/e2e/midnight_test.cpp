// The clock across midnight in a zone other than UTC, with the system's time faked for the
// program alone by libfaketime; its monotonic clock, which paces the window, is left alone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFaketimeLibrary = NARROWFONT_FAKETIME_LIBRARY;
// libfaketime reads this in the program's own zone, and lets the clock run on from it. Five
// seconds leave a loaded machine time to bring up the window before the day ends.
constexpr const char* kBeforeMidnight = "@2026-12-31 23:59:55";

struct Zone {
  const char* name;
  const char* tz;
};

// Named by what it stands for, in the test log.
void PrintTo(const Zone& value, std::ostream* out) { *out << value.name; }

class Midnight : public FaultInXServer, public ::testing::WithParamInterface<Zone> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::string(kFaketimeLibrary), "")
        << "libfaketime was not found when the build was set up; scripts/install-deps.sh test";
    FaultInXServer::SetUp();
  }

  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    launch.environment.insert(launch.environment.end(), {{"LD_PRELOAD", kFaketimeLibrary},
                                                         {"FAKETIME", kBeforeMidnight},
                                                         {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                                                         {"TZ", GetParam().tz}});
    return launch;
  }

  // The time a fresh picture of the window shows, checked against the headless frame.
  std::string PictureTime(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", number);
    std::string time_text;
    if (!PressKey("Print")) return "no key press";
    const std::string faults = ScreenshotFaults(name, time_text);
    return faults.empty() ? time_text : faults;
  }
};

// A picture a second until one shows the new day; every one before it shows the last seconds of
// the old day, in order.
TEST_P(Midnight, TheClockShowsTheLocalTimeAndPassesMidnight) {
  constexpr int kMostPictures = 15;
  std::string last_before;
  std::string first_after;
  for (int number = 1; number <= kMostPictures && first_after.empty(); ++number) {
    const std::string shown = PictureTime(number);
    if (shown.rfind("00:00:0", 0) == 0) {
      first_after = shown;
      break;
    }
    ASSERT_TRUE(shown.rfind("23:59:5", 0) == 0)
        << shown << " is not the last seconds before midnight in " << GetParam().tz;
    ASSERT_GE(shown, last_before);
    last_before = shown;
    std::this_thread::sleep_for(1s);
  }
  EXPECT_NE(last_before, "") << "the first picture was taken after midnight already";
  EXPECT_NE(first_after, "") << "no picture showed the new day; the last showed " << last_before;
  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), 0), "");
}

// A zone from the system's time zone database, and one written out as a rule, needing none.
INSTANTIATE_TEST_SUITE_P(Zones, Midnight,
                         ::testing::Values(Zone{"Berlin", "Europe/Berlin"},
                                           Zone{"QuarterHourRule", "NPT-5:45"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
