// The program under a real window manager (openbox, with its default bindings), as on a desktop:
// the close button, Alt+Enter into fullscreen and back, and which PrintScreen presses reach it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The last refusal of a grab (BadAccess): another client holds it.
bool grab_refused = false;

int IgnoreXError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) grab_refused = true;
  return 0;
}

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

  // The manager takes in a window mapped now: a frame of its own goes round it. A manager that
  // has announced itself may still be starting; openbox then loses the map requests (and has not
  // yet taken its keys), and a window mapped then stays unmapped for ever. A window of the
  // test's own asks again until one is taken in.
  bool TakesNewWindows(std::chrono::milliseconds limit) {
    const Window root = DefaultRootWindow(display_);
    const Window probe = XCreateSimpleWindow(display_, root, 0, 0, 64, 64, 0, 0, 0);
    const bool taken = Eventually(
        [&] {
          Window probe_root = None;
          Window parent = None;
          Window* children = nullptr;
          unsigned int count = 0;
          if (!XQueryTree(display_, probe, &probe_root, &parent, &children, &count)) return false;
          if (children) XFree(children);
          if (parent != root) return true;
          XMapWindow(display_, probe);
          XFlush(display_);
          return false;
        },
        limit);
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return taken;
  }

  // Whether another client (the manager) holds `key` with `modifiers` on `window` or a window
  // round it: a grab of the same there is then refused.
  bool KeyTakenAbove(Window window, const char* key, unsigned int modifiers) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key));
    for (Window at = window; at != None;) {
      grab_refused = false;
      XGrabKey(display_, code, modifiers, at, False, GrabModeAsync, GrabModeAsync);
      XSync(display_, False);
      if (grab_refused) return true;
      XUngrabKey(display_, code, modifiers, at);
      Window root = None;
      Window parent = None;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      at = parent;
    }
    return false;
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

  // The frame the manager put round the window: left, right, top and bottom.
  std::vector<Window> FrameExtents(Window window) { return Windows(window, "_NET_FRAME_EXTENTS"); }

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
    ASSERT_TRUE(Eventually([&] { return manager_view_->ManagerRunning(); }, 30s))
        << "openbox did not start: " << FileBytes(scratch_ / "openbox.log");
    ASSERT_TRUE(manager_view_->TakesNewWindows(30s))
        << "openbox takes in no window: " << FileBytes(scratch_ / "openbox.log");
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

// On a 1920x1080 desktop the window and its frame fit the screen: the integer mode's window is the
// 2x3 picture nearest 4:3, with no bars, and a --scale too large for the screen is made to fit,
// with a line saying so.
struct DesktopStart {
  const char* name;
  std::vector<std::string> options;
  std::pair<int, int> size;
  const char* line;  // the start of the one line on stderr, or "" for none
};
void PrintTo(const DesktopStart& value, std::ostream* out) { *out << value.name; }

class OnAFullHdDesktop : public UnderWindowManager,
                         public ::testing::WithParamInterface<DesktopStart> {
 protected:
  OnAFullHdDesktop() : UnderWindowManager(GetParam().options) { screen_ = "1920x1080x24"; }

  // What is wrong with the window's size and place, frame and all, "" if nothing.
  std::string FitFaults(std::pair<int, int> size) {
    const auto placement = x_->Placement(*window_);
    const auto frame = manager_view_->FrameExtents(*window_);
    if (!placement || frame.size() != 4) return "no window or no frame";
    if (manager_view_->Size(*window_) != size) {
      return "the window is " + std::to_string(placement->width) + "x" +
             std::to_string(placement->height);
    }
    const long left = placement->x - static_cast<long>(frame[0]);
    const long top = placement->y - static_cast<long>(frame[2]);
    const long right = placement->x + placement->width + static_cast<long>(frame[1]);
    const long bottom = placement->y + placement->height + static_cast<long>(frame[3]);
    if (left < 0 || top < 0 || right > 1920 || bottom > 1080) {
      return "the frame reaches from (" + std::to_string(left) + ", " + std::to_string(top) +
             ") to (" + std::to_string(right) + ", " + std::to_string(bottom) +
             "), off the 1920x1080 screen";
    }
    return "";
  }
};

TEST_P(OnAFullHdDesktop, TheWindowAndItsFrameFitTheScreen) {
  std::string faults;
  EXPECT_TRUE(Eventually([&] { return (faults = FitFaults(GetParam().size)).empty(); }, 5s))
      << faults;
  const std::vector<std::string> lines = Lines(ErrorText());
  if (*GetParam().line == '\0') {
    EXPECT_TRUE(lines.empty()) << ErrorText();
  } else {
    ASSERT_EQ(lines.size(), 1U) << ErrorText();
    EXPECT_TRUE(lines[0].starts_with(std::string("narrowfont: ") + GetParam().line)) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, OnAFullHdDesktop,
    ::testing::Values(
        DesktopStart{"IntegerScale", {"--integer-scale"}, {1280, 1050}, ""},
        DesktopStart{"IntegerScaleTwo", {"--integer-scale", "--scale", "2"}, {1280, 1050}, ""},
        DesktopStart{"ScaleThree",
                     {"--scale", "3"},
                     {1280, 960},
                     "--scale 3 asks for a 1920x1440 window, more than the desktop's"}),
    [](const auto& info) { return std::string(info.param.name); });

// Resized by the user, the integer mode's window keeps the shape of its whole-factor picture.
class IntegerScaleResized : public UnderWindowManager {
 protected:
  IntegerScaleResized() : UnderWindowManager({"--integer-scale"}) { screen_ = "1920x1080x24"; }
};

TEST_F(IntegerScaleResized, KeepsItsShape) {
  // Placed, frame and all, before the user takes it.
  ASSERT_TRUE(Eventually(
      [&] {
        const auto placement = x_->Placement(*window_);
        const auto frame = manager_view_->FrameExtents(*window_);
        return placement && frame.size() == 4 && placement->width == 1280 &&
               placement->height == 1050 && placement->y >= static_cast<int>(frame[2]) &&
               placement->y + 1050 + static_cast<int>(frame[3]) <= 1080;
      },
      5s));
  ASSERT_TRUE(Xdotool({"windowsize", std::to_string(*window_), "900", "900"}));
  std::pair<int, int> size;
  EXPECT_TRUE(Eventually(
      [&] {
        size = manager_view_->Size(*window_);
        // 1280:1050, to the pixel the rounding allows.
        return size.first < 1280 && std::abs(size.first * 1050 - size.second * 1280) <= 1280;
      },
      5s))
      << size.first << "x" << size.second;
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
  // openbox takes its own keys for a window once it has framed it, a moment after it shows it.
  ASSERT_TRUE(Eventually(
      [&] {
        return manager_view_->KeyTakenAbove(*window_, "Print", 0) &&
               manager_view_->KeyTakenAbove(*window_, "Print", Mod1Mask);
      },
      30s))
      << "openbox never took PrintScreen and Alt+PrintScreen";
  for (const char* key : {"Print", "alt+Print"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(PressKey(key));
  }
  std::this_thread::sleep_for(1s);
  int files = 0;
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(working_directory_)) {
    files += entry.path().extension() == ".png";
    names += " " + entry.path().filename().string();
  }
  EXPECT_EQ(files, saved) << "the window manager's own keys reached the window after all; the "
                             "README and --help say they do not:"
                          << names;
  EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace narrowfont::testing
