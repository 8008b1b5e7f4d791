/*
 * Runs a terminal emulator in a virtual X server with a home folder of its own, and judges the
 * picture it shows against the headless frame. StartLine writes a shell script that leaves its
 * results as files in the scratch folder, launches the terminal on it and remembers the window
 * that appears. WaitForPicture then grabs the screen again and again and hands it to
 * ReadShownPicture, which finds the picture, checks it and reads its clock. EndWithKey ends the
 * program and reads the files the script left, so it needs a window from an earlier start.
 */
#include "terminal/terminal_in_x.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "support/clock_reader.h"
#include "support/ega_colours.h"
#include "terminal/captured_cells.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 640;
constexpr int kHeight = 350;

// Takes the palette entry with the smallest sum of squared channel differences: 0xABABAB is only 3
// away from 0xAAAAAA, so rounding in the terminal does no harm. On a tie the lower index stays,
// and bits above the low 24 are ignored.
std::uint8_t NearestEga(std::uint32_t rgb) {
  std::uint8_t best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < kEgaColours.size(); ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>(rgb >> shift & 0xFF) -
                     static_cast<long>(kEgaColours[i] >> shift & 0xFF);
      distance += d * d;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

// Black as the program paints it; a terminal's dark grey default background is not.
bool Black(std::uint32_t rgb) {
  // Each channel may reach 0x0F. NearestEga would be too lenient here: a background of 0x1E1E1E is
  // nearest to black, yet fails this test.
  return (rgb >> 16 & 0xFF) < 0x10 && (rgb >> 8 & 0xFF) < 0x10 && (rgb & 0xFF) < 0x10;
}

std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// The processes whose HOME is `home`: the terminal and whatever it started. A terminal may leave
// a process of its own behind when it ends (konsole did, under load), which is not our child and
// so neither stopped nor reaped with it.
std::vector<pid_t> ProcessesAtHome(const std::filesystem::path& home) {
  const std::string entry = "HOME=" + home.native();
  std::vector<pid_t> found;
  // With an error code, a /proc that cannot be opened gives an empty range instead of an
  // exception.
  std::error_code ignored;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = process.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream environ(process.path() / "environ", std::ios::binary);
    const std::string variables{std::istreambuf_iterator<char>(environ), {}};
    for (std::size_t at = 0; at < variables.size();) {
      // Entries in environ end in a NUL; the minimum covers a last one without it. The whole entry
      // is compared, so a home ending in -12 is not taken for one ending in -1.
      const std::size_t end = std::min(variables.find('\0', at), variables.size());
      if (variables.compare(at, end - at, entry) == 0) {
        found.push_back(static_cast<pid_t>(std::stol(name)));
        break;
      }
      at = end + 1;
    }
  }
  return found;
}

}  // namespace

