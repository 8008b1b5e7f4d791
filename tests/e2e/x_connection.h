#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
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

// The test's own client connection to an X server, to look at windows the way a user sees them.
// X errors (such as asking about a window that has just gone) are ignored, not fatal.
class XConnection {
 public:
  explicit XConnection(const std::string& display_name);
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  bool open() const { return display_ != nullptr; }
  // A viewable window whose title (WM_NAME or _NET_WM_NAME) is exactly `title`.
  std::optional<Window> FindShownWindow(const std::string& title);
  // Where the window lies on the screen, its border excluded.
  std::optional<ScreenBox> Placement(Window window);
  std::optional<ScreenPicture> GrabScreen();

 private:
  bool HasTitle(Window window, const std::string& title);
  std::optional<Window> Search(Window parent, const std::string& title);

  Display* display_ = nullptr;
};

}  // namespace narrowfont::testing
