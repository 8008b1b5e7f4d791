// The signals that end a program from outside, sent while the clock runs, also while the
// display does not answer.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/fault_fixture.h"
#include "support/scratch_folder.h"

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

// Every signal that ends a program from outside, not only the three a desktop sends.
INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU),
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

// The display stops answering while the clock runs: a frozen session, a stalled ssh -X link. A
// display call may then block for ever, and the program must still end on a signal, at once on a
// second one, and not spin meanwhile.
constexpr auto kFrozenWatch = 2s;
// Well below a spinning loop, well above what a blocked program uses on a busy test machine.
constexpr auto kMostCpuWhileFrozen = 300ms;
// The grace period is about a second; the rest allows for a busy test machine.
constexpr auto kEndLimitWhileFrozen = 3s;

// The process has taken `signal_number`: it no longer waits in its pending sets.
bool SignalTaken(pid_t pid, int signal_number) {
  const std::string status = FileBytes("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ULL << (signal_number - 1);
  for (const char* set : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
    const std::size_t at = status.find(set);
    if (at == std::string::npos) return false;
    if ((std::stoull(status.substr(at + std::strlen(set), 16), nullptr, 16) & bit) != 0) {
      return false;
    }
  }
  return true;
}

// "" when the program used little CPU time over `kFrozenWatch`; else how much it used.
std::string SpinFaults(ChildProcess& program) {
  const auto before = program.CpuTime();
  std::this_thread::sleep_for(kFrozenWatch);
  const auto after = program.CpuTime();
  if (!before || !after) return "it ended meanwhile";
  if (*after - *before <= kMostCpuWhileFrozen) return "";
  return std::to_string((*after - *before).count()) + " ms of CPU time in " +
         std::to_string(std::chrono::milliseconds(kFrozenWatch).count()) + " ms";
}

class FrozenDisplay : public EndSignalFaults {
 protected:
  void Freeze() {
    AwaitTheClock();
    ASSERT_TRUE(server_->Freeze());
    EXPECT_EQ(SpinFaults(*program_), "");
  }

  void ExpectEndedWhileFrozen(int expected_status) {
    EXPECT_EQ(ExitFaults(program_->WaitFor(kEndLimitWhileFrozen), expected_status), "");
    ASSERT_TRUE(server_->Thaw());
    EXPECT_TRUE(Eventually([&] { return !x_->FindShownWindow(kWindowTitle); }, 2s))
        << "the window is still there";
    EXPECT_TRUE(CoreFiles(working_directory_).empty());
  }
};

class FrozenDisplaySignal : public FrozenDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(FrozenDisplaySignal, EndsTheProgramWithinAboutASecond) {
  Freeze();
  ASSERT_TRUE(program_->Signal(GetParam()));
  ExpectEndedWhileFrozen(kSignalStatusBase + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, FrozenDisplaySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The exit status tells which signal ended it: the second one, not the grace period.
TEST_F(FrozenDisplay, ASecondSignalEndsItAtOnce) {
  Freeze();
  ASSERT_TRUE(program_->Signal(SIGTERM));
  // Sent while the first still waited, the second would be taken first (the lower number).
  ASSERT_TRUE(Eventually([&] { return SignalTaken(program_->pid(), SIGTERM); }, 30s));
  ASSERT_TRUE(program_->Signal(SIGINT));
  ExpectEndedWhileFrozen(kSignalStatusBase + SIGINT);
}

// Frozen before the program starts: it blocks while it connects, before any window exists.
TEST(FrozenDisplayAtStart, ASignalStillEndsTheProgram) {
  const ScratchFolder folder("frozen");
  const std::filesystem::path& scratch = folder.path();
  {
    VirtualXServer server(scratch / "xvfb.log", kFaultDisplays);
    ASSERT_TRUE(server.ready()) << FileBytes(scratch / "xvfb.log");
    ASSERT_TRUE(server.Freeze());
    Launch launch;
    launch.arguments = {kProgram};
    launch.environment = {{"DISPLAY", server.display_name()}, {"SDL_VIDEODRIVER", "x11"}};
    launch.directory = scratch;
    launch.output = scratch / "program.out";
    launch.core_files = true;
    ChildProcess program(launch);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(SpinFaults(program), "");
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(ExitFaults(program.WaitFor(kEndLimitWhileFrozen), kSignalStatusBase + SIGTERM), "")
        << FileBytes(scratch / "program.out");
    EXPECT_TRUE(CoreFiles(scratch).empty());
  }
}

}  // namespace
}  // namespace narrowfont::testing
