// The program under Wayland compositors: one without an input seat (a headless or kiosk
// compositor), where SDL's Wayland driver would die in its start-up, and a real Wayland window.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>

#include "e2e/fault_fixture.h"
#include "e2e/headless_frame.h"
#include "e2e/weston_compositor.h"
#include "e2e/window_picture.h"
#include "support/clock_reader.h"
#include "support/scratch_folder.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kNoDisplayStatus = 1;
constexpr int kKeyEndStatus = 0;
constexpr int kSignalStatusBase = 128;
// The clock's ten cells, and the tip of a pointer in the bottom right corner, in EGA pixels.
constexpr ScreenBox kClockCells{489, 48, 40, 8};
constexpr ScreenBox kPointerTip{636, 346, 4, 4};

bool Offers(const WestonCompositor& weston, const std::string& global) {
  const auto& globals = weston.globals();
  return std::find(globals.begin(), globals.end(), global) != globals.end();
}

// A fresh directory for a test that runs without the X fixture.
class Scratch : public ::testing::Test {
 protected:
  Launch ProgramLaunch(const WestonCompositor& weston) const {
    Launch launch;
    launch.arguments = {kProgram};
    launch.unset = {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"};
    launch.environment = weston.ClientEnvironment();
    launch.directory = scratch_;
    launch.output = scratch_ / "program.out";
    launch.errors = scratch_ / "program.err";
    launch.core_files = true;
    return launch;
  }

  const ScratchFolder folder_{"wayland"};
  const std::filesystem::path scratch_ = folder_.path();
};

struct DriverChoice {
  const char* name;
  const char* video_driver;  // nullptr: SDL's own choice
};

void PrintTo(const DriverChoice& value, std::ostream* out) { *out << value.name; }

class SeatlessCompositor : public Scratch, public ::testing::WithParamInterface<DriverChoice> {};

TEST_P(SeatlessCompositor, AloneSaysSoInOneLineAndEndsWithStatus1) {
  WestonCompositor weston(scratch_ / "weston", WestonCompositor::Backend::kHeadless);
  ASSERT_TRUE(weston.ready()) << weston.Log();
  ASSERT_FALSE(Offers(weston, "wl_seat")) << "this compositor has a seat after all";
  Launch launch = ProgramLaunch(weston);
  if (GetParam().video_driver != nullptr) {
    launch.environment.emplace_back("SDL_VIDEODRIVER", GetParam().video_driver);
  }
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(ExitFaults(program.WaitFor(5s), kNoDisplayStatus), "");
  const std::string errors = FileBytes(scratch_ / "program.err");
  const auto lines = Lines(errors);
  ASSERT_EQ(lines.size(), 1U) << errors;
  EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
  EXPECT_NE(lines[0].find("no input seat"), std::string::npos) << lines[0];
  EXPECT_EQ(FileBytes(scratch_ / "program.out"), "");
  EXPECT_TRUE(CoreFiles(scratch_).empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SeatlessCompositor,
                         ::testing::Values(DriverChoice{"SdlsOwnChoice", nullptr},
                                           DriverChoice{"WaylandAskedForByName", "wayland"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same compositor with an X display beside it: the window goes there and takes keys.
class SeatlessCompositorBesideX : public FaultInXServer,
                                  public ::testing::WithParamInterface<DriverChoice> {
 protected:
  void PrepareWorkingDirectory() override {
    weston_ = std::make_unique<WestonCompositor>(scratch_ / "weston",
                                                 WestonCompositor::Backend::kHeadless);
    ASSERT_TRUE(weston_->ready()) << weston_->Log();
  }
  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    std::erase_if(launch.environment,
                  [](const auto& entry) { return entry.first == "SDL_VIDEODRIVER"; });
    if (GetParam().video_driver != nullptr) {
      launch.environment.emplace_back("SDL_VIDEODRIVER", GetParam().video_driver);
    } else {
      launch.unset.push_back("SDL_VIDEODRIVER");
    }
    for (const auto& entry : weston_->ClientEnvironment()) launch.environment.push_back(entry);
    return launch;
  }

  std::unique_ptr<WestonCompositor> weston_;
};

TEST_P(SeatlessCompositorBesideX, LeavesTheWindowToX11) {
  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SeatlessCompositorBesideX,
                         ::testing::Values(DriverChoice{"SdlsOwnChoice", nullptr},
                                           DriverChoice{"WaylandFirst", "wayland,x11"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A real Wayland window: weston's X11 backend inside the test's X server. Its pixels are read
// back with weston-screenshooter; keys cannot be sent into it from here (xdotool speaks X to
// weston's own window, not Wayland to ours), so the key tests stay on X11 and a signal ends it.
class WaylandWindow : public Scratch {};

TEST_F(WaylandWindow, ShowsTheScreenWithARunningClockAndEndsOnASignal) {
  VirtualXServer server(scratch_ / "xvfb.log", kFaultDisplays);
  ASSERT_TRUE(server.ready()) << FileBytes(scratch_ / "xvfb.log");
  WestonCompositor weston(scratch_ / "weston", WestonCompositor::Backend::kX11,
                          server.display_name());
  ASSERT_TRUE(weston.ready()) << weston.Log();
  ASSERT_TRUE(Offers(weston, "wl_seat")) << "weston's X11 backend has no seat";
  // Weston draws its pointer into what it shows, where the X pointer last moved in its window, at
  // first in a corner. Sent to the last pixel, only the pointer's tip stays in view, on black. A
  // move weston's window was not yet there to see is lost, so each look moves it there again
  // (from one pixel off, so that it is a move).
  const auto pointer_to_corner = [&] {
    Launch pointer;
    pointer.arguments = {"xdotool", "mousemove", "1022", "766", "mousemove", "1023", "767"};
    pointer.environment = {{"DISPLAY", server.display_name()}};
    return RunTool(pointer);
  };
  ASSERT_TRUE(pointer_to_corner());
  Launch launch = ProgramLaunch(weston);
  // Wayland or nothing: the X server here is weston's, not the window's.
  launch.environment.emplace_back("SDL_VIDEODRIVER", "wayland");
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());

  const auto expected = HeadlessFrame("00:00:00");
  std::string faults = "no screenshot";
  std::optional<std::string> clock;
  const auto look = [&] {
    pointer_to_corner();
    const auto output = weston.Screenshot();
    if (!output) return false;
    const ScreenBox window{0, 0, output->width, output->height};
    clock = ReadClockText(SampleEgaScreen(*output, PictureArea(window)));
    const ScreenBox ignored[] = {kClockCells, kPointerTip};
    faults = PictureFaults(*output, window, expected, ignored);
    return faults.empty();
  };
  EXPECT_TRUE(Eventually([&] { return look() || !program.Running(); }, 10s))
      << faults << "\nthe program's stderr:\n"
      << FileBytes(scratch_ / "program.err");
  ASSERT_TRUE(clock && IsTimeOfDay(*clock)) << "no clock in the picture";
  const std::string first_clock = *clock;
  EXPECT_TRUE(Eventually([&] { return look() && clock != first_clock; }, 3s))
      << "the clock stays at " << first_clock << "; " << faults;

  ASSERT_TRUE(program.Signal(SIGTERM));
  EXPECT_EQ(ExitFaults(program.WaitFor(5s), kSignalStatusBase + SIGTERM), "");
  EXPECT_TRUE(CoreFiles(scratch_).empty());
}

}  // namespace
}  // namespace narrowfont::testing
