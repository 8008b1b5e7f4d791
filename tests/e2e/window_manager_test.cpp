// The program under a real window manager (openbox, with its default bindings), as on a desktop:
// the close button, Alt+Enter into fullscreen and back, and which PrintScreen presses reach it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/window_picture.h"

// Xlib's macros (None, Bool, Status) would clash with GoogleTest's names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What a window manager sees of a client window, and what it says to it.
class WindowManagerView {
 public:
  explicit WindowManagerView(const std::string& display_name)
      : display_(XOpenDisplay(display_name.c_str())) {
    XSetErrorHandler(&IgnoreXError);
  }
  ~WindowManagerView() {
    if (display_) XCloseDisplay(display_);
  }
  WindowManagerView(const WindowManagerView&) = delete;
  WindowManagerView& operator=(const WindowManagerView&) = delete;

  bool open() const { return display_ != nullptr; }

  // A window manager has announced itself on the root window, as EWMH asks.
  bool ManagerRunning() {
    const auto check = Windows(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != None;
  }

  // The close button: the manager asks the client to close with WM_DELETE_WINDOW, which the
  // client listed in WM_PROTOCOLS; it does not destroy the window itself.
  bool SendDeleteWindow(Window window) {
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    bool offered = false;
    for (const Window atom : Windows(window, "WM_PROTOCOLS")) offered |= atom == delete_window;
    if (!offered) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
    XFlush(display_);
    return sent;
  }

  bool IsFullscreen(Window window) {
    const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    for (const Window atom : Windows(window, "_NET_WM_STATE")) {
      if (atom == fullscreen) return true;
    }
    return false;
  }

  std::pair<int, int> Size(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
  }

 private:
  // A property of 32-bit items (windows or atoms), empty when it is not set.
  std::vector<Window> Windows(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Window> values;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      values.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return values;
  }

  Display* display_;
};

class UnderWindowManager : public ProgramInXServer {
 protected:
  UnderWindowManager() = default;
  explicit UnderWindowManager(std::vector<std::string> options) : options_(std::move(options)) {}

  Launch ProgramLaunch() override {
    Launch launch = ProgramInXServer::ProgramLaunch();
    launch.arguments.insert(launch.arguments.end(), options_.begin(), options_.end());
    return launch;
  }

  // The manager is up before the program starts, as on a desktop.
  void PrepareWorkingDirectory() override {
    manager_view_ = std::make_unique<WindowManagerView>(server_->display_name());
    ASSERT_TRUE(manager_view_->open());
    Launch launch;
    launch.arguments = {"openbox"};
    // Its own settings only: none from the home of whoever runs the tests.
    launch.environment = {{"DISPLAY", server_->display_name()},
                          {"HOME", scratch_.string()},
                          {"XDG_CONFIG_HOME", (scratch_ / "config").string()}};
    launch.directory = scratch_;
    launch.output = scratch_ / "openbox.log";
    manager_ = std::make_unique<ChildProcess>(launch);
    ASSERT_TRUE(Eventually([&] { return manager_view_->ManagerRunning(); }, 10s))
        << "openbox did not start: " << FileBytes(scratch_ / "openbox.log");
  }
  // Everything that talks to the X server goes before the server does.
  void TearDown() override {
    program_.reset();
    manager_.reset();
    manager_view_.reset();
    ProgramInXServer::TearDown();
  }

  // The window the manager gave the program, as a user sees it: the picture at 4:3 with bars.
  std::string PictureFaultsNow() {
    const auto placement = x_->Placement(*window_);
    const auto screen = x_->GrabScreen();
    if (!placement || !screen) return "cannot see the window";
    return PictureFaults(*screen, *placement, HeadlessFrame("00:00:00"), {489, 48, 40, 8});
  }

