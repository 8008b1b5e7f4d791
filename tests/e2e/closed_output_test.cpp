// FILE "-" with standard output closed at start: the number holds the /dev/null the program put
// there, so the file would go nowhere; that is refused in one line, not reported as success.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "support/scratch_folder.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

struct DashCase {
  const char* name;
  std::vector<std::string> arguments;
  // In "\x89PNG" the hex escape stops at P, which is no hex digit, so this is the byte 0x89
  // followed by three letters.
  const char* starts;  // what the written bytes begin with when stdout is open
};

// GoogleTest finds this by argument-dependent lookup and names a failing case with it.
void PrintTo(const DashCase& value, std::ostream* out) { *out << value.name; }

const DashCase kCases[] = {
    {"ExportBdf", {"--export", "bdf", "-"}, "STARTFONT"},
    {"ExportSpecimen", {"--export", "specimen", "-"}, "\x89PNG"},
    {"Render", {"--render", "x", "-"}, "\x89PNG"},
    {"RenderFile", {"--render-file", "text.txt", "-"}, "\x89PNG"},
    {"Screenshot", {"--screenshot", "-"}, "\x89PNG"},
};

class DashOutput : public ::testing::TestWithParam<DashCase> {
 protected:
  struct Ran {
    // Stays -1 if the program has not ended in time; WIFEXITED is false for that value, so a
    // timeout fails the tests' first assertion.
    int status = -1;
    std::string output;
    std::string errors;
  };
  Ran Run(bool close_output) {
    Launch launch;
    launch.arguments = {kProgram};
    launch.arguments.insert(launch.arguments.end(), GetParam().arguments.begin(),
                            GetParam().arguments.end());
    // With no display named in the environment, the outcome does not depend on the desktop the
    // tests are started from.
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"};
    launch.directory = scratch_;
    launch.output = scratch_ / "out";
    // Kept apart from the output, so the refusal can be read and the written bytes hold no
    // messages.
    launch.errors = scratch_ / "err";
    if (close_output) launch.closed = {STDOUT_FILENO};
    // Removed before the start, so that what is read back comes from this run.
    std::filesystem::remove(launch.output);
    std::filesystem::remove(launch.errors);
    ChildProcess program(launch);
    Ran ran;
    if (const auto status = program.WaitFor(10s)) ran.status = *status;
    ran.output = FileBytes(launch.output);
    ran.errors = FileBytes(launch.errors);
    return ran;
  }
  // RenderFile names text.txt without a folder; it is found because Run starts the program in
  // scratch_.
  void SetUp() override { std::ofstream(scratch_ / "text.txt") << "Hallo\n"; }

  // Must be declared before scratch_, which is initialised from it.
  const ScratchFolder folder_{"dash"};
  const std::filesystem::path scratch_ = folder_.path();
};

TEST_P(DashOutput, IsRefusedWhenStandardOutputWasClosed) {
  const Ran closed = Run(true);
  ASSERT_TRUE(WIFEXITED(closed.status)) << DescribeWaitStatus(closed.status);
  EXPECT_EQ(WEXITSTATUS(closed.status), 1) << closed.errors;
  const auto lines = Lines(closed.errors);
  ASSERT_EQ(lines.size(), 1U) << closed.errors;
  EXPECT_NE(lines[0].find("standard output"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("closed"), std::string::npos) << lines[0];
}

TEST_P(DashOutput, WritesToAnOpenStandardOutput) {
  // The same arguments as in the refused run, so only the closed descriptor can account for the
  // difference.
  const Ran open = Run(false);
  ASSERT_TRUE(WIFEXITED(open.status) && WEXITSTATUS(open.status) == 0)
      << DescribeWaitStatus(open.status) << open.errors;
  // rfind from position 0 can match only at the very beginning, which makes this a prefix test.
  EXPECT_EQ(open.output.rfind(GetParam().starts, 0), 0U);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Runs, DashOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
