// Measures a program's window from outside, under the X server in DISPLAY.
//
//   window_probe startup X Y RRGGBB -- COMMAND...
//     Starts COMMAND, waits until its window shows colour RRGGBB at picture pixel (X, Y) (its
//     first finished frame), presses a key and waits for it to end. Prints the times in ms.
//   window_probe clock SECONDS X0 Y0 X1 Y1 -- COMMAND...
//     Starts COMMAND and watches picture pixels X0..X1, Y0..Y1 for SECONDS seconds; each change
//     within half a second after a second boundary is a new second shown, and its distance from
//     that boundary is the clock's lag. Prints the median and largest lag in ms, and the share
//     of one core that COMMAND used meanwhile (all its threads; 1 is a whole core).
//
// Picture pixels are those of the 640x350 screen, shown 4:3 and centred in the window.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "x_server/child_process.h"
#include "x_server/x_connection.h"

namespace {

using narrowfont::testing::ChildProcess;
using narrowfont::testing::Launch;
using narrowfont::testing::PictureArea;
using narrowfont::testing::ScreenBox;
using narrowfont::testing::ScreenPicture;
using narrowfont::testing::XConnection;
using Steady = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr Seconds kStartTimeout{20.0};
constexpr Seconds kEndTimeout{10.0};
constexpr Seconds kSettle{1.5};
// Where in each second the clock watch starts looking again, having seen the last one.
constexpr double kWatchFrom = 0.95;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 350;

// Thrown to end the probe; unwinding ends the program under watch too.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

Launch CommandAfterDashes(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) {
      Launch launch;
      launch.arguments.assign(argv + i + 1, argv + argc);
      return launch;
    }
  }
  Fail("no command after --");
}

double Milliseconds(Steady::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Seconds since the epoch, to the nanosecond the system clock gives.
double WallNow() { return Seconds(std::chrono::system_clock::now().time_since_epoch()).count(); }

bool SameColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int difference =
        static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (difference > 8 || difference < -8) return false;
  }
  return true;
}

// The program under watch and its window. SDL may make the window anew when it picks its
// renderer, so the first window seen can vanish; the watch then moves on to the new one.
class Watch {
 public:
  Watch(XConnection& x, const Launch& command)
      : x_(x),
        before_(x.TopLevelWindows()),
        started_at_(Steady::now()),
        child_(std::make_unique<ChildProcess>(command)) {
    Refind();
  }

  // Follows the window's size, which sets where the 640x350 picture sits in it (4:3, centred);
  // false while there is no shown window to look at.
  bool Measure() {
    if (const auto placement = x_.Placement(window_)) {
      area_ = PictureArea({0, 0, placement->width, placement->height});
      return true;
    }
    Refind();
    return false;
  }
  void Refind() {
    const auto window = x_.WaitForNewWindow(
        before_, started_at_ + std::chrono::duration_cast<Steady::duration>(kStartTimeout));
    if (!window) Fail("no window appeared");
    window_ = *window;
  }

  // The window pixels that cover picture pixels x0..x1, y0..y1.
  std::optional<ScreenPicture> Grab(int x0, int y0, int x1, int y1) {
    const auto at = [this](double x, double y) {
      return std::pair{area_.x + static_cast<int>(x * area_.width / kPictureWidth),
                       area_.y + static_cast<int>(y * area_.height / kPictureHeight)};
    };
    const auto [from_x, from_y] = at(x0, y0);
    const auto [to_x, to_y] = at(x1 + 1, y1 + 1);
    return x_.GrabWindow(window_, ScreenBox{from_x, from_y, to_x - from_x, to_y - from_y});
  }
  // The window pixel at the centre of picture pixel (x, y), as 0xRRGGBB.
  std::optional<std::uint32_t> Colour(int x, int y) {
    const int at_x = area_.x + static_cast<int>((x + 0.5) * area_.width / kPictureWidth);
    const int at_y = area_.y + static_cast<int>((y + 0.5) * area_.height / kPictureHeight);
    const auto pixel = x_.GrabWindow(window_, ScreenBox{at_x, at_y, 1, 1});
    if (!pixel) return std::nullopt;
    return pixel->At(0, 0);
  }

  // One press and release of the Q key, given to the window straight through XTest: xdotool's
  // own start-up would count into the figures.
  void PressKey() {
    Display* display = x_.display();
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    const KeyCode key = XKeysymToKeycode(display, XK_q);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
  }

  ChildProcess& child() { return *child_; }
  Steady::time_point started_at() const { return started_at_; }

 private:
  XConnection& x_;
  std::set<Window> before_;
  Steady::time_point started_at_;
  std::unique_ptr<ChildProcess> child_;
  Window window_ = 0;
  ScreenBox area_;
};

