#include "terminal/tmux_pane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "e2e/program_in_x_server.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

std::atomic<int> panes_made{0};

}  // namespace

std::filesystem::path TestScratch(const std::string& kind) {
  // One flat folder: a parameterised test's name holds a slash, which would make a folder of the
  // name's first part that removing the test's folder leaves behind.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '.');
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("narrowfont-" + kind + "-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  return scratch;
}

TmuxPane::TmuxPane(int columns, int rows, const std::string& command,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::filesystem::path& scratch)
    // Beside the test's folder rather than in it: a socket's path holds at most 107 bytes, and a
    // folder named after a long parameterised test in the run's own TMPDIR comes near that.
    : socket_(std::filesystem::temp_directory_path() /
              ("narrowfont-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++panes_made))),
      scratch_(scratch) {
  std::vector<std::string> arguments = {"new-session",           "-d", "-x",
                                        std::to_string(columns), "-y", std::to_string(rows)};
  for (const auto& [name, value] : environment) {
    arguments.push_back("-e");
    arguments.push_back(name + "=" + value);
  }
  arguments.push_back(command);
  started_ = !Tmux(arguments).empty();
}

TmuxPane::~TmuxPane() {
  Tmux({"kill-server"});
  // The server leaves its socket behind when it is killed.
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

std::string TmuxPane::Tmux(const std::vector<std::string>& arguments) {
  const std::filesystem::path out = scratch_ / ("tmux-" + std::to_string(++panes_made) + ".out");
  Launch launch;
  launch.arguments = {"tmux", "-S", socket_, "-f", "/dev/null"};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.output = out;
  // The pane's programs see their own terminal, not the one the test runs in.
  launch.unset = {"TMUX", "TMUX_PANE"};
  const bool ok = RunTool(launch);
  std::string text = FileBytes(out);
  std::filesystem::remove(out);
  if (!ok) return {};
  return text.empty() ? std::string("\n") : text;
}

std::string TmuxPane::Capture() { return Tmux({"capture-pane", "-e", "-N", "-p"}); }

std::string TmuxPane::SettledCapture(std::chrono::milliseconds limit) {
  std::string settled;
  const bool agreed = Eventually(
      [&] {
        const std::string earlier = Capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        settled = Capture();
        return !settled.empty() && settled == earlier;
      },
      limit);
  return agreed ? settled : std::string();
}

std::string TmuxPane::Format(const std::string& format) {
  std::string text = Tmux({"display-message", "-p", format});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool TmuxPane::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return !Tmux(arguments).empty();
}

bool TmuxPane::KillPane() { return !Tmux({"kill-pane"}).empty(); }

}  // namespace narrowfont::testing
