// The X server going away under the program while the clock runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

// Killed outright, and shut down in order, which closes its connections first.
class ServerLoss : public FaultInXServer, public ::testing::WithParamInterface<int> {};

TEST_P(ServerLoss, EndsTheProgramWithAMessageAndNoCore) {
  ASSERT_TRUE(PressKey("Print"));
  std::string time_text;
  ASSERT_EQ(ScreenshotFaults("narrowfont_0001.png", time_text), "");
  // Our own connection would take the test down with the server.
  x_.reset();
  ASSERT_TRUE(server_->Kill(GetParam())) << "Xvfb did not end";

  const auto status = program_->WaitFor(5s);
  ASSERT_TRUE(status) << "still running 5 s after its X server went";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
      << DescribeWaitStatus(*status) << ": it must end, and not as if a key had ended it";
  // The program's own line, naming what went.
  const auto lines = Lines(ErrorText());
  ASSERT_FALSE(lines.empty()) << "no message on stderr";
  EXPECT_TRUE(lines.back().starts_with("narrowfont: lost the X display " + server_->display_name()))
      << ErrorText();
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerLoss, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace narrowfont::testing
