#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace narrowfont::testing {

// A fresh, empty folder for the running test, named after it: `kind` and the test's name.
std::filesystem::path TestScratch(const std::string& kind);

// A tmux server of the test's own (its own socket beside `scratch`, no configuration file) with
// one detached pane of the given size running `command` through the shell: a real terminal whose
// screen can be read back cell by cell. The server is killed when this goes.
class TmuxPane {
 public:
  TmuxPane(int columns, int rows, const std::string& command,
           const std::vector<std::pair<std::string, std::string>>& environment,
           const std::filesystem::path& scratch);
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  ~TmuxPane();

  bool started() const { return started_; }
  // tmux's output for these arguments; empty when it failed.
  std::string Tmux(const std::vector<std::string>& arguments);
  // The pane's cells with their colours (capture-pane -e -N).
  std::string Capture();
  // The cells once a whole picture is on them: two looks a moment apart see the same (a loaded
  // machine may still be drawing the first one). Empty when they never agree within `limit`.
  std::string SettledCapture(std::chrono::milliseconds limit);
  // A format of the pane's state, e.g. "#{cursor_flag}".
  std::string Format(const std::string& format);
  bool SendKeys(const std::vector<std::string>& keys);
  // Closes the pane: its terminal goes away under the program.
  bool KillPane();

 private:
  std::string socket_;  // a path: -L would put it in /tmp/tmux-UID, where it outlives the test
  std::filesystem::path scratch_;
  bool started_ = false;
};

}  // namespace narrowfont::testing
