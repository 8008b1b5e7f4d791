// The Wayland window of its own, in weston: its X11 backend gives it a seat whose keyboard is
// weston's window in the test's X server, so xdotool's presses reach the program through
// weston. The program is started as a user's desktop starts it: no option, DISPLAY unset and no
// SDL_VIDEODRIVER, only WAYLAND_DISPLAY.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/fault_fixture.h"
#include "e2e/headless_frame.h"
#include "e2e/weston_compositor.h"
#include "e2e/window_picture.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/surface_picture.h"
#include "support/clock_reader.h"
#include "support/scratch_folder.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyEndStatus = 0;
constexpr int kNoDisplayStatus = 1;
constexpr int kSignalStatusBase = 128;
// Weston draws its pointer into what it shows, where the X pointer is; sent to the last pixel,
// only the tip stays in view, within this many device pixels of the corner.
constexpr int kPointerCorner = 4;
// How long weston, the program and the first frame may take on a loaded machine.
constexpr auto kShowLimit = 30s;

// The picture the window must show at `size` device pixels, drawn by the window's own picture
// code from the headless frame at `time_text`, 0xRRGGBB per pixel.
ScreenPicture ExpectedPicture(Size size, bool integer_scale, const std::string& time_text) {
  const Screen screen = HeadlessScreen(time_text);
  ScreenPicture picture{size.width, size.height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) *
                                                   static_cast<std::size_t>(size.height))};
  PixelRows rows{picture.pixels.data(), size.width * 4, kEgaArgb, kEgaArgb[0]};
  SurfacePicture(size, integer_scale).DrawAll(screen, rows);
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFFU;
  return picture;
}

class WaylandWindowInWeston : public ::testing::Test {
 protected:
  // Weston's output fills the X screen.
  void Start(WestonOutput output, std::vector<std::string> options = {}) {
    StartCompositor(output);
    if (HasFatalFailure()) return;
    StartProgram(std::move(options));
  }
  void StartCompositor(WestonOutput output) {
    output_ = output;
    const std::string screen =
        std::to_string(output.width) + "x" + std::to_string(output.height) + "x24";
    server_ = std::make_unique<VirtualXServer>(scratch_ / "xvfb.log", kFaultDisplays, screen);
    ASSERT_TRUE(server_->ready()) << FileBytes(scratch_ / "xvfb.log");
    weston_ = std::make_unique<WestonCompositor>(
        scratch_ / "weston", WestonCompositor::Backend::kX11, server_->display_name(), output);
    ASSERT_TRUE(weston_->ready()) << weston_->Log();
    ASSERT_TRUE(Xdotool(
        {"mousemove", std::to_string(output.width - 1), std::to_string(output.height - 1)}));
  }
  // With `x_display_too`, DISPLAY names the X server weston runs in, as on a Wayland desktop
  // with XWayland.
  void StartProgram(std::vector<std::string> options = {}, bool x_display_too = false) {
    std::filesystem::create_directories(working_directory_);
    Launch launch;
    launch.arguments = {kProgram};
    for (auto& option : options) launch.arguments.push_back(std::move(option));
    launch.unset = {"SDL_VIDEODRIVER", "WAYLAND_SOCKET"};
    if (!x_display_too) launch.unset.push_back("DISPLAY");
    launch.environment = weston_->ClientEnvironment();
    if (x_display_too) launch.environment.emplace_back("DISPLAY", server_->display_name());
    launch.directory = working_directory_;
    launch.output = scratch_ / "program.out";
    launch.errors = scratch_ / "program.err";
    launch.core_files = true;
    program_ = std::make_unique<ChildProcess>(launch);
    ASSERT_TRUE(program_->started());
  }

  bool Xdotool(std::vector<std::string> arguments) {
    Launch launch;
    launch.arguments = {"xdotool"};
    for (auto& argument : arguments) launch.arguments.push_back(std::move(argument));
    launch.environment = {{"DISPLAY", server_->display_name()}};
    return RunTool(launch);
  }

