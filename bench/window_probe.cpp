// Measures a program's window from outside, under the X server in DISPLAY.
//
//   window_probe startup X Y RRGGBB -- COMMAND...
//     Starts COMMAND, waits until its window shows colour RRGGBB at picture pixel (X, Y) (its
//     first finished frame), presses a key and waits for it to end. Prints the times in ms.
//   window_probe clock SECONDS X0 Y0 X1 Y1 -- COMMAND...
//     Starts COMMAND and watches picture pixels X0..X1, Y0..Y1 for SECONDS seconds; each change
//     within half a second after a second boundary is a new second shown, and its distance from
//     that boundary is the clock's lag. The pixels are read through shared memory
//     (XShmGetImage) where the server has it, a round trip of some tens of microseconds, from
//     shortly before each boundary until the change. Prints the median and largest lag in ms,
//     and the share of one core that COMMAND used meanwhile (all its threads; 1 is a whole core).
//     With SERVER_PID in the environment, also how long COMMAND and that process (the X server)
//     waited for a core, runnable but not running, from just before the boundary to the change: at
//     the largest lag and the median of that wait, which tells a late second the machine's other
//     work held up from one the program itself was slow to show.
//   window_probe idle SECONDS SERVER_PID -- COMMAND...
//     Starts COMMAND, waits for its window and a moment more, then only watches the clock for
//     SECONDS seconds, reading nothing from the window (that would load the X server): prints the
//     share of one core that COMMAND and the X server, process SERVER_PID (0 for none), used
//     meanwhile, each and together, to the nanosecond the scheduler counts, and how many threads
//     COMMAND runs at the end.
//
// Picture pixels are those of the 640x350 screen, shown 4:3 and centred in the window.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
constexpr double kWatchFrom = 0.98;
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
  // Lets the program finish starting, following its window, before anything is measured.
  void Settle() {
    const auto until = Steady::now() + kSettle;
    while (Steady::now() < until) {
      if (!child_->Running()) Fail("the program ended early");
      Measure();
    }
    if (!Measure()) Fail("the window went away");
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
  // The window's box that covers picture pixels x0..x1, y0..y1.
  ScreenBox Cover(int x0, int y0, int x1, int y1) const {
    const auto at = [this](double x, double y) {
      return std::pair{area_.x + static_cast<int>(x * area_.width / kPictureWidth),
                       area_.y + static_cast<int>(y * area_.height / kPictureHeight)};
    };
    const auto [from_x, from_y] = at(x0, y0);
    const auto [to_x, to_y] = at(x1 + 1, y1 + 1);
    return {from_x, from_y, to_x - from_x, to_y - from_y};
  }
  Window window() const { return window_; }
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

// A box of a window read back through memory shared with the X server: the pixels as the
// server holds them, in its own format, compared as bytes.
class SharedGrab {
 public:
  SharedGrab(Display* display, Window window, ScreenBox box) : display_(display), box_(box) {
    XWindowAttributes attributes{};
    if (!XShmQueryExtension(display) || XGetWindowAttributes(display, window, &attributes) == 0) {
      return;
    }
    image_ = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                             ZPixmap, nullptr, &info_, static_cast<unsigned>(box.width),
                             static_cast<unsigned>(box.height));
    if (image_ == nullptr) return;
    info_.shmid = shmget(
        IPC_PRIVATE,
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height),
        IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    attached_ = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &info_) != 0;
    XSync(display, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    window_ = window;
  }
  ~SharedGrab() {
    if (attached_) XShmDetach(display_, &info_);
    if (info_.shmaddr != nullptr && info_.shmaddr != reinterpret_cast<char*>(-1))
      shmdt(info_.shmaddr);
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  SharedGrab(const SharedGrab&) = delete;
  SharedGrab& operator=(const SharedGrab&) = delete;

  bool usable() const { return attached_; }
  // The box's bytes now; empty when the window could not be read.
  std::vector<char> Read() {
    if (!attached_ || XShmGetImage(display_, window_, image_, box_.x, box_.y, AllPlanes) == 0) {
      return {};
    }
    return {image_->data,
            image_->data + static_cast<std::ptrdiff_t>(image_->bytes_per_line) * image_->height};
  }

 private:
  Display* display_;
  ScreenBox box_;
  Window window_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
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

// The CPU time all threads of process `pid` have used so far, from the scheduler's own count
// (the tick counts of /proc/PID/stat are 10 ms coarse, as much as an idle clock uses in seconds).
std::optional<std::chrono::nanoseconds> ProcessCpuTime(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  long long total = 0;
  for (const auto& task : tasks) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (schedstat >> on_cpu) total += on_cpu;
  }
  return std::chrono::nanoseconds(total);
}

// How long all threads of process `pid` have waited for a core so far, runnable but not running
// (the scheduler's run delay, the second figure of schedstat).
std::chrono::nanoseconds ProcessRunDelay(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  long long total = 0;
  for (const auto& task : tasks) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long on_cpu = 0;
    long long waiting = 0;
    if (schedstat >> on_cpu >> waiting) total += waiting;
  }
  return std::chrono::nanoseconds(total);
}

// How many threads process `pid` runs now.
int ThreadCount(pid_t pid) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error),
       end;
       !error && task != end; task.increment(error)) {
    ++count;
  }
  return count;
}