// The display of DISPLAY, where the program under watch draws.
class WatchedDisplay : public XConnection {
 public:
  WatchedDisplay() : XConnection(DisplayName()) {
    if (!open()) Fail("cannot open the X display");
  }

 private:
  static std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
  }
};

// The child's wait status once it has ended within `limit`.
int AwaitEnd(ChildProcess& child, Seconds limit) {
  const auto status = child.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  if (!status) Fail("the program did not end after a key");
  return *status;
}

int Startup(int argc, char** argv) {
  if (argc < 6) Fail("usage: startup X Y RRGGBB -- COMMAND...");
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const auto expected = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 16));
  WatchedDisplay display;
  Watch watch(display, CommandAfterDashes(argc, argv, 5));
  std::uint32_t seen = 0;
  for (;;) {
    if (Steady::now() > watch.started_at() + kStartTimeout) {
      char last[64];
      std::snprintf(last, sizeof last, "the picture never appeared (last seen %06X)", seen);
      Fail(last);
    }
    if (!watch.child().Running()) Fail("the program ended before its picture appeared");
    if (!watch.Measure()) continue;
    const auto colour = watch.Colour(x, y);
    if (!colour) continue;
    seen = *colour;
    if (SameColour(seen, expected)) break;
  }
  const auto shown_at = Steady::now();
  watch.PressKey();
  const int status = AwaitEnd(watch.child(), kEndTimeout);
  const auto ended_at = Steady::now();
  std::printf("first_frame_ms %.3f key_to_exit_ms %.3f total_ms %.3f status %d\n",
              Milliseconds(shown_at - watch.started_at()), Milliseconds(ended_at - shown_at),
              Milliseconds(ended_at - watch.started_at()), status);
  return 0;
}

int Clock(int argc, char** argv) {
  if (argc < 8) Fail("usage: clock SECONDS X0 Y0 X1 Y1 -- COMMAND...");
  const Seconds seconds{std::atof(argv[2])};
  const int x0 = std::atoi(argv[3]);
  const int y0 = std::atoi(argv[4]);
  const int x1 = std::atoi(argv[5]);
  const int y1 = std::atoi(argv[6]);
  WatchedDisplay display;
  Watch watch(display, CommandAfterDashes(argc, argv, 7));
  const auto watch_from = Steady::now() + kSettle;
  while (Steady::now() < watch_from) {
    if (!watch.child().Running()) Fail("the program ended early");
    watch.Measure();
  }
  if (!watch.Measure()) Fail("the window went away");

  std::vector<double> lags;
  int other_changes = 0;
  auto last = watch.Grab(x0, y0, x1, y1);
  const auto cpu_from = watch.child().CpuTime();
  if (!cpu_from) Fail("cannot read the program's CPU time");
  const auto wall_from = Steady::now();
  const auto watch_until = wall_from + seconds;
  // Once a second has been seen, the probe rests until shortly before the next boundary: reading
  // the window back without pause would keep the X server busy, and on few cores that load would
  // slow the very presents being measured.
  bool seen_this_second = false;
  while (Steady::now() < watch_until) {
    const double since_boundary = WallNow() - std::floor(WallNow());
    if (seen_this_second && since_boundary < kWatchFrom) {
      std::this_thread::sleep_for(Seconds(kWatchFrom - since_boundary));
      seen_this_second = false;
      last = watch.Grab(x0, y0, x1, y1);
      continue;
    }
    auto now = watch.Grab(x0, y0, x1, y1);
    if (!now) Fail("the window went away");
    if (last && now->pixels != last->pixels) {
      const double wall = WallNow();
      const double since = wall - std::floor(wall);
      if (since < 0.5) {
        lags.push_back(since * 1e3);
        seen_this_second = true;
      } else {
        ++other_changes;
      }
    }
    last = std::move(now);
  }
  const auto cpu_to = watch.child().CpuTime();
  if (!cpu_to) Fail("the program ended early");
  const double cpu_share = Seconds(*cpu_to - *cpu_from) / Seconds(Steady::now() - wall_from);
  watch.PressKey();
  AwaitEnd(watch.child(), kEndTimeout);
  if (lags.empty()) Fail("the picture never changed");
  std::sort(lags.begin(), lags.end());
  std::printf(
      "lag_median_ms %.3f lag_max_ms %.3f seconds_seen %zu other_changes %d cpu_share %.4f\n",
      lags[lags.size() / 2], lags.back(), lags.size(), other_changes, cpu_share);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "startup") == 0) return Startup(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "clock") == 0) return Clock(argc, argv);
    Fail("usage: window_probe startup|clock ...");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_probe: %s\n", error.what());
    return 1;
  }
}