  // What is wrong with the window's picture, "" if nothing: every device pixel of the output
  // must be the one the window's picture code draws from the headless frame at the time the
  // window's clock shows, save the pointer's tip. The clock read goes to `clock`.
  std::string PictureFaults(bool integer_scale, std::optional<std::string>* clock = nullptr) {
    const auto shot = weston_->Screenshot();
    if (!shot) return "no screenshot";
    const Size size{shot->width, shot->height};
    const Box box = integer_scale ? IntegerPictureBox(size) : PictureBox(size);
    const auto seen =
        ReadClockText(SampleEgaScreen(*shot, ScreenBox{box.x, box.y, box.width, box.height}));
    if (clock) *clock = seen;
    if (!seen || !IsTimeOfDay(*seen)) return "no clock in the picture";
    const ScreenPicture expected = ExpectedPicture(size, integer_scale, *seen);
    long differing = 0;
    std::string first;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        if (x >= size.width - kPointerCorner && y >= size.height - kPointerCorner) continue;
        if ((shot->At(x, y) & 0xFFFFFFU) == expected.At(x, y)) continue;
        if (differing++ == 0) {
          char line[96];
          std::snprintf(line, sizeof line, " first at %d,%d: %06X instead of %06X", x, y,
                        shot->At(x, y) & 0xFFFFFFU, expected.At(x, y));
          first = line;
        }
      }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " device pixels differ," + first;
  }

  std::string ProgramErrors() const { return FileBytes(scratch_ / "program.err"); }

  const ScratchFolder folder_{"wayland-window"};
  const std::filesystem::path scratch_ = folder_.path();
  const std::filesystem::path working_directory_ = scratch_ / "work";
  WestonOutput output_;
  std::unique_ptr<VirtualXServer> server_;
  std::unique_ptr<WestonCompositor> weston_;
  std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandWindowInWeston, ShowsTheExactPictureTicksTakesItsKeysAndEndsOnAKey) {
  Start({});
  std::string faults;
  std::optional<std::string> clock;
  ASSERT_TRUE(Eventually(
      [&] { return (faults = PictureFaults(false, &clock)).empty() || !program_->Running(); },
      kShowLimit))
      << faults;
  ASSERT_TRUE(program_->Running()) << ProgramErrors();
  EXPECT_EQ(faults, "") << ProgramErrors();
  const std::string first_clock = clock.value_or("");
  EXPECT_TRUE(
      Eventually([&] { return PictureFaults(false, &clock).empty() && clock != first_clock; }, 10s))
      << "the clock stays at " << first_clock;

  // The window's own keys: neither ends it, nor do modifiers alone.
  // PrintScreen and Shift+PrintScreen each save the exact frame of the moment, and say so.
  const char* keys[] = {"Print", "Shift+Print"};
  std::string said;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(keys[i]);
    ASSERT_TRUE(Xdotool({"key", keys[i]}));
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", i + 1);
    PngFrame saved;
    const auto path = working_directory_ / name;
    Eventually(
        [&] { return std::filesystem::exists(path) && (saved = ReadPngFrame(path)).error.empty(); },
        5s);
    ASSERT_EQ(saved.error, "");
    const auto saved_clock = ReadClockText(saved.pixels);
    ASSERT_TRUE(saved_clock && IsTimeOfDay(*saved_clock));
    EXPECT_EQ(FrameDifferences(saved.pixels, HeadlessFrame(*saved_clock)), "");
    said += std::string("saved ") + name + "\n";
    EXPECT_TRUE(Eventually([&] { return FileBytes(scratch_ / "program.out") == said; }, 5s))
        << FileBytes(scratch_ / "program.out");
  }
  ASSERT_TRUE(Xdotool({"key", "alt+Return"}));
  ASSERT_TRUE(Xdotool({"key", "shift", "ctrl", "alt"}));
  EXPECT_TRUE(Eventually([&] { return PictureFaults(false).empty(); }, 10s))
      << PictureFaults(false);
  EXPECT_TRUE(program_->Running()) << "a key of the window's own, or a modifier, ended it";

  ASSERT_TRUE(Xdotool({"key", "space"}));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "") << ProgramErrors();
  EXPECT_EQ(ProgramErrors(), "");
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

TEST_F(WaylandWindowInWeston, EndsOnSigtermWithItsStatus) {
  Start({});
  ASSERT_TRUE(
      Eventually([&] { return PictureFaults(false).empty() || !program_->Running(); }, kShowLimit));
  ASSERT_TRUE(program_->Running()) << ProgramErrors();
  ASSERT_TRUE(program_->Signal(SIGTERM));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kSignalStatusBase + SIGTERM), "") << ProgramErrors();
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