  // Fullscreen as the window manager and a user see it: the state, the whole screen, the picture.
  void ExpectFullscreenOnTheWholeScreen() {
    EXPECT_TRUE(Eventually([&] { return manager_view_->IsFullscreen(*window_); }, 5s))
        << "_NET_WM_STATE never showed fullscreen";
    EXPECT_TRUE(Eventually(
        [&] {
          return manager_view_->Size(*window_) == std::pair{1280, 1024};
        },
        5s))
        << "the window does not fill the screen";
    std::string faults;
    EXPECT_TRUE(Eventually([&] { return (faults = PictureFaultsNow()).empty(); }, 5s)) << faults;
  }

  std::vector<std::string> options_;
  std::unique_ptr<WindowManagerView> manager_view_;
  std::unique_ptr<ChildProcess> manager_;
};

TEST_F(UnderWindowManager, CloseButtonEndsItWithStatus0) {
  ASSERT_TRUE(manager_view_->SendDeleteWindow(*window_))
      << "the window does not offer WM_DELETE_WINDOW, so the close button would kill it";
  const auto status = program_->WaitFor(5s);
  ASSERT_TRUE(status) << "still running 5 s after the close button";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
  EXPECT_FALSE(x_->FindShownWindow(kWindowTitle)) << "the window stayed";
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(UnderWindowManager, AltEnterGoesFullscreenAndBack) {
  // A window well inside the screen, frame and all, whatever size the program started with.
  ASSERT_TRUE(Xdotool({"windowsize", "--sync", std::to_string(*window_), "800", "600"}));
  ASSERT_TRUE(Xdotool({"windowmove", "--sync", std::to_string(*window_), "100", "100"}));
  std::string faults;
  ASSERT_TRUE(Eventually([&] { return (faults = PictureFaultsNow()).empty(); }, 5s)) << faults;
  const auto windowed = manager_view_->Size(*window_);
  ASSERT_FALSE(manager_view_->IsFullscreen(*window_));

  ASSERT_TRUE(PressKey("alt+Return"));
  ExpectFullscreenOnTheWholeScreen();
  EXPECT_TRUE(program_->Running()) << "Alt+Enter is the window's key, not the program's";

  ASSERT_TRUE(PressKey("alt+Return"));
  EXPECT_TRUE(Eventually([&] { return !manager_view_->IsFullscreen(*window_); }, 5s))
      << "still fullscreen after the second Alt+Enter";
  EXPECT_TRUE(Eventually([&] { return manager_view_->Size(*window_) == windowed; }, 5s))
      << "the window did not get its size back";
  EXPECT_TRUE(Eventually([&] { return (faults = PictureFaultsNow()).empty(); }, 5s)) << faults;
  EXPECT_TRUE(program_->Running());
}

class FullscreenStart : public UnderWindowManager {
 protected:
  FullscreenStart() : UnderWindowManager({"--fullscreen", "--scale", "1"}) {}
};

TEST_F(FullscreenStart, StartsFullscreenAndAltEnterGivesTheAskedForWindow) {
  ExpectFullscreenOnTheWholeScreen();

  ASSERT_TRUE(PressKey("alt+Return"));
  EXPECT_TRUE(Eventually([&] { return !manager_view_->IsFullscreen(*window_); }, 5s));
  EXPECT_TRUE(Eventually(
      [&] {
        return manager_view_->Size(*window_) == std::pair{640, 480};
      },
      5s))
      << "Alt+Enter did not give the --scale 1 window";
  EXPECT_TRUE(program_->Running());
}

// openbox's default bindings give PrintScreen and Alt+PrintScreen to its screenshot tool, as
// many desktops do; Shift+ and Ctrl+PrintScreen still reach the window and save a screenshot.
TEST_F(UnderWindowManager, ShiftAndCtrlPrintScreenReachTheWindow) {
  int saved = 0;
  for (const char* key : {"shift+Print", "ctrl+Print"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(PressKey(key));
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", ++saved);
    EXPECT_EQ(AwaitScreenshot(name).error, "");
  }
  for (const char* key : {"Print", "alt+Print"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(PressKey(key));
  }
  std::this_thread::sleep_for(1s);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(working_directory_)) {
    files += entry.path().extension() == ".png";
  }
  EXPECT_EQ(files, saved) << "the window manager's own keys reached the window after all; the "
                             "README and --help say they do not";
  EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace narrowfont::testing