// Works in stages: find the title, sample one pixel for each EGA pixel, check that the scaled
// blocks are even and the surround black, then compare with the frame for the time shown. Only the
// first fault is kept, and time stays empty unless the clock could be read.
ShownPicture ReadShownPicture(const ScreenPicture& screen, const ScreenBox& window, int scale_x,
                              int scale_y, int margin) {
  ShownPicture shown;
  // The picture is found by its title, whatever the time and whatever the terminal draws around
  // it (menus, scroll bars): the title's first pixel and the strip of the frame that holds it.
  static const std::vector<std::uint8_t> reference = HeadlessFrame("00:00:00");
  // The first pixel in row order that is not black: index 650 would be x 10, y 1. Static, like the
  // reference, so that repeated polling does not make the headless frame again.
  static const std::pair<int, int> title = [] {
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if (reference[static_cast<std::size_t>(i)] != 0) return std::pair{i % kWidth, i / kWidth};
    }
    return std::pair{0, 0};
  }();
  const auto [title_x, title_y] = title;
  const std::uint8_t title_colour = reference[static_cast<std::size_t>(title_y * kWidth + title_x)];
  // Cut to the screen, as the grab holds nothing beyond it: a window at x 100, 800 wide, on a
  // screen 820 wide keeps 720 columns.
  const ScreenBox inside{std::max(window.x, 0), std::max(window.y, 0),
                         std::min(window.width, screen.width - std::max(window.x, 0)),
                         std::min(window.height, screen.height - std::max(window.y, 0))};
  const int width = kWidth * scale_x;
  const int height = kHeight * scale_y;
  auto fits = [&](int x, int y) {
    return x >= inside.x && y >= inside.y && x + width <= inside.x + inside.width &&
           y + height <= inside.y + inside.height;
  };
  auto title_strip_matches = [&](int origin_x, int origin_y) {
    for (int y = title_y; y < title_y + 14; ++y) {
      for (int x = title_x; x < title_x + 160; ++x) {
        if (NearestEga(screen.At(origin_x + x * scale_x, origin_y + y * scale_y)) !=
            reference[static_cast<std::size_t>(y * kWidth + x)])
          return false;
      }
    }
    return true;
  };
  std::optional<std::pair<int, int>> origin;
  for (int y = inside.y; y < inside.y + inside.height && !origin; ++y) {
    for (int x = inside.x; x < inside.x + inside.width && !origin; ++x) {
      // A cheap filter: only pixels of the title's colour are worth the strip comparison.
      if (NearestEga(screen.At(x, y)) != title_colour) continue;
      // Steps back from the title's pixel to the picture's corner: with the title at frame x 10,
      // scale 2 and a hit at screen x 120, the corner is at 100.
      const int origin_x = x - title_x * scale_x;
      const int origin_y = y - title_y * scale_y;
      // The order matters: fits must hold before the strip is read, or the reads could leave the
      // window.
      if (fits(origin_x, origin_y) && title_strip_matches(origin_x, origin_y)) {
        origin = {origin_x, origin_y};
      }
    }
  }
  if (!origin) {
    shown.faults = "no picture of " + std::to_string(width) + "x" + std::to_string(height) +
                   " wholly inside the window";
    return shown;
  }
  shown.box = {origin->first, origin->second, width, height};
  const ScreenBox& box = shown.box;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The top left pixel stands for its block, and the loops below hold the rest of the block to
      // it. At scale 2 by 2 that is four screen pixels for one EGA pixel.
      const std::uint8_t colour = NearestEga(screen.At(box.x + x * scale_x, box.y + y * scale_y));
      frame[static_cast<std::size_t>(y * kWidth + x)] = colour;
      for (int dy = 0; dy < scale_y; ++dy) {
        for (int dx = 0; dx < scale_x; ++dx) {
          if (NearestEga(screen.At(box.x + x * scale_x + dx, box.y + y * scale_y + dy)) == colour)
            continue;
          if (shown.faults.empty()) {
            shown.faults = "EGA pixel " + Where(x, y) + " is no even block of screen pixels";
          }
        }
      }
    }
  }
  // A band of margin pixels around the picture, cut to the window; a margin of 0 checks nothing
  // outside the picture.
  for (int y = std::max(inside.y, box.y - margin);
       y < std::min(inside.y + inside.height, box.y + height + margin); ++y) {
    for (int x = std::max(inside.x, box.x - margin);
         x < std::min(inside.x + inside.width, box.x + width + margin); ++x) {
      const bool in_picture = x >= box.x && x < box.x + width && y >= box.y && y < box.y + height;
      if (!in_picture && !Black(screen.At(x, y)) && shown.faults.empty()) {
        // Counted from the picture's corner, so a negative number means left of it or above it.
        shown.faults = "not black beside the picture at " + Where(x - box.x, y - box.y);
      }
    }
  }
  if (!shown.faults.empty()) return shown;
  const auto time_text = ReadClockText(frame);
  if (!time_text) {
    shown.faults = "no clock where it belongs";
    return shown;
  }
  shown.time = *time_text;
  // The reference is drawn for the time just read, so a running clock is no difference in itself.
  shown.faults = FrameDifferences(frame, HeadlessFrame(*time_text));
  return shown;
}

