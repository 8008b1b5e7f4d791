// The window's options and what a screenshot tells, seen from outside in a real X server: the
// --scale size, the integer mode's exact blocks, every pixel of the window while the clock ticks,
// and the saved file's name on stdout and in the title. (--fullscreen needs a window manager:
// window_manager_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/window_picture.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/surface_picture.h"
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

// The window's picture of the headless frame at `time_text`, as 0xRRGGBB: the frame scaled as
// the window scales it (the scaling itself is checked against its definition in the window's own
// tests).
std::vector<std::uint32_t> WindowPictureAt(const std::string& time_text, Size size,
                                           bool integer_scale) {
  Screen screen;
  const auto frame = HeadlessFrame(time_text);
  std::copy(frame.begin(), frame.end(), screen.pixels.begin());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
  PixelRows rows{pixels.data(), size.width * 4, {}, 0};
  std::copy(kEgaColours.begin(), kEgaColours.end(), rows.colours.begin());
  SurfacePicture(size, integer_scale).DrawAll(screen, rows);
  return pixels;
}

// The system clock as the program reads it: time() may lag a new second by a few milliseconds.
std::time_t FineTimeNow() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

std::string LocalTimeText(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// The window is redrawn in part while the clock runs, one strip a second: after each of several
// seconds every pixel of the window, the clock's too, is the picture of the frame at one of the
// times it can be showing, with nothing left over from the seconds before.
class ClockTicks : public WithOptions,
                   public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  ClockTicks() : WithOptions(GetParam()) {}
};

TEST_P(ClockTicks, EveryPixelOfTheWindowIsTheFrameOfASecondItCanShow) {
  const bool integer_scale =
      std::find(options_.begin(), options_.end(), "--integer-scale") != options_.end();
  std::map<std::string, std::vector<std::uint32_t>> pictures;
  std::string faults;
  // The second the window shows, "" with `faults` saying why when it shows none it can.
  const auto shown_second = [&]() -> std::string {
    const std::time_t before = FineTimeNow();
    const auto placement = x_->Placement(*window_);
    if (!placement) return faults = "the window is not there", "";
    const auto seen = x_->GrabWindow(*window_, {0, 0, placement->width, placement->height});
    const std::time_t after = FineTimeNow();
    if (!seen) return faults = "cannot see the window", "";
    const Size size{placement->width, placement->height};
    // The second before the grab began may still be shown: the window draws it just after.
    for (std::time_t moment = before - 1; moment <= after; ++moment) {
      const std::string time_text = LocalTimeText(moment);
      auto& picture = pictures[time_text + " " + std::to_string(size.width)];
      if (picture.empty()) picture = WindowPictureAt(time_text, size, integer_scale);
      std::size_t differing = 0;
      for (std::size_t i = 0; i < picture.size(); ++i) {
        if ((seen->pixels[i] & 0xFFFFFF) != picture[i]) ++differing;
      }
      if (differing == 0) return time_text;
      faults = std::to_string(differing) + " pixels differ from the picture at " + time_text;
    }
    return "";
  };
  ASSERT_TRUE(Eventually([&] { return !shown_second().empty(); }, 30s)) << faults;
  std::set<std::string> seconds_seen;
  // Four seconds take four, on a quiet machine; the deadline is for a clock that stopped.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until && seconds_seen.size() < 4) {
    const std::string second = shown_second();
    ASSERT_FALSE(second.empty()) << "after " << seconds_seen.size() << " seconds: " << faults;
    seconds_seen.insert(second);
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_GE(seconds_seen.size(), 4u) << "the clock did not tick in the window";
}

INSTANTIATE_TEST_SUITE_P(Scalings, ClockTicks,
                         ::testing::Values(std::vector<std::string>{"--scale", "1"},
                                           std::vector<std::string>{"--integer-scale"}),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Soft" : "Integer");
                         });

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
