// Sixel graphics in a real xterm, set up as a VT340 with 16 colour registers, in an X server of
// the test's own: the screen xterm shows must be the headless frame, pixel for pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

#include "e2e/child_process.h"
#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/virtual_x_server.h"
#include "e2e/x_connection.h"
#include "support/clock_reader.h"
#include "support/ega_colours.h"
#include "terminal/captured_cells.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr DisplayRange kTerminalDisplays{50, 59};
constexpr const char* kTitle = "narrowfont-sixel";
constexpr int kWidth = 640;
constexpr int kHeight = 350;

// The EGA colour nearest to a colour on the screen: sixel registers hold percentages, so 0xAA
// comes back as 0xAB.
std::uint8_t NearestEga(std::uint32_t rgb) {
  std::uint8_t best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < kEgaColours.size(); ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>(rgb >> shift & 0xFF) -
                     static_cast<long>(kEgaColours[i] >> shift & 0xFF);
      distance += d * d;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

class SixelInXterm : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ =
        std::filesystem::temp_directory_path() / ("narrowfont-sixel-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    server_ = std::make_unique<VirtualXServer>(scratch_ / "xvfb.log", kTerminalDisplays);
    ASSERT_TRUE(server_->ready()) << FileBytes(scratch_ / "xvfb.log");
    x_ = std::make_unique<XConnection>(server_->display_name());
    ASSERT_TRUE(x_->open());
  }
  void TearDown() override {
    xterm_.reset();
    x_.reset();
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(scratch_);
  }

  std::filesystem::path scratch_;
  std::unique_ptr<VirtualXServer> server_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> xterm_;
};

TEST_F(SixelInXterm, ShowsEveryPixelOfTheScreen) {
  const std::filesystem::path script = scratch_ / "run.sh";
  std::ofstream(script) << "cd '" << scratch_.native() << "' || exit 1\n"
                        << "stty -g > before\n'" << kProgram << "' --terminal 2> errors\n"
                        << "echo $? > status\nstty -g > after\n";
  Launch launch;
  // A VT340 with sixel graphics, 16 colour registers and room for the 640x350 screen; a window
  // of 120x32 cells of the 6x13 font.
  launch.arguments = {"xterm",
                      "-ti",
                      "vt340",
                      "-T",
                      kTitle,
                      "-geometry",
                      "120x32+0+0",
                      "-fn",
                      "6x13",
                      "-b",
                      "0",
                      "-xrm",
                      "XTerm*decTerminalID: vt340",
                      "-xrm",
                      "XTerm*numColorRegisters: 16",
                      "-xrm",
                      "XTerm*maxGraphicSize: 640x350",
                      "-e",
                      "sh",
                      script.native()};
  launch.environment = {{"DISPLAY", server_->display_name()}};
  launch.unset = {"COLORTERM"};
  launch.output = scratch_ / "xterm.log";
  xterm_ = std::make_unique<ChildProcess>(launch);
  ASSERT_TRUE(xterm_->started());
  std::optional<Window> window;
  ASSERT_TRUE(Eventually([&] { return (window = x_->FindShownWindow(kTitle)).has_value(); }, 10s))
      << FileBytes(scratch_ / "xterm.log");
  const auto box = x_->Placement(*window);
  ASSERT_TRUE(box.has_value());

  // Where the picture lies in the window: the corner of what is not black, against the same
  // corner in the headless frame (the title's and the chart's first pixels, whatever the time).
  const std::vector<std::uint8_t> reference = HeadlessFrame("00:00:00");
  int reference_left = kWidth, reference_top = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (reference[static_cast<std::size_t>(y * kWidth + x)] == 0) continue;
      reference_left = std::min(reference_left, x);
      reference_top = std::min(reference_top, y);
    }
  }
  std::string faults = "no picture";
  std::string shown_time;
  const auto picture_matches = [&] {
    const auto screen = x_->GrabScreen();
    if (!screen) return false;
    int left = box->width, top = box->height;
    for (int y = 0; y < box->height; ++y) {
      for (int x = 0; x < box->width; ++x) {
        if (NearestEga(screen->At(box->x + x, box->y + y)) == 0) continue;
        left = std::min(left, x);
        top = std::min(top, y);
      }
    }
    const int origin_x = box->x + left - reference_left;
    const int origin_y = box->y + top - reference_top;
    if (left == box->width || origin_x < box->x || origin_y < box->y ||
        origin_x + kWidth > box->x + box->width || origin_y + kHeight > box->y + box->height) {
      faults = "the picture does not lie wholly inside the window";
      return false;
    }
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        frame[static_cast<std::size_t>(y * kWidth + x)] =
            NearestEga(screen->At(origin_x + x, origin_y + y));
      }
    }
    const auto time_text = ReadClockText(frame);
    if (!time_text) {
      faults = "no clock where it belongs";
      return false;
    }
    faults = FrameDifferences(frame, HeadlessFrame(*time_text));
    shown_time = *time_text;
    return faults.empty();
  };
  Eventually(picture_matches, 10s);
  EXPECT_EQ(faults, "") << FileBytes(scratch_ / "errors");
  // A second later the clock has moved on through the small images of its changes, and the
  // picture is still exact.
  const std::string first_time = shown_time;
  std::this_thread::sleep_for(1200ms);
  Eventually([&] { return picture_matches() && shown_time != first_time; }, 3s);
  EXPECT_NE(shown_time, first_time) << "the clock did not move on";
  // What the user sees: xterm's window, for the README and for a person checking a failure.
  if (const auto screen = x_->GrabScreen()) {
    std::vector<std::uint32_t> window(static_cast<std::size_t>(box->width * box->height));
    for (int y = 0; y < box->height; ++y) {
      for (int x = 0; x < box->width; ++x) {
        window[static_cast<std::size_t>(y * box->width + x)] = screen->At(box->x + x, box->y + y);
      }
    }
    const char* folder = std::getenv("NARROWFONT_TERMINAL_PICTURES");
    WriteRgbPng(box->width, box->height, window,
                (folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : scratch_) /
                    "terminal-sixel-xterm.png");
  }
  EXPECT_EQ(faults, "") << FileBytes(scratch_ / "errors");

  Launch key;
  key.arguments = {"xdotool", "mousemove", std::to_string(box->x + 10), std::to_string(box->y + 10),
                   "key",     "q"};
  key.environment = {{"DISPLAY", server_->display_name()}};
  ASSERT_TRUE(RunTool(key));
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(scratch_ / "after"); }, 5s));
  EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n");
  EXPECT_EQ(FileBytes(scratch_ / "before"), FileBytes(scratch_ / "after"));
}

}  // namespace
}  // namespace narrowfont::testing