// The process id in the folder's name keeps test runs at the same time apart. If the X server does
// not come up, x_ stays null, and StartLine must not be called.
TerminalInX::TerminalInX(const std::string& name, const std::string& screen) {
  scratch_ = std::filesystem::temp_directory_path() /
             ("narrowfont-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(scratch_);
  std::filesystem::create_directories(scratch_ / "run");
  ::chmod((scratch_ / "run").c_str(), 0700);
  server_ = std::make_unique<VirtualXServer>(scratch_ / "xvfb.log", kTerminalDisplays, screen);
  if (!server_->ready()) return;
  x_ = std::make_unique<XConnection>(server_->display_name());
}

// The terminal goes first, then whatever it left running, while the X server still stands.
// Leftovers must be gone before the folder is removed, as they could still write into it. After a
// failure the folder stays for a look at its logs.
TerminalInX::~TerminalInX() {
  terminal_.reset();
  for (const pid_t left : ProcessesAtHome(scratch_)) kill(left, SIGKILL);
  // SIGKILL does not wait for the process to end, so this does, for 5 s at most.
  Eventually([&] { return ProcessesAtHome(scratch_).empty(); }, 5s);
  x_.reset();
  server_.reset();
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(scratch_);
}

// The 120x32 cells of 6x13 make 720x416 pixels, room for the 640x350 picture with some black
// around it. The second list is the word that comes before the command to run.
TerminalCommand SixelXterm() {
  return {{"xterm", "-ti", "vt340", "-geometry", "120x32+0+0", "-fn", "6x13", "-b", "0", "-xrm",
           "XTerm*decTerminalID: vt340", "-xrm", "XTerm*numColorRegisters: 16", "-xrm",
           "XTerm*maxGraphicSize: 640x350"},
          {"-e"},
          {}};
}

bool TerminalInX::Start(const TerminalCommand& command,
                        const std::vector<std::string>& program_arguments,
                        const std::string& after_program) {
  // The single quotes keep spaces and shell characters in an argument literal, so an argument must
  // not contain a single quote.
  std::string line = std::string("'") + kProgram + "' --terminal";
  for (const std::string& argument : program_arguments) line += " '" + argument + "'";
  // The status must be saved directly after the program, since the next command replaces it.
  return StartLine(command, line + " 2> errors\necho $? > status", after_program);
}

// The script records the terminal's settings before and after the program line, in that order, and
// the file after tells EndWithKey that the line has finished. A caller's own line has to write
// status itself if EndWithKey is to be used.
bool TerminalInX::StartLine(const TerminalCommand& command, const std::string& program_line,
                            const std::string& after_program) {
  const std::filesystem::path script = scratch_ / "run.sh";
  std::ofstream run(script);
  run << "cd '" << scratch_.native() << "' || exit 1\n"
      << "stty -g > before\n"
      << program_line << "\nstty -g > after\n"
      << after_program;
  // Flushes the script to disk before the shell in the terminal reads it.
  run.close();
  Launch launch;
  launch.arguments = command.arguments;
  launch.arguments.insert(launch.arguments.end(), command.run_word.begin(), command.run_word.end());
  launch.arguments.insert(launch.arguments.end(), {"sh", script.native()});
  // Its own home: no settings of the user's, and what it saves stays in the scratch folder.
  launch.environment = {{"DISPLAY", server_->display_name()},
                        {"HOME", scratch_.native()},
                        {"XDG_CONFIG_HOME", (scratch_ / "config").native()},
                        {"XDG_CACHE_HOME", (scratch_ / "cache").native()},
                        {"XDG_DATA_HOME", (scratch_ / "data").native()},
                        {"XDG_STATE_HOME", (scratch_ / "state").native()},
                        {"XDG_RUNTIME_DIR", (scratch_ / "run").native()}};
  // A UTF-8 locale, whatever the run's (a CI job's is often unset, the C locale): xterm in the C
  // locale takes the bytes of a block character for Latin-1, some of them C1 controls that
  // protect cells from erasing, so the picture's black surround could not be drawn.
  launch.environment.emplace_back("LANG", "C.UTF-8");
  launch.environment.insert(launch.environment.end(), command.environment.begin(),
                            command.environment.end());
  // LC_ALL and LC_CTYPE would override the LANG set above; TMUX and STY would make the program
  // seem to run inside a multiplexer.
  launch.unset = {"COLORTERM",       "TMUX",   "STY",     "DBUS_SESSION_BUS_ADDRESS",
                  "WAYLAND_DISPLAY", "LC_ALL", "LC_CTYPE"};
  launch.output = scratch_ / "terminal.log";
  // Listed before the launch, since the terminal's window is known only by not being in this set.
  const std::set<Window> before = x_->TopLevelWindows();
  terminal_ = std::make_unique<ChildProcess>(launch);
  if (!terminal_->started()) return false;
  window_ = x_->WaitForNewWindow(before, std::chrono::steady_clock::now() + 20s);
  return window_.has_value();
}

std::optional<ScreenBox> TerminalInX::WindowBox() {
  if (!window_) return std::nullopt;
  return x_->Placement(*window_);
}

ShownPicture TerminalInX::WaitForPicture(int scale_x, int scale_y, int margin,
                                         const std::string& other_than_time) {
  // Each successful grab replaces this, so on a timeout the caller gets the faults of the last
  // one. A picture caught half drawn is simply tried again.
  ShownPicture shown{"no window", "", {}};
  Eventually(
      [&] {
        const auto box = WindowBox();
        const auto screen = x_->GrabScreen();
        if (!box || !screen) return false;
        shown = ReadShownPicture(*screen, *box, scale_x, scale_y, margin);
        return shown.faults.empty() && shown.time != other_than_time;
      },
      30s);
  return shown;
}

bool TerminalInX::PressKey(const std::string& key) {
  const auto box = WindowBox();
  if (!box) return false;
  Launch press;
  // Without a window manager, X gives keys to the window under the pointer, so the pointer goes to
  // the window's middle first.
  press.arguments = {"xdotool",
                     "mousemove",
                     std::to_string(box->x + box->width / 2),
                     std::to_string(box->y + box->height / 2),
                     "key",
                     key};
  press.environment = {{"DISPLAY", server_->display_name()}};
  return RunTool(press);
}

std::string TerminalInX::EndWithKey() {
  if (!WindowBox()) return "no window";
  if (!PressKey("q")) return "xdotool failed";
  if (!Eventually([&] { return std::filesystem::exists(scratch_ / "after"); }, 30s)) {
    return "the program did not end at a key";
  }
  // The shell may still be writing it.
  Eventually([&] { return !FileBytes(scratch_ / "after").empty(); }, 30s);
  // Complete by now, because the script writes it before after.
  if (FileBytes(scratch_ / "status") != "0\n") return "status " + FileBytes(scratch_ / "status");
  if (FileBytes(scratch_ / "before") != FileBytes(scratch_ / "after")) {
    return "the terminal's settings changed";
  }
  return "";
}

void TerminalInX::SaveWindow(const std::string& file_name) {
  const auto screen = x_->GrabScreen();
  const auto window = WindowBox();
  if (!screen || !window) return;
  const ScreenBox box{std::max(window->x, 0), std::max(window->y, 0),
                      std::min(window->width, screen->width - std::max(window->x, 0)),
                      std::min(window->height, screen->height - std::max(window->y, 0))};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(box.width * box.height));
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      pixels[static_cast<std::size_t>(y * box.width + x)] = screen->At(box.x + x, box.y + y);
    }
  }
  // An unset or empty variable means the scratch folder, where the picture is removed with the
  // rest if the test passes.
  const char* folder = std::getenv("NARROWFONT_TERMINAL_PICTURES");
  WriteRgbPng(box.width, box.height, pixels,
              (folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : scratch_) /
                  file_name);
}

std::string TerminalInX::Messages() const {
  return "program: " + FileBytes(scratch_ / "errors") +
         "\nterminal: " + FileBytes(scratch_ / "terminal.log");
}

}  // namespace narrowfont::testing
