// The window's options and what a screenshot tells, seen from outside in a real X server: the
// --scale size, the integer mode's exact blocks, and the saved file's name on stdout and in the
// title. (--fullscreen needs a window manager: window_manager_test.cpp.)

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/window_picture.h"
#include "support/ega_colours.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr ScreenBox kClockCells{489, 48, 40, 8};

// The program started with options of the test's choosing.
class WithOptions : public ProgramInXServer {
 protected:
  explicit WithOptions(std::vector<std::string> options) : options_(std::move(options)) {}
  Launch ProgramLaunch() override {
    Launch launch = ProgramInXServer::ProgramLaunch();
    launch.arguments.insert(launch.arguments.end(), options_.begin(), options_.end());
    return launch;
  }
  bool HasSize(int width, int height) {
    const auto placement = x_->Placement(*window_);
    return placement && placement->width == width && placement->height == height;
  }
  std::string PictureFaultsNow() {
    const auto placement = x_->Placement(*window_);
    const auto screen = x_->GrabScreen();
    if (!placement || !screen) return "cannot see the window";
    return PictureFaults(*screen, *placement, HeadlessFrame("00:00:00"), kClockCells);
  }

  std::vector<std::string> options_;
};

class ScaleOne : public WithOptions {
 protected:
  ScaleOne() : WithOptions({"--scale", "1"}) {}
};

TEST_F(ScaleOne, StartsAt640x480WhereTwiceThatWouldFit) {
  EXPECT_TRUE(Eventually([&] { return HasSize(640, 480); }, 5s));
  std::string faults;
  EXPECT_TRUE(Eventually([&] { return (faults = PictureFaultsNow()).empty(); }, 5s)) << faults;
}

// The integer mode's window is the frame's whole-factor picture nearest 4:3 that fits the
// screen, every screen pixel exactly its EGA pixel's colour, not one blended, and no bars.
struct IntegerStart {
  const char* screen;
  int across;  // screen pixels per EGA pixel
  int up;
};
void PrintTo(const IntegerStart& value, std::ostream* out) { *out << value.screen; }

class IntegerScale : public WithOptions, public ::testing::WithParamInterface<IntegerStart> {
 protected:
  IntegerScale() : WithOptions({"--integer-scale"}) { screen_ = GetParam().screen; }
};

TEST_P(IntegerScale, DrawsEveryPixelAsAnExactBlock) {
  const auto expected = HeadlessFrame("00:00:00");
  const int across = GetParam().across;
  const int up = GetParam().up;
  const auto faults_now = [&]() -> std::string {
    const auto window = x_->Placement(*window_);
    const auto screen = x_->GrabScreen();
    if (!window || !screen) return "cannot see the window";
    if (window->width != 640 * across || window->height != 350 * up) {
      return "the window is " + std::to_string(window->width) + "x" +
             std::to_string(window->height);
    }
    int wrong = 0;
    std::string first;
    for (int y = 0; y < window->height; ++y) {
      for (int x = 0; x < window->width; ++x) {
        const int ega_x = x / across;
        const int ega_y = y / up;
        const bool clock = ega_x >= kClockCells.x && ega_x < kClockCells.x + kClockCells.width &&
                           ega_y >= kClockCells.y && ega_y < kClockCells.y + kClockCells.height;
        if (clock) continue;
        const std::uint32_t want =
            kEgaColours[expected[static_cast<std::size_t>(ega_y * 640 + ega_x)]];
        const std::uint32_t seen = screen->At(window->x + x, window->y + y);
        if (seen != want && wrong++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06X, not %06X", x, y, seen,
                        want);
          first = text;
        }
      }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ; " + first;
  };
  std::string faults;
  EXPECT_TRUE(Eventually([&] { return (faults = faults_now()).empty(); }, 5s)) << faults;
}

// 1280x1024 has room for 2x2 only (1280x700); 1920x1080 for 2x3 (1280x1050), nearer 4:3.
INSTANTIATE_TEST_SUITE_P(Screens, IntegerScale,
                         ::testing::Values(IntegerStart{"1280x1024x24", 2, 2},
                                           IntegerStart{"1920x1080x24", 2, 3}),
                         [](const auto& info) {
                           return "Screen" + std::to_string(info.param.across * 640) + "x" +
                                  std::to_string(info.param.up * 350);
                         });

// PrintScreen's file is named on stdout, one line each, and in the title for a few seconds.
TEST_F(ProgramInXServer, EachScreenshotIsNamedOnStdoutAndInTheTitle) {
  ASSERT_TRUE(PressKey("Print"));
  EXPECT_EQ(AwaitScreenshot("narrowfont_0001.png").error, "");
  const std::string saved_title = "narrowfont - saved narrowfont_0001.png";
  EXPECT_TRUE(Eventually([&] { return x_->FindShownWindow(saved_title).has_value(); }, 2s))
      << "the title does not name the file";
  EXPECT_TRUE(Eventually([&] { return x_->FindShownWindow(kWindowTitle).has_value(); }, 6s))
      << "the title kept the file name";
  ASSERT_TRUE(PressKey("Print"));
  EXPECT_EQ(AwaitScreenshot("narrowfont_0002.png").error, "");
  const std::string output = FileBytes(scratch_ / "program.out");
  EXPECT_EQ(Lines(output),
            (std::vector<std::string>{"saved narrowfont_0001.png", "saved narrowfont_0002.png"}))
      << output;
}

}  // namespace
}  // namespace narrowfont::testing
