#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/png_frame.h"
#include "x_server/child_process.h"
#include "x_server/virtual_x_server.h"
#include "x_server/x_connection.h"

namespace narrowfont::testing {

inline constexpr const char* kProgram = NARROWFONT_PROGRAM;
inline constexpr const char* kWindowTitle = "narrowfont";

// Polls until `condition` holds or `limit` has passed; true if it held.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool IsTimeOfDay(const std::string& text);
std::string FileBytes(const std::filesystem::path& path);
// The lines of a text, without their line ends; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

// Each test has its own X server and its own fresh working directory, and starts the program
// in them; everything is stopped and removed afterwards, whatever happened. The program's
// stdout and stderr go to files beside the working directory, not into it.
class ProgramInXServer : public ::testing::Test {
 protected:
  explicit ProgramInXServer(DisplayRange displays = kEndToEndDisplays) : displays_(displays) {}

  void SetUp() override;
  void TearDown() override;

  // Runs before the program starts, to put files in its way.
  virtual void PrepareWorkingDirectory() {}
  // How the program is started: in the working directory, on the test's display.
  virtual Launch ProgramLaunch();

  std::string EndOfProgram();
  // What the program has written to stderr so far.
  std::string ErrorText() const { return FileBytes(scratch_ / "program.err"); }
  bool Xdotool(const std::vector<std::string>& arguments);
  // A real key press through the X server's test extension, into the focused window.
  bool PressKey(const std::string& key);
  // The screenshot once the program has written it completely.
  PngFrame AwaitScreenshot(const std::string& name);
  // What is wrong with the screenshot `name`, "" if nothing: it must be the headless frame with
  // the time its own clock shows, which goes to `time_text`.
  std::string ScreenshotFaults(const std::string& name, std::string& time_text);

  DisplayRange displays_;
  std::string screen_ = VirtualXServer::kStandardScreen;  // a subclass may ask for another
  std::filesystem::path scratch_;
  std::filesystem::path working_directory_;
  std::unique_ptr<VirtualXServer> server_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> program_;
  std::optional<Window> window_;
};

}  // namespace narrowfont::testing