int Idle(int argc, char** argv) {
  if (argc < 5) Fail("usage: idle SECONDS SERVER_PID -- COMMAND...");
  const Seconds seconds{std::atof(argv[2])};
  const pid_t server = static_cast<pid_t>(std::atol(argv[3]));
  WatchedDisplay display;
  Watch watch(display, CommandAfterDashes(argc, argv, 4));
  watch.Settle();
  const auto both = [&] {
    return std::pair{ProcessCpuTime(watch.child().pid()),
                     server > 0 ? ProcessCpuTime(server) : std::chrono::nanoseconds(0)};
  };
  const auto [program_from, server_from] = both();
  const auto from = Steady::now();
  std::this_thread::sleep_for(seconds);
  const auto [program_to, server_to] = both();
  const Seconds took = Steady::now() - from;
  if (!program_from || !program_to || !watch.child().Running()) Fail("the program ended early");
  if (!server_from || !server_to) Fail("cannot read the X server's CPU time");
  const double program_share = Seconds(*program_to - *program_from) / took;
  const double server_share = Seconds(*server_to - *server_from) / took;
  std::printf("cpu_share %.6f server_share %.6f total_share %.6f threads %d\n", program_share,
              server_share, program_share + server_share, ThreadCount(watch.child().pid()));
  return 0;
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
  watch.Settle();

  const char* server_text = std::getenv("SERVER_PID");
  const pid_t server = server_text != nullptr ? static_cast<pid_t>(std::atol(server_text)) : 0;
  const auto waited = [&] {
    return ProcessRunDelay(watch.child().pid()) +
           (server > 0 ? ProcessRunDelay(server) : std::chrono::nanoseconds(0));
  };
  struct Second {
    double lag_ms;
    double waited_ms;
    bool operator<(const Second& other) const { return lag_ms < other.lag_ms; }
  };
  std::vector<Second> lags;
  int other_changes = 0;
  SharedGrab shared(display.display(), watch.window(), watch.Cover(x0, y0, x1, y1));
  // The box as bytes: through shared memory where the server offers it, else by XGetImage.
  // False when the window could not be read.
  const auto grab = [&](std::vector<char>& bytes) {
    if (shared.usable()) {
      bytes = shared.Read();
      return !bytes.empty();
    }
    const auto picture = watch.Grab(x0, y0, x1, y1);
    if (!picture) return false;
    const auto* first = reinterpret_cast<const char*>(picture->pixels.data());
    bytes.assign(first, first + picture->pixels.size() * sizeof(std::uint32_t));
    return true;
  };
  std::vector<char> last;
  bool have_last = grab(last);
  const auto cpu_from = watch.child().CpuTime();
  if (!cpu_from) Fail("cannot read the program's CPU time");
  const auto wall_from = Steady::now();
  const auto watch_until = wall_from + seconds;
  // Once a second has been seen, the probe rests until shortly before the next boundary: reading
  // the window back without pause would keep the X server busy, and on few cores that load would
  // slow the very presents being measured.
  bool seen_this_second = false;
  auto waited_from = waited();
  while (Steady::now() < watch_until) {
    const double since_boundary = WallNow() - std::floor(WallNow());
    if (seen_this_second && since_boundary < kWatchFrom) {
      std::this_thread::sleep_for(Seconds(kWatchFrom - since_boundary));
      seen_this_second = false;
      have_last = grab(last);
      continue;
    }
    // The wait is counted from the last look before the boundary, a round trip ahead of it:
    // read after it, the scheduler's files would keep the probe from looking just when the
    // change is due.
    if (since_boundary >= kWatchFrom) waited_from = waited();
    std::vector<char> now;
    if (!grab(now)) Fail("the window went away");
    if (have_last && now != last) {
      const double wall = WallNow();
      const double since = wall - std::floor(wall);
      if (since < 0.5) {
        lags.push_back({since * 1e3, Milliseconds(waited() - waited_from)});
        seen_this_second = true;
      } else {
        ++other_changes;
      }
    }
    have_last = true;
    last = std::move(now);
  }
  const auto cpu_to = watch.child().CpuTime();
  if (!cpu_to) Fail("the program ended early");
  const double cpu_share = Seconds(*cpu_to - *cpu_from) / Seconds(Steady::now() - wall_from);
  watch.PressKey();
  AwaitEnd(watch.child(), kEndTimeout);
  if (lags.empty()) Fail("the picture never changed");
  std::sort(lags.begin(), lags.end());
  std::vector<double> waits;
  for (const Second& second : lags) waits.push_back(second.waited_ms);
  std::sort(waits.begin(), waits.end());
  std::printf(
      "lag_median_ms %.3f lag_max_ms %.3f seconds_seen %zu other_changes %d cpu_share %.4f "
      "shared_memory %d waited_at_max_ms %.3f waited_median_ms %.3f\n",
      lags[lags.size() / 2].lag_ms, lags.back().lag_ms, lags.size(), other_changes, cpu_share,
      shared.usable() ? 1 : 0, lags.back().waited_ms, waits[waits.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "startup") == 0) return Startup(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "clock") == 0) return Clock(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0) return Idle(argc, argv);
    Fail("usage: window_probe startup|clock|idle ...");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_probe: %s\n", error.what());
    return 1;
  }
}
