// Started with some of stdin, stdout and stderr closed, as some launchers start programs: the
// display's connection must not take their numbers, so a line written to stderr (here: a
// screenshot that cannot be saved) never reaches the X server, and the program still ends on a
// key or a signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyEndStatus = 0;
constexpr int kSignalStatusBase = 128;

struct ClosedStreams {
  std::vector<int> closed;
  int end_signal;  // 0: ended by a key
};

std::string Name(const ClosedStreams& value) {
  std::string name = "Closed";
  for (const int descriptor : value.closed) {
    name += descriptor == STDIN_FILENO ? "In" : descriptor == STDOUT_FILENO ? "Out" : "Err";
  }
  return name + (value.end_signal == 0 ? "EndedByKey" : "EndedBySIGTERM");
}

void PrintTo(const ClosedStreams& value, std::ostream* out) { *out << Name(value); }

bool IsClosed(const ClosedStreams& value, int descriptor) {
  return std::find(value.closed.begin(), value.closed.end(), descriptor) != value.closed.end();
}

class StartedWithClosedStreams : public FaultInXServer,
                                 public ::testing::WithParamInterface<ClosedStreams> {
 protected:
  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    launch.closed = GetParam().closed;
    return launch;
  }
};

TEST_P(StartedWithClosedStreams, AFailedScreenshotLeavesTheDisplayAloneAndTheProgramEnds) {
  // The picture cannot be saved: the program writes its line to stderr, wherever that is.
  ASSERT_TRUE(std::filesystem::remove(working_directory_));
  ASSERT_TRUE(PressKey("Print"));
  if (!IsClosed(GetParam(), STDERR_FILENO)) {
    EXPECT_TRUE(Eventually([&] { return !ErrorText().empty(); }, 5s)) << "nothing on stderr";
  } else {
    // Nothing to wait for: give the line time to go wherever it goes.
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(program_->Running()) << "ended: " << EndOfProgram();

  int expected = kKeyEndStatus;
  if (GetParam().end_signal == 0) {
    ASSERT_TRUE(PressKey("space")) << "the X server no longer takes keys";
  } else {
    ASSERT_TRUE(program_->Signal(GetParam().end_signal));
    expected = kSignalStatusBase + GetParam().end_signal;
  }
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), expected), "");
  EXPECT_TRUE(CoreFiles(scratch_).empty());
  if (!IsClosed(GetParam(), STDERR_FILENO)) {
    const auto lines = Lines(ErrorText());
    ASSERT_EQ(lines.size(), 1U) << ErrorText();
    EXPECT_TRUE(lines[0].starts_with("narrowfont: screenshot not saved")) << lines[0];
  }
  if (!IsClosed(GetParam(), STDOUT_FILENO)) {
    EXPECT_EQ(FileBytes(scratch_ / "program.out"), "");
  }
  // The server is still sound: a client of ours still talks to it.
  EXPECT_TRUE(x_->GrabScreen()) << "the X server no longer answers";
}

std::vector<ClosedStreams> EveryCombination() {
  std::vector<ClosedStreams> cases;
  for (const int end_signal : {0, SIGTERM}) {
    for (int mask = 1; mask < 8; ++mask) {
      ClosedStreams value{{}, end_signal};
      for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if ((mask & (1 << descriptor)) != 0) value.closed.push_back(descriptor);
      }
      cases.push_back(value);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Combinations, StartedWithClosedStreams,
                         ::testing::ValuesIn(EveryCombination()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
}  // namespace narrowfont::testing
