// The program in GNU screen, which takes an APC string for its window's hard status line and
// keeps it after the program has gone: the kitty graphics question must not go through it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "terminal/shell_line.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

// A screen session of the test's own (its own socket folder, no configuration file) running the
// program from a script that notes its status and then keeps the window open.
class ProgramInScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ =
        std::filesystem::temp_directory_path() / ("narrowfont-screen-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_ / "sockets");
    ::chmod((scratch_ / "sockets").c_str(), 0700);
    std::ofstream(scratch_ / "screenrc") << "";
  }
  void TearDown() override {
    Screen({"-X", "quit"});
    session_.reset();
    if (!HasFailure()) std::filesystem::remove_all(scratch_);
  }

  // screen's output for these arguments to the session; empty when it failed.
  std::string Screen(const std::vector<std::string>& arguments) {
    Launch launch;
    launch.arguments = {"screen", "-S", kName};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {{"SCREENDIR", (scratch_ / "sockets").native()}};
    launch.output = scratch_ / "screen.out";
    if (!RunTool(launch)) return {};
    return FileBytes(scratch_ / "screen.out");
  }

  // The windows' hard status lines, which an APC string sets, each in brackets.
  std::string HardStatus() { return Screen({"-Q", "windows", "[%h]"}); }

  static constexpr const char* kName = "narrowfont-test";
  std::filesystem::path scratch_;
  std::unique_ptr<ChildProcess> session_;
};

TEST_F(ProgramInScreen, LeavesTheHardStatusAlone) {
  const std::filesystem::path script = scratch_ / "run.sh";
  std::ofstream(script) << "cd '" << scratch_.native() << "' || exit 1\n"
                        << "'" << kProgram << "' --terminal 2> errors\n"
                        << "echo $? > status.new && mv status.new status\n"
                        << "exec sleep 600\n";
  Launch launch;
  launch.arguments = {
      "screen", "-D",           "-m", "-S", kName, "-c", (scratch_ / "screenrc").native(),
      "sh",     script.native()};
  launch.environment = {{"SCREENDIR", (scratch_ / "sockets").native()}, {"TERM", "xterm"}};
  launch.unset = {"STY", "TMUX", "COLORTERM"};
  launch.output = scratch_ / "session.log";
  session_ = std::make_unique<ChildProcess>(launch);
  ASSERT_TRUE(session_->started());
  // Drawn: block characters, whatever their encoding, are in the window's copy.
  ASSERT_TRUE(Eventually(
      [&] {
        Screen({"-p", "0", "-X", "hardcopy", (scratch_ / "copy").native()});
        const std::string copy = FileBytes(scratch_ / "copy");
        return std::any_of(copy.begin(), copy.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      },
      10s))
      << FileBytes(scratch_ / "errors");
  EXPECT_EQ(HardStatus().find("Gi="), std::string::npos) << HardStatus();
  ASSERT_NE(Screen({"-p", "0", "-X", "stuff", "q"}), "");
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(scratch_ / "status"); }, 5s));
  EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n") << FileBytes(scratch_ / "errors");
  EXPECT_EQ(HardStatus().find("Gi="), std::string::npos) << HardStatus();
}

// GNU screen keeps no alternate screen unless told to (altscreen off): after the key the window
// must show none of the picture, and the shell's next line must start at column 1 on a clean line.
TEST_F(ProgramInScreen, LeavesACleanLineWithoutAnAlternateScreen) {
  std::ofstream(scratch_ / "screenrc") << "altscreen off\n";
  const std::filesystem::path script = scratch_ / "run.sh";
  std::ofstream(script) << "cd '" << scratch_.native() << "' || exit 1\n"
                        << "printf 'before\\n'\n"
                        << "'" << kProgram << "' --terminal 2> errors\n"
                        << "echo $? > status.new && mv status.new status\n"
                        << "printf 'prompt>'\n"
                        << "exec sleep 600\n";
  Launch launch;
  launch.arguments = {
      "screen", "-D",           "-m", "-S", kName, "-c", (scratch_ / "screenrc").native(),
      "sh",     script.native()};
  launch.environment = {
      {"SCREENDIR", (scratch_ / "sockets").native()}, {"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
  launch.unset = {"STY", "TMUX", "COLORTERM"};
  launch.output = scratch_ / "session.log";
  session_ = std::make_unique<ChildProcess>(launch);
  ASSERT_TRUE(session_->started());
  const auto copy = [&] {
    Screen({"-p", "0", "-X", "hardcopy", (scratch_ / "copy").native()});
    return FileBytes(scratch_ / "copy");
  };
  ASSERT_TRUE(Eventually(
      [&] {
        const std::string text = copy();
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      },
      10s))
      << FileBytes(scratch_ / "errors");
  // stuff says nothing when it works.
  Screen({"-p", "0", "-X", "stuff", "q"});
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(scratch_ / "status"); }, 10s));
  EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n") << FileBytes(scratch_ / "errors");
  std::string faults = "no shell line";
  Eventually(
      [&] {
        faults = ShellLineFaults(copy(), "prompt>");
        return faults.empty();
      },
      5s);
  EXPECT_EQ(faults, "");
}

}  // namespace
}  // namespace narrowfont::testing
