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
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "x_probe.h"

namespace {

using narrowfont::bench::Child;
using narrowfont::bench::Now;
using narrowfont::bench::WallNow;
using narrowfont::bench::XProbe;

constexpr double kStartTimeout = 20.0;
constexpr double kEndTimeout = 10.0;
constexpr double kSettleSeconds = 1.5;
// Where in each second the clock watch starts looking again, having seen the last one.
constexpr double kWatchFrom = 0.95;

// Thrown to end the probe; unwinding ends the program under watch too.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

char** CommandAfterDashes(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) return argv + i + 1;
  }
  Fail("no command after --");
}

// The program under watch and its window. SDL may make the window anew when it picks its
// renderer, so the first window seen can vanish; the watch then moves on to the new one.
class Watch {
 public:
  Watch(XProbe& probe, char** command)
      : probe_(probe),
        before_(probe.TopLevelWindows()),
        started_at_(Now()),
        child_(std::make_unique<Child>(command)) {
    Refind();
  }

  // Follows the window's size; false while there is no mapped window to look at.
  bool Measure() {
    if (probe_.Measure(window_)) return true;
    Refind();
    return false;
  }
  void Refind() {
    const auto window = probe_.WaitForNewWindow(before_, started_at_ + kStartTimeout);
    if (!window) Fail("no window appeared");
    window_ = *window;
  }

  XProbe& probe() { return probe_; }
  Window window() const { return window_; }
  Child& child() { return *child_; }
  double started_at() const { return started_at_; }

 private:
  XProbe& probe_;
  std::set<Window> before_;
  double started_at_;
  std::unique_ptr<Child> child_;
  Window window_ = 0;
};

int Startup(int argc, char** argv) {
  if (argc < 6) Fail("usage: startup X Y RRGGBB -- COMMAND...");
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const auto expected = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 16));
  XProbe probe;
  Watch watch(probe, CommandAfterDashes(argc, argv, 5));
  std::uint32_t seen = 0;
  for (;;) {
    if (Now() > watch.started_at() + kStartTimeout) {
      char last[64];
      std::snprintf(last, sizeof last, "the picture never appeared (last seen %06X)", seen);
      Fail(last);
    }
    if (watch.child().Ended()) Fail("the program ended before its picture appeared");
    if (!watch.Measure()) continue;
    const auto colour = probe.PictureColour(watch.window(), x, y);
    if (!colour) continue;
    seen = *colour;
    if (narrowfont::bench::SameColour(seen, expected)) break;
  }
  const double shown_at = Now();
  probe.PressKey(watch.window());
  if (!watch.child().WaitUntil(shown_at + kEndTimeout)) Fail("the program did not end after a key");
  const double ended_at = Now();
  std::printf("first_frame_ms %.3f key_to_exit_ms %.3f total_ms %.3f status %d\n",
              (shown_at - watch.started_at()) * 1e3, (ended_at - shown_at) * 1e3,
              (ended_at - watch.started_at()) * 1e3, watch.child().status());
  return 0;
}

int Clock(int argc, char** argv) {
  if (argc < 8) Fail("usage: clock SECONDS X0 Y0 X1 Y1 -- COMMAND...");
  const double seconds = std::atof(argv[2]);
  const int x0 = std::atoi(argv[3]);
  const int y0 = std::atoi(argv[4]);
  const int x1 = std::atoi(argv[5]);
  const int y1 = std::atoi(argv[6]);
  XProbe probe;
  Watch watch(probe, CommandAfterDashes(argc, argv, 7));
  const double watch_from = Now() + kSettleSeconds;
  while (Now() < watch_from) {
    if (watch.child().Ended()) Fail("the program ended early");
    watch.Measure();
  }
  if (!watch.Measure()) Fail("the window went away");

  std::vector<double> lags;
  int other_changes = 0;
  auto last = probe.GrabPicture(watch.window(), x0, y0, x1, y1);
  const double cpu_from = watch.child().CpuSeconds();
  const double wall_from = Now();
  const double watch_until = wall_from + seconds;
  // Once a second has been seen, the probe rests until shortly before the next boundary: reading
  // the window back without pause would keep the X server busy, and on few cores that load would
  // slow the very presents being measured.
  bool seen_this_second = false;
  while (Now() < watch_until) {
    const double since_boundary = WallNow() - std::floor(WallNow());
    if (seen_this_second && since_boundary < kWatchFrom) {
      usleep(static_cast<useconds_t>((kWatchFrom - since_boundary) * 1e6));
      seen_this_second = false;
      last = probe.GrabPicture(watch.window(), x0, y0, x1, y1);
      continue;
    }
    auto now = probe.GrabPicture(watch.window(), x0, y0, x1, y1);
    if (!now) Fail("the window went away");
    if (last && *now != *last) {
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
  const double cpu_share = (watch.child().CpuSeconds() - cpu_from) / (Now() - wall_from);
  if (cpu_from < 0) Fail("cannot read the program's CPU time");
  probe.PressKey(watch.window());
  if (!watch.child().WaitUntil(Now() + kEndTimeout)) Fail("the program did not end after a key");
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
