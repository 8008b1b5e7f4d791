#pragma once

// Before X11's headers, whose None would break GoogleTest's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_server/child_process.h"
#include "x_server/virtual_x_server.h"
#include "x_server/x_connection.h"

namespace narrowfont::testing {

// Displays for the terminals' X servers, apart from the other end-to-end groups'.
inline constexpr DisplayRange kTerminalDisplays{50, 59};

// A terminal emulator as a user starts it: its command line up to the program it runs, which
// follows `run_word` ("-e", or nothing for those that take it as it stands).
struct TerminalCommand {
  std::vector<std::string> arguments;
  std::vector<std::string> run_word;
  std::vector<std::pair<std::string, std::string>> environment;
};

// xterm as a VT340 with sixel graphics, 16 colour registers and room for the 640x350 screen at 1:1
// (120x32 cells of 6x13 pixels).
TerminalCommand SixelXterm();

// The picture a graphics terminal shows, read from the screen.
struct ShownPicture {
  std::string faults;  // "" when it is the headless frame at the time its clock shows
  std::string time;    // that time
  ScreenBox box;       // where it lies on the screen
};

// Looks for the EGA screen, scaled by `scale_x` x `scale_y`, inside `window`: found by its title
// (whatever the terminal draws around it), and read back pixel for pixel, each the nearest EGA
// colour (sixel registers round 0xAA to 0xAB). Every EGA pixel must be a whole, even block of
// screen pixels; the `margin` pixels around the picture within the window must be black, not the
// terminal's own background.
ShownPicture ReadShownPicture(const ScreenPicture& screen, const ScreenBox& window, int scale_x,
                              int scale_y, int margin);

// A terminal emulator in an X server of the test's own, running the program with --terminal from
// a script that notes the terminal's settings before and after and the program's status, in a
// scratch folder that is also the terminal's home, so that nothing of the user's settings changes
// it and nothing of it is left behind.
class TerminalInX {
 public:
  explicit TerminalInX(const std::string& name, const std::string& screen = "1280x1024x24");
  ~TerminalInX();
  TerminalInX(const TerminalInX&) = delete;
  TerminalInX& operator=(const TerminalInX&) = delete;

  bool ready() const { return x_ != nullptr && x_->open(); }
  const std::filesystem::path& scratch() const { return scratch_; }
  XConnection& x() { return *x_; }
  const std::string& display_name() const { return server_->display_name(); }

  // Starts the terminal with the program in it, `program_arguments` after --terminal, and waits
  // until its window is shown. `after_program`: shell commands run after it (the window closes
  // when they end).
  bool Start(const TerminalCommand& command, const std::vector<std::string>& program_arguments = {},
             const std::string& after_program = "");
  // The same with `program_line` in the program's place: a shell line that runs it (over ssh)
  // with its stderr in "errors" and its exit status in "status" of the scratch folder.
  bool StartLine(const TerminalCommand& command, const std::string& program_line,
                 const std::string& after_program);
  // Where the terminal's window lies now.
  std::optional<ScreenBox> WindowBox();
  // The picture `Eventually` reads as the headless frame, else the last faults.
  ShownPicture WaitForPicture(int scale_x, int scale_y, int margin,
                              const std::string& other_than_time = "");
  // Presses `key` (an xdotool key name) in the window, with the pointer over it, as xdotool
  // types into the window under the pointer: false when there is no window or xdotool failed.
  bool PressKey(const std::string& key);
  // Presses a key in the window and waits for the program to end: "" when it ended with status 0
  // and gave the terminal back with the settings it found, else what went wrong.
  std::string EndWithKey();
  // The screen within the window, as a PNG in NARROWFONT_TERMINAL_PICTURES (else the scratch
  // folder) under `file_name`: what the user sees, for the README and for a person checking.
  void SaveWindow(const std::string& file_name);
  // What the program and the terminal wrote on their error streams.
  std::string Messages() const;

 private:
  std::filesystem::path scratch_;
  std::unique_ptr<VirtualXServer> server_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> terminal_;
  std::optional<Window> window_;
};

}  // namespace narrowfont::testing