// The key that started the program, still held when the window appears, went to someone else:
// it is no press here, however long it is held, and the next press is.
TEST_F(WaylandWindowInWeston, AKeyHeldWhenTheWindowAppearsIsNoPress) {
  StartCompositor({});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Xdotool({"keydown", "Return"}));
  StartProgram();
  std::string faults;
  EXPECT_TRUE(Eventually(
      [&] { return (faults = PictureFaults(false)).empty() || !program_->Running(); }, kShowLimit))
      << faults;
  // Past the compositor's repeat delay (600 ms in weston): a repeat would be a press.
  EXPECT_FALSE(program_->WaitFor(1500ms)) << "the held key ended it; " << ProgramErrors();
  ASSERT_TRUE(Xdotool({"keyup", "Return"}));
  EXPECT_FALSE(program_->WaitFor(500ms)) << "letting the held key go ended it";
  ASSERT_TRUE(Xdotool({"key", "space"}));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "") << ProgramErrors();
}

// Where the desktop offers both, the window goes to Wayland unless --display-server x11 asks for
// X11: then it is SDL's window in the X server, and weston shows nothing of it.
TEST_F(WaylandWindowInWeston, ChoosesWaylandBesideX11AndTheOptionChoosesX11) {
  StartCompositor({});
  ASSERT_FALSE(HasFatalFailure());
  StartProgram({}, /*x_display_too=*/true);
  std::string faults;
  EXPECT_TRUE(Eventually(
      [&] { return (faults = PictureFaults(false)).empty() || !program_->Running(); }, kShowLimit))
      << faults;
  EXPECT_EQ(faults, "") << ProgramErrors();
  XConnection x(server_->display_name());
  ASSERT_TRUE(x.open());
  EXPECT_FALSE(x.FindShownWindow(kWindowTitle)) << "an X window beside the Wayland one";
  ASSERT_TRUE(program_->Signal(SIGTERM));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kSignalStatusBase + SIGTERM), "");

  StartProgram({"--display-server", "x11"}, /*x_display_too=*/true);
  std::optional<Window> window;
  EXPECT_TRUE(
      Eventually([&] { return (window = x.FindShownWindow(kWindowTitle)) || !program_->Running(); },
                 kShowLimit))
      << ProgramErrors();
  EXPECT_TRUE(window) << "no X window with --display-server x11";
  ASSERT_TRUE(program_->Signal(SIGTERM));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kSignalStatusBase + SIGTERM), "") << ProgramErrors();
}

// At output scale 2 the picture is drawn in device pixels: with --integer-scale every EGA pixel
// is a block of whole device pixels, here 2x3, where a window drawn at 1x and stretched by the
// compositor would have blocks of 2x2.
TEST_F(WaylandWindowInWeston, AtScaleTwoDrawsWholeBlocksOfDevicePixels) {
  Start({1600, 1200, 2}, {"--integer-scale"});
  const Box box = IntegerPictureBox({1600, 1200});
  ASSERT_EQ(box.width, 2 * 640);
  ASSERT_EQ(box.height, 3 * 350);
  std::string faults;
  EXPECT_TRUE(Eventually(
      [&] { return (faults = PictureFaults(true)).empty() || !program_->Running(); }, kShowLimit))
      << faults;
  EXPECT_EQ(faults, "") << ProgramErrors();
  ASSERT_TRUE(program_->Signal(SIGTERM));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kSignalStatusBase + SIGTERM), "") << ProgramErrors();
}

// Asked for Wayland where no compositor answers: one line that says so, at once.
TEST(WaylandWindowWithoutCompositor, SaysSoInOneLineAndEndsWithStatus1) {
  const ScratchFolder folder("wayland-none");
  const auto runtime = folder.path() / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  Launch launch;
  launch.arguments = {kProgram, "--display-server", "wayland"};
  launch.unset = {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"};
  launch.environment = {{"XDG_RUNTIME_DIR", runtime.string()}, {"WAYLAND_DISPLAY", "nobody-here"}};
  launch.directory = folder.path();
  launch.output = folder.path() / "program.out";
  launch.errors = folder.path() / "program.err";
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(ExitFaults(program.WaitFor(5s), kNoDisplayStatus), "");
  const auto lines = Lines(FileBytes(folder.path() / "program.err"));
  ASSERT_EQ(lines.size(), 1U) << FileBytes(folder.path() / "program.err");
  EXPECT_EQ(
      lines[0].rfind("narrowfont: no display: no Wayland compositor answers at nobody-here", 0), 0U)
      << lines[0];
}

}  // namespace
}  // namespace narrowfont::testing
