// The signals that end a program from outside, sent while the clock runs.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kSignalStatusBase = 128;

class EndSignalFaults : public FaultInXServer {
 protected:
  // A picture of the running clock first, so that the signal comes while the clock loop polls.
  void AwaitTheClock() {
    ASSERT_TRUE(PressKey("Print"));
    std::string time_text;
    ASSERT_EQ(ScreenshotFaults("narrowfont_0001.png", time_text), "");
  }

  void ExpectEndedBy(int signal_number) {
    EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kSignalStatusBase + signal_number), "");
    EXPECT_TRUE(Eventually([&] { return !x_->FindShownWindow(kWindowTitle); }, 2s))
        << "the window is still there";
    EXPECT_TRUE(CoreFiles(working_directory_).empty());
  }
};

class EndSignal : public EndSignalFaults, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignal, ClosesTheWindowAndEndsWith128PlusTheSignal) {
  AwaitTheClock();
  ASSERT_TRUE(program_->Signal(GetParam()));
  ExpectEndedBy(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Started the way nohup or a script's background job starts it: what was ignored stays ignored.
class StartedWithSignalsIgnored : public EndSignalFaults {
 protected:
  Launch ProgramLaunch() override {
    Launch launch = EndSignalFaults::ProgramLaunch();
    launch.ignored_signals = {SIGINT, SIGHUP};
    return launch;
  }
};

TEST_F(StartedWithSignalsIgnored, IgnoresThemAndStillEndsOnTheOthers) {
  AwaitTheClock();
  for (const int signal_number : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    ASSERT_TRUE(program_->Signal(signal_number));
    EXPECT_FALSE(program_->WaitFor(1s)) << "ended: " << EndOfProgram();
  }
  std::string time_text;
  ASSERT_TRUE(PressKey("Print"));
  EXPECT_EQ(ScreenshotFaults("narrowfont_0002.png", time_text), "") << "the clock stopped";
  ASSERT_TRUE(program_->Signal(SIGTERM));
  ExpectEndedBy(SIGTERM);
}

}  // namespace
}  // namespace narrowfont::testing
