/*
 * Looks at an X display as an ordinary client and sends it keys: windows are found by title or by
 * being new, placed on the screen and read out as pixels. The constructor opens the connection the
 * methods share; if that fails the display stays null, and PressKeyCode, HasNoKeySymbol and
 * SetKeyRepeat must not be called. X errors are swallowed, so a window that vanishes halfway shows
 * up as a failed return value, which becomes an empty or false result.
 */
#include "x_server/x_connection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <thread>

namespace narrowfont::testing {
namespace {

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The 8-bit channel an X pixel holds under `mask`.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // Without this an empty mask would shift by the full width and divide by zero.
  if (mask == 0) return 0;
  const auto value = (pixel & mask) >> std::countr_zero(mask);
  const auto top = mask >> std::countr_zero(mask);
  // Scales a channel of another width to 0..255: under the 5-bit mask 0xF800 a value of 16 becomes
  // 16 * 255 / 31 = 131, and 31 becomes 255.
  return static_cast<std::uint32_t>(value * 255 / top);
}

}  // namespace

// Cross-multiplying compares the shapes without fractions, and adding 1 or 2 before dividing
// rounds to the nearest pixel. A 1920x1080 window is too wide: the area is 1440x1080, moved 240
// right. One of 1280x1024 is too tall: 1280x960, moved 32 down.
ScreenBox PictureArea(ScreenBox window) {
  ScreenBox area = window;
  if (window.width * 3 > window.height * 4) {
    area.width = (window.height * 4 + 1) / 3;
  } else {
    area.height = (window.width * 3 + 2) / 4;
  }
  area.x += (window.width - area.width) / 2;
  area.y += (window.height - area.height) / 2;
  return area;
}

XConnection::XConnection(const std::string& display_name) {
  // The handler holds for the whole process and stays after this object is gone; Xlib's default
  // one would end the process.
  XSetErrorHandler(&IgnoreXError);
  display_ = XOpenDisplay(display_name.c_str());
}

XConnection::~XConnection() {
  if (display_) XCloseDisplay(display_);
}

bool XConnection::HasTitle(Window window, const std::string& title) {
  for (const char* property_name : {"WM_NAME", "_NET_WM_NAME"}) {
    const Atom property = XInternAtom(display_, property_name, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 1024 bytes of the title are read.
    if (XGetWindowProperty(display_, window, property, 0, 256, False, AnyPropertyType, &type,
                           &format, &items, &remaining, &data) != Success) {
      continue;
    }
    const bool same =
        data && format == 8 && std::string(reinterpret_cast<const char*>(data), items) == title;
    if (data) XFree(data);
    if (same) return true;
  }
  return false;
}

// Goes depth first, each window before its children, so an outer window with the title wins over
// one inside it.
std::optional<Window> XConnection::Search(Window parent, const std::string& title) {
  Window root = None;
  Window grandparent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, parent, &root, &grandparent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    found = HasTitle(children[i], title) ? std::optional<Window>(children[i])
                                         : Search(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> XConnection::FindShownWindow(const std::string& title) {
  if (!display_) return std::nullopt;
  XSync(display_, False);
  return Search(DefaultRootWindow(display_), title);
}

std::set<Window> XConnection::TopLevelWindows() {
  std::set<Window> windows;
  if (!display_) return windows;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    windows.insert(children, children + count);
  }
  if (children) XFree(children);
  return windows;
}

std::optional<Window> XConnection::WaitForNewWindow(
    const std::set<Window>& before, std::chrono::steady_clock::time_point deadline) {
  while (display_ && std::chrono::steady_clock::now() < deadline) {
    for (const Window window : TopLevelWindows()) {
      if (before.count(window) != 0) continue;
      // A new window that is still unmapped or too narrow is not remembered, so later rounds look
      // at it again.
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) &&
          attributes.map_state == IsViewable && attributes.width >= 320) {
        return window;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::nullopt;
}

std::optional<ScreenBox> XConnection::Placement(Window window) {
  if (!display_) return std::nullopt;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  int x = 0;
  int y = 0;
  Window child = None;
  // The attributes' x and y are relative to the parent, which may be a window manager's frame, so
  // the window's origin is translated to the root.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return ScreenBox{x, y, attributes.width, attributes.height};
}

std::optional<ScreenPicture> XConnection::GrabScreen() {
  if (!display_) return std::nullopt;
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, root, &attributes)) return std::nullopt;
  return GrabWindow(root, {0, 0, attributes.width, attributes.height});
}

std::optional<ScreenPicture> XConnection::GrabWindow(Window window, ScreenBox part) {
  if (!display_ || part.width <= 0 || part.height <= 0) return std::nullopt;
  // A part reaching outside the window makes the server refuse; with the error ignored, the image
  // is null.
  XImage* image = XGetImage(display_, window, part.x, part.y, static_cast<unsigned>(part.width),
                            static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  ScreenPicture picture{part.width, part.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) *
                         static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels.push_back(Channel(pixel, image->red_mask) << 16 |
                               Channel(pixel, image->green_mask) << 8 |
                               Channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

bool XConnection::PressKeyCode(unsigned code) {
  // CurrentTime is 0 and serves here as a delay of none. The sync below returns once the server
  // has handled both events, not once the window has.
  const bool sent = XTestFakeKeyEvent(display_, code, True, CurrentTime) != 0 &&
                    XTestFakeKeyEvent(display_, code, False, CurrentTime) != 0;
  XSync(display_, False);
  return sent;
}

bool XConnection::HasFocus(Window window) {
  if (!display_) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  const Window root = DefaultRootWindow(display_);
  // The focus may be on an inner window, so the walk climbs through its parents. None and
  // PointerRoot are not windows, and the walk stops at the root, so asking about the root itself
  // gives false.
  while (focus != None && focus != PointerRoot && focus != root) {
    if (focus == window) return true;
    Window focus_root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, focus, &focus_root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

bool XConnection::HasNoKeySymbol(unsigned code) {
  int per_code = 0;
  KeySym* symbols = XGetKeyboardMapping(display_, static_cast<KeyCode>(code), 1, &per_code);
  if (symbols == nullptr) return true;
  bool none = true;
  // A code can have several symbols, such as plain and shifted; a single one set is enough for
  // false.
  for (int i = 0; i < per_code; ++i) none = none && symbols[i] == NoSymbol;
  XFree(symbols);
  return none;
}

bool XConnection::SetKeyRepeat(unsigned delay_ms, unsigned interval_ms) {
  const bool set = XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_ms, interval_ms) != 0;
  XSync(display_, False);
  return set;
}

}  // namespace narrowfont::testing
