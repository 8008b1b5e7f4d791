// A terminal that answers no question at all, as some do and as a slow link seems to: the
// program must fall back to block characters within its timeout, and give the terminal back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "e2e/program_in_x_server.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program's whole answer time plus start-up; the questions' timeout is 0.4 s.
constexpr auto kFallbackLimit = 1500ms;

class SilentTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize size {};
    size.ws_col = 120;
    size.ws_row = 40;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  void StartProgram() {
    started_ = Clock::now();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      setenv("COLORTERM", "truecolor", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl(kProgram, kProgram, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what the program wrote until `wanted` shows up or `limit` passes; true if it did.
  bool ReadUntil(const std::string& wanted, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (output_.find(wanted) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      struct pollfd ready {
        master_, POLLIN, 0
      };
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  struct termios before_ {};
  Clock::time_point started_;
  std::string output_;
};

// Without a display and with a terminal on standard output, the program runs in the terminal on
// its own; the quadrant blocks of the fitted picture come within the limit.
TEST_F(SilentTerminal, FallsBackToBlocksWithinTheTimeoutAndGivesTheTerminalBack) {
  StartProgram();
  ASSERT_TRUE(ReadUntil("\x1b[2J", kFallbackLimit))
      << "no picture after the questions: " << output_.size() << " bytes";
  ASSERT_TRUE(ReadUntil("\x1b[38;2;", 1s));
  const auto waited = Clock::now() - started_;
  EXPECT_LT(waited, kFallbackLimit);
  EXPECT_NE(output_.find("\x1b[?1049h"), std::string::npos) << "the alternate screen was not taken";
  // A key ends it, and the terminal is back as it was.
  ASSERT_EQ(write(master_, "k", 1), 1);
  ASSERT_TRUE(ReadUntil("\x1b[?1049l", 3s)) << "the main screen was not given back";
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_EQ(DescribeWaitStatus(status), "exit status 0");
  const std::size_t give_back = output_.rfind("\x1b[?1049l");
  EXPECT_NE(output_.find("\x1b[?25h", output_.rfind("\x1b[?25l")), std::string::npos)
      << "the cursor was not shown again";
  EXPECT_NE(output_.find("\x1b[0m", output_.rfind("\x1b[38;2;")), std::string::npos)
      << "the colours were not reset";
  EXPECT_LT(output_.rfind("\x1b[?7h"), give_back);
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(std::memcmp(&before_, &after, sizeof after), 0) << "the terminal's settings changed";
}

}  // namespace
}  // namespace narrowfont::testing
