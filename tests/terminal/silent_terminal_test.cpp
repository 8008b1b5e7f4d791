// A terminal that answers no question at all, as some do and as a slow link seems to: the
// program must fall back to block characters within its timeout, and give the terminal back.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "terminal/pty_terminal.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program's whole answer time plus start-up; the questions' timeout is 0.4 s.
constexpr auto kFallbackLimit = 1500ms;
// A key ends it, but the terminal goes back to the shell only once the answers could have come:
// 5 s after the questions.
constexpr auto kGiveBackLimit = 12s;

// Without a display and with a terminal on standard output, the program runs in the terminal on
// its own; the quadrant blocks of the fitted picture come within the limit.
TEST(SilentTerminal, FallsBackToBlocksWithinTheTimeoutAndGivesTheTerminalBack) {
  PtyTerminal terminal(120, 40);
  ASSERT_TRUE(terminal.ok());
  const auto started = Clock::now();
  terminal.Start({});
  ASSERT_TRUE(terminal.ReadUntil("\x1b[2J", kFallbackLimit))
      << "no picture after the questions: " << terminal.output().size() << " bytes";
  ASSERT_TRUE(terminal.ReadUntil("\x1b[38;2;", 1s));
  EXPECT_LT(Clock::now() - started, kFallbackLimit);
  const std::string& output = terminal.output();
  EXPECT_NE(output.find("\x1b[?1049h"), std::string::npos) << "the alternate screen was not taken";
  // A key ends it, and the terminal is back as it was.
  ASSERT_TRUE(terminal.Type("k"));
  EXPECT_EQ(terminal.AwaitEnd(kGiveBackLimit), "exit status 0");
  EXPECT_GE(Clock::now() - started, std::chrono::seconds(5)) << "the answers were not awaited";
  const std::size_t give_back = output.rfind(kGiveBackEnd);
  ASSERT_NE(give_back, std::string::npos) << "the main screen was not given back";
  EXPECT_NE(output.find("\x1b[?25h", output.rfind("\x1b[?25l")), std::string::npos)
      << "the cursor was not shown again";
  EXPECT_NE(output.find("\x1b[0m", output.rfind("\x1b[38;2;")), std::string::npos)
      << "the colours were not reset";
  EXPECT_NE(output.find("\x1b[?2004l", output.rfind("\x1b[?2004h")), std::string::npos)
      << "pastes are still bracketed";
  EXPECT_LT(output.rfind("\x1b[?7h"), give_back);
  EXPECT_EQ(terminal.SettingsFault(), "");
}

}  // namespace
}  // namespace narrowfont::testing
