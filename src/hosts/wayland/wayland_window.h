#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/signals/end_signals.h"
#include "hosts/wayland/wayland_globals.h"
#include "hosts/wayland/wayland_keyboard.h"
#include "hosts/wayland/wayland_picture.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/window_factory.h"
#include "platform/front_end.h"

struct libdecor;
struct libdecor_configuration;
struct libdecor_frame;
struct wl_callback;
struct wl_display;
struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace narrowfont {

// The EGA screen in a Wayland window of its own: an xdg toplevel framed by libdecor (by the
// compositor itself where it draws frames), its picture drawn on the CPU by the window's picture
// code (SurfacePicture) into wl_shm buffers in the output's device pixels, so that at 2x every
// EGA pixel is a block of whole device pixels. Only the pixels that show a change are drawn and
// damaged, and at most one frame waits for the compositor at a time (a frame callback). While
// no key is waiting it sleeps on the compositor's connection until the moment it is given, a
// key, a repeat or another event.
//
// Keys and host keys as in the X11 window: PrintScreen saves a screenshot, Alt+Enter toggles
// fullscreen, the close button is Esc, every other key is the program's.
class WaylandWindow : public FrontEnd {
 public:
  static constexpr PcKey kCloseKey = PcKey::kEscape;

  WaylandWindow(Notice notice, WindowOptions options, Notice report = nullptr);
  ~WaylandWindow() override;
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, Box changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

 private:
  static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void CloseAsked(libdecor_frame* frame, void* data);
  static void Commit(libdecor_frame* frame, void* data);
  static void DismissPopup(libdecor_frame* frame, const char* seat_name, void* data);
  static void SurfaceEnter(void* data, wl_surface* surface, wl_output* output);
  static void SurfaceLeave(void* data, wl_surface* surface, wl_output* output);
  static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, std::uint32_t scale);
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);

  void Open();
  void Close();
  Size StartSize() const;
  void FollowScale();
  Size DeviceSize() const;
  bool Draw(const Screen& screen, Box changed);
  // Reads what the compositor sent; with `until`, first sleeps until something comes or then.
  void ReadEvents(std::optional<WakeTime> until);
  WakeTime WakeBy(WakeTime wake_by) const;
  void RunWindowKey(WindowKey key);
  void SetTitle(const std::string& title);
  [[noreturn]] void Lost();

  Notice notice_;
  Notice report_;
  WindowOptions options_;
  std::unique_ptr<EndSignals> end_signals_;

  wl_display* display_ = nullptr;
  std::unique_ptr<WaylandGlobals> globals_;
  std::unique_ptr<WaylandKeyboard> keyboard_;
  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  libdecor* decoration_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  wl_callback* frame_callback_ = nullptr;  // the last frame's, until the compositor drew it

  std::vector<wl_output*> entered_;  // the outputs the window is on
  int buffer_scale_ = 1;
  std::uint32_t fraction_ = 0;  // the preferred scale in 120ths, when the compositor tells one
  Size floating_size_;          // logical, the window's size when neither fullscreen nor tiled
  Size logical_size_;           // the size last configured
  bool configured_ = false;
  bool fullscreen_ = false;

  std::optional<WaylandPicture> picture_;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  bool redraw_ = false;             // the whole picture is to be drawn anew
  bool frame_pending_ = false;      // a change waits for the compositor
  bool shown_ = false;
  bool close_requested_ = false;
  std::optional<std::chrono::steady_clock::time_point> title_restore_at_;
};

}  // namespace narrowfont
