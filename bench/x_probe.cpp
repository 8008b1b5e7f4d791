/*
 * Finds a program's new window over X, works out where its 640x350 picture lies in it, reads
 * pixels back and sends it a key; separately, starts a child process and follows its end and its
 * CPU time. Measure must succeed before PictureColour or GrabPicture, and again after a resize,
 * because both map through the box it stores, which starts out as zeros. Deadlines are absolute
 * readings of Now(), not durations.
 */
#include "x_probe.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace narrowfont::bench {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 350;

// A window that goes away between two requests is no reason to end the probe.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

double Now() { return Seconds(CLOCK_MONOTONIC); }
double WallNow() { return Seconds(CLOCK_REALTIME); }

XProbe::XProbe() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    std::fprintf(stderr, "window_probe: cannot open the X display\n");
    std::exit(2);
  }
  // The handler holds for the whole process. Xlib's default one exits on a protocol error; with
  // this one a request on a vanished window reports failure instead, which the callers below test
  // for.
  XSetErrorHandler(IgnoreXError);
}

XProbe::~XProbe() { XCloseDisplay(display_); }

std::set<Window> XProbe::TopLevelWindows() {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::set<Window> windows;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
    windows.insert(children, children + count);
    XFree(children);
  }
  return windows;
}

// `before` has to be taken before the program starts, or its window counts as an old one.
std::optional<Window> XProbe::WaitForNewWindow(const std::set<Window>& before, double deadline) {
  while (Now() < deadline) {
    for (const Window window : TopLevelWindows()) {
      if (before.count(window) != 0) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) == 0) continue;
      // SDL keeps small unmapped helper windows too; the picture is in the big mapped one.
      if (attributes.map_state == IsViewable && attributes.width >= 320) return window;
    }
    usleep(200);
  }
  return std::nullopt;
}

bool XProbe::Measure(Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  if (attributes.map_state != IsViewable) return false;
  const long width = attributes.width;
  const long height = attributes.height;
  // Compares width / height with 4 / 3 without dividing. A 1920x1080 window is too wide (5760 >
  // 4320), so its height rules: the box is 1440x1080 and starts at x = (1920 - 1440) / 2 = 240.
  if (width * 3 > height * 4) {
    box_height_ = static_cast<int>(height);
    box_width_ = static_cast<int>(height * 4 / 3);
  } else {
    box_width_ = static_cast<int>(width);
    box_height_ = static_cast<int>(width * 3 / 4);
  }
  box_x_ = static_cast<int>(width - box_width_) / 2;
  box_y_ = static_cast<int>(height - box_height_) / 2;
  return true;
}

XProbe::Point XProbe::ToWindow(double x, double y) const {
  return {box_x_ + static_cast<int>(x * box_width_ / kPictureWidth),
          box_y_ + static_cast<int>(y * box_height_ / kPictureHeight)};
}

std::optional<std::uint32_t> XProbe::PictureColour(Window window, int x, int y) {
  // The added half aims at the pixel's centre. In a box 1440 wide starting at 240, picture x = 0
  // covers 2.25 window pixels and is read at 240 + int(1.125) = 241.
  const Point at = ToWindow(x + 0.5, y + 0.5);
  XImage* image = XGetImage(display_, window, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const auto colour = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return colour;
}

std::optional<std::vector<char>> XProbe::GrabPicture(Window window, int x0, int y0, int x1,
                                                     int y1) {
  const Point from = ToWindow(x0, y0);
  // The far corner is exclusive, so x0 == x1 still grabs the full width of one picture pixel.
  const Point to = ToWindow(x1 + 1, y1 + 1);
  XImage* image = XGetImage(display_, window, from.x, from.y, static_cast<unsigned>(to.x - from.x),
                            static_cast<unsigned>(to.y - from.y), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::vector<char> bytes(image->data,
                          image->data + static_cast<long>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return bytes;
}

void XProbe::PressKey(Window window) {
  // XTest events go to whichever window has the focus, so the focus must move first. No reply is
  // awaited here, hence the XFlush that sends the queued requests.
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  const KeyCode key = XKeysymToKeycode(display_, XK_q);
  XTestFakeKeyEvent(display_, key, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, False, CurrentTime);
  XFlush(display_);
}

Child::Child(char** argv) {
  pid_ = fork();
  if (pid_ == 0) {
    execvp(argv[0], argv);
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    std::perror("window_probe: exec");
    _exit(127);
  }
}

Child::~Child() {
  // Ended() collects a child that has already finished, so the signal goes only to one whose pid
  // is still its own. The blocking wait then leaves no zombie.
  if (pid_ > 0 && !Ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

bool Child::Ended() {
  if (pid_ <= 0) return true;
  if (status_ != -1) return true;
  int status = 0;
  // waitpid returns 0 while the child runs and hands out its status just once, so the status is
  // kept; -1 in status_ means not collected yet.
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_ != -1;
}

bool Child::WaitUntil(double deadline) {
  while (!Ended()) {
    if (Now() >= deadline) return false;
    usleep(100);
  }
  return true;
}

double Child::CpuSeconds() const {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid_));
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  char line[1024] = "";
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  // The command name may hold spaces and parentheses; the fields after its last ')' do not.
  const char* rest = read ? std::strrchr(line, ')') : nullptr;
  if (rest == nullptr) return -1;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // Fields 3 to 13 come first, then utime (14) and stime (15), in clock ticks.
  if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                  &system) != 2) {
    return -1;
  }
  // For example, 250 ticks at 100 ticks a second are 2.5 seconds.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool SameColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    // Signed, so that either colour may be the brighter. Channels 0x10 and 0x18 differ by 8 and
    // still match; 0x10 and 0x19 do not.
    const int difference =
        static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (difference > 8 || difference < -8) return false;
  }
  return true;
}

}  // namespace narrowfont::bench
