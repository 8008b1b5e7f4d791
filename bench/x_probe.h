#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace narrowfont::bench {

// Seconds on the monotonic clock.
double Now();
// Seconds since the epoch, to the nanosecond the system clock gives.
double WallNow();

// Watches a program's window from outside, through the X server it draws to, the way a user's
// eyes would: what it reads back is what the screen shows.
class XProbe {
 public:
  XProbe();  // the display of DISPLAY; exits with a message when there is none
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  std::set<Window> TopLevelWindows();
  // A mapped top-level window not among `before`, once there is one; nothing by the deadline.
  std::optional<Window> WaitForNewWindow(const std::set<Window>& before, double deadline);
  // Follows the window's size, which sets where the 640x350 picture sits in it (4:3, centred).
  bool Measure(Window window);
  // The window pixel at the centre of picture pixel (x, y), as 0xRRGGBB.
  std::optional<std::uint32_t> PictureColour(Window window, int x, int y);
  // The window pixels that cover picture pixels x0..x1, y0..y1, raw.
  std::optional<std::vector<char>> GrabPicture(Window window, int x0, int y0, int x1, int y1);
  // One press and release of the Q key, given to the window.
  void PressKey(Window window);

 private:
  struct Point {
    int x;
    int y;
  };
  Point ToWindow(double x, double y) const;

  Display* display_ = nullptr;
  int box_x_ = 0;
  int box_y_ = 0;
  int box_width_ = 0;
  int box_height_ = 0;
};

// The program under watch, started with fork and exec.
class Child {
 public:
  explicit Child(char** argv);  // argv as for execvp, ending in nullptr
  ~Child();                     // kills it if it is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // True once it has ended; its status is then known.
  bool Ended();
  // Waits until the deadline; true when it ended in time.
  bool WaitUntil(double deadline);
  int status() const { return status_; }
  // The CPU time all its threads have used so far, in seconds; negative once it is gone.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

bool SameColour(std::uint32_t a, std::uint32_t b);

}  // namespace narrowfont::bench
