#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace narrowfont::testing {

// A rectangle on the root window, in screen pixels.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the screen shows, as 0xRRGGBB per pixel, row by row.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The largest 4:3 rectangle that fits the window, centred: where the 640x350 screen belongs,
// shown as a 4:3 monitor showed it.
ScreenBox PictureArea(ScreenBox window);

// A client connection of a test's or benchmark's own to an X server, to look at windows the way
// a user sees them. X errors (such as asking about a window that has just gone) are ignored, not
// fatal.
class XConnection {
 public:
  explicit XConnection(const std::string& display_name);
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  bool open() const { return display_ != nullptr; }
  // For requests of extensions this class does not make, such as XTest's.
  Display* display() const { return display_; }
  // A viewable window whose title (WM_NAME or _NET_WM_NAME) is exactly `title`.
  std::optional<Window> FindShownWindow(const std::string& title);
  // The root window's children, shown or not.
  std::set<Window> TopLevelWindows();
  // A viewable top-level window of at least 320 pixels' width that is not among `before`, as
  // soon as there is one; nothing by the deadline. (SDL keeps small unmapped helper windows too.)
  std::optional<Window> WaitForNewWindow(const std::set<Window>& before,
                                         std::chrono::steady_clock::time_point deadline);
  // Where the window lies on the screen, its border excluded; nothing unless it is viewable.
  std::optional<ScreenBox> Placement(Window window);
  std::optional<ScreenPicture> GrabScreen();
  // What the window shows in `part`, in the window's own coordinates.
  std::optional<ScreenPicture> GrabWindow(Window window, ScreenBox part);

  // A press and release of the key with this X key code, through the XTest extension, into the
  // window with the keyboard: also a key that has no name xdotool could give.
  bool PressKeyCode(unsigned code);
  // Whether the keyboard's focus is on `window` or a window inside it.
  bool HasFocus(Window window);
  // Whether the keymap gives the key code no key symbol at all.
  bool HasNoKeySymbol(unsigned code);
  // How soon and how often a held key repeats, for the whole server.
  bool SetKeyRepeat(unsigned delay_ms, unsigned interval_ms);

 private:
  bool HasTitle(Window window, const std::string& title);
  std::optional<Window> Search(Window parent, const std::string& title);

  Display* display_ = nullptr;
};

}  // namespace narrowfont::testing
