#include "hosts/wayland/wayland_window.h"

#include <libdecor.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "fractional-scale-v1-client-protocol.h"
#include "hosts/picture/ega_png.h"
#include "hosts/picture/screenshot.h"
#include "viewporter-client-protocol.h"

namespace narrowfont {
namespace {

constexpr const char* kTitle = "narrowfont";
// The desktop entry's name, data/narrowfont.desktop: how the desktop finds the window's icon
// and name.
constexpr const char* kAppId = "narrowfont";
// Long enough to read a file name, short enough not to stay in the way.
constexpr auto kSavedTitleTime = std::chrono::seconds(3);
// How long a compositor may take to configure the new window before it counts as stuck.
constexpr auto kConfigureLimit = std::chrono::seconds(10);
// The room a title bar and a panel take on a desktop that does not say: the window starts at
// the largest whole multiple of 640x480 that fits the output less this height.
constexpr int kFrameAllowance = 96;
// wp_fractional_scale_v1 counts in 120ths.
constexpr std::uint32_t kFractionDenominator = 120;

// libdecor tells its errors without the window they belong to: there is one window at a time.
WaylandWindow* window_for_errors = nullptr;
Notice* notice_for_errors = nullptr;

std::string CompositorName() {
  const char* named = std::getenv("WAYLAND_DISPLAY");
  return named != nullptr && *named != '\0' ? named : "wayland-0";
}

void DecorationError(libdecor*, libdecor_error, const char* message) {
  if (window_for_errors != nullptr && notice_for_errors != nullptr) {
    (*notice_for_errors)(std::string("the window's frame: ") + message);
  }
}

}  // namespace

WaylandWindow::WaylandWindow(Notice notice, WindowOptions options, Notice report)
    : notice_(std::move(notice)), report_(std::move(report)), options_(options) {}

WaylandWindow::~WaylandWindow() { Close(); }

void WaylandWindow::EnterGraphics() {
  if (display_ == nullptr) Open();
  redraw_ = true;
}

void WaylandWindow::LeaveGraphics() { Close(); }

void WaylandWindow::Open() {
  end_signals_ = std::make_unique<EndSignals>();
  const std::string name = CompositorName();
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    const std::string reason = std::strerror(errno);
    end_signals_.reset();
    throw NoDisplay("no Wayland compositor answers at " + name + " (" + reason + ")");
  }
  try {
    globals_ = std::make_unique<WaylandGlobals>();
    if (!globals_->Bind(display_)) {
      throw NoDisplay("the Wayland compositor " + name + " does not answer");
    }
    if (globals_->compositor == nullptr || globals_->shm == nullptr || !globals_->xdg_wm_base) {
      throw NoDisplay("the Wayland compositor " + name +
                      " offers no desktop windows (wl_compositor, wl_shm and xdg_wm_base)");
    }
    if (globals_->seat == nullptr) {
      throw NoDisplay("the Wayland compositor " + name +
                      " offers no input seat (wl_seat), so no key could reach the window");
    }
    keyboard_ = std::make_unique<WaylandKeyboard>(globals_->seat);
    // The seat's keyboard and the outputs' scales and sizes.
    if (wl_display_roundtrip(display_) < 0) {
      throw NoDisplay("the Wayland compositor " + name + " does not answer");
    }
    surface_ = wl_compositor_create_surface(globals_->compositor);
    static const wl_surface_listener kSurfaceListener{SurfaceEnter, SurfaceLeave};
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    if (globals_->fractional_scale != nullptr && globals_->viewporter != nullptr) {
      viewport_ = wp_viewporter_get_viewport(globals_->viewporter, surface_);
      fractional_ =
          wp_fractional_scale_manager_v1_get_fractional_scale(globals_->fractional_scale, surface_);
      static const wp_fractional_scale_v1_listener kFractionalListener{PreferredScale};
      wp_fractional_scale_v1_add_listener(fractional_, &kFractionalListener, this);
    }
    FollowScale();

    window_for_errors = this;
    notice_for_errors = &notice_;
    static libdecor_interface decoration_interface{};
    decoration_interface.error = DecorationError;
    decoration_ = libdecor_new(display_, &decoration_interface);
    if (decoration_ == nullptr) throw NoDisplay("cannot frame a window on " + name);
    static libdecor_frame_interface frame_interface{};
    frame_interface.configure = Configure;
    frame_interface.close = CloseAsked;
    frame_interface.commit = Commit;
    frame_interface.dismiss_popup = DismissPopup;
    frame_ = libdecor_decorate(decoration_, surface_, &frame_interface, this);
    if (frame_ == nullptr) throw NoDisplay("cannot frame a window on " + name);
    libdecor_frame_set_title(frame_, kTitle);
    libdecor_frame_set_app_id(frame_, kAppId);
    floating_size_ = StartSize();
    if (options_.fullscreen) libdecor_frame_set_fullscreen(frame_, nullptr);
    libdecor_frame_map(frame_);

    const auto deadline = std::chrono::steady_clock::now() + kConfigureLimit;
    while (!configured_) {
      ReadEvents(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
      if (const int signal_number = EndSignals::Received()) {
        Close();
        throw EndedBySignal(signal_number);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        throw NoDisplay("the Wayland compositor " + name + " never configured the window");
      }
    }
  } catch (...) {
    Close();
    throw;
  }
  shown_ = false;
  close_requested_ = false;
  title_restore_at_.reset();
}

void WaylandWindow::Close() {
  picture_.reset();
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  frame_callback_ = nullptr;
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  frame_ = nullptr;
  if (decoration_ != nullptr) libdecor_unref(decoration_);
  decoration_ = nullptr;
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  fractional_ = nullptr;
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  viewport_ = nullptr;
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  surface_ = nullptr;
  keyboard_.reset();
  globals_.reset();
  if (display_ != nullptr) {
    wl_display_flush(display_);
    wl_display_disconnect(display_);
  }
  display_ = nullptr;
  entered_.clear();
  fraction_ = 0;
  buffer_scale_ = 1;
  configured_ = fullscreen_ = false;
  if (window_for_errors == this) window_for_errors = nullptr;
  end_signals_.reset();
}

// The largest whole multiple of 640x480 that fits the output the window will likely open on,
// as the X11 window starts; the compositor tells outputs in device pixels.
Size WaylandWindow::StartSize() const {
  Size room;
  if (globals_ && !globals_->outputs.empty()) {
    const WaylandOutput& output = *globals_->outputs.front();
    room = {output.mode.width / output.scale,
            std::max(output.mode.height / output.scale - kFrameAllowance, 0)};
  }
  if (room.width <= 0 || room.height <= 0) room = {};
  return StartWindowSize(room, options_.scale, options_.integer_scale);
}

void WaylandWindow::Configure(libdecor_frame* frame, libdecor_configuration* configuration,
                              void* data) {
  auto& self = *static_cast<WaylandWindow*>(data);
  int width = 0;
  int height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
      width <= 0 || height <= 0) {
    width = self.floating_size_.width;
    height = self.floating_size_.height;
  }
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  if (libdecor_configuration_get_window_state(configuration, &state)) {
    self.fullscreen_ = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
  }
  if (libdecor_frame_is_floating(frame)) self.floating_size_ = {width, height};
  libdecor_state* committed = libdecor_state_new(width, height);
  libdecor_frame_commit(frame, committed, configuration);
  libdecor_state_free(committed);
  self.logical_size_ = {width, height};
  self.configured_ = true;
  self.redraw_ = true;
}

void WaylandWindow::CloseAsked(libdecor_frame*, void* data) {
  static_cast<WaylandWindow*>(data)->close_requested_ = true;
}

void WaylandWindow::Commit(libdecor_frame*, void* data) {
  auto& self = *static_cast<WaylandWindow*>(data);
  wl_surface_commit(self.surface_);
}

void WaylandWindow::DismissPopup(libdecor_frame*, const char*, void*) {}

void WaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto& self = *static_cast<WaylandWindow*>(data);
  self.entered_.push_back(output);
  self.FollowScale();
}

void WaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output) {
  auto& self = *static_cast<WaylandWindow*>(data);
  std::erase(self.entered_, output);
  self.FollowScale();
}

void WaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  auto& self = *static_cast<WaylandWindow*>(data);
  if (self.fraction_ == scale) return;
  self.fraction_ = scale;
  self.redraw_ = true;
}

// The largest scale of the outputs the window is on, so that it is sharp on the sharpest; before
// it is on any, the largest of all, so that the first frame is likely drawn at the right one.
void WaylandWindow::FollowScale() {
  int scale = 1;
  if (globals_) {
    for (const auto& output : globals_->outputs) {
      const bool on_it = entered_.empty() || std::find(entered_.begin(), entered_.end(),
                                                       output->output) != entered_.end();
      if (on_it) scale = std::max(scale, output->scale);
    }
  }
  if (scale != buffer_scale_) redraw_ = true;
  buffer_scale_ = scale;
}

// The window's size in device pixels: at a fractional scale rounded as the protocol says, half
// away from zero; else the whole factor.
Size WaylandWindow::DeviceSize() const {
  if (fractional_ != nullptr && fraction_ != 0) {
    const auto scaled = [&](int logical) {
      return static_cast<int>(
          (static_cast<std::int64_t>(logical) * fraction_ + kFractionDenominator / 2) /
          kFractionDenominator);
    };
    return {scaled(logical_size_.width), scaled(logical_size_.height)};
  }
  return {logical_size_.width * buffer_scale_, logical_size_.height * buffer_scale_};
}

bool WaylandWindow::Draw(const Screen& screen, Box changed) {
  const Size device = DeviceSize();
  if (device.width <= 0 || device.height <= 0) return true;
  if (!picture_) picture_.emplace(globals_->shm, options_.integer_scale, notice_);
  const auto drawn = picture_->Draw(screen, changed, redraw_, device);
  // Nothing drawn: no buffer free (the change waits for one), or the frame is already shown.
  if (!drawn) return picture_->CanDraw(device);
  if (redraw_) {
    if (viewport_ != nullptr && fraction_ != 0) {
      wl_surface_set_buffer_scale(surface_, 1);
      wp_viewport_set_destination(viewport_, logical_size_.width, logical_size_.height);
    } else {
      if (viewport_ != nullptr) wp_viewport_set_destination(viewport_, -1, -1);
      wl_surface_set_buffer_scale(surface_, buffer_scale_);
    }
  }
  const Box& damage = drawn->damage;
  wl_surface_attach(surface_, drawn->buffer, 0, 0);
  if (globals_->compositor_version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface_, damage.x, damage.y, damage.width, damage.height);
  } else {
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  }
  static const wl_callback_listener kFrameListener{FrameDone};
  frame_callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_callback_, &kFrameListener, this);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  redraw_ = false;
  return true;
}

void WaylandWindow::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto& self = *static_cast<WaylandWindow*>(data);
  wl_callback_destroy(callback);
  if (self.frame_callback_ == callback) self.frame_callback_ = nullptr;
}

bool WaylandWindow::ShowFrame(const Screen& screen, Box changed) {
  screen_ = &screen;
  if (surface_ == nullptr) return true;
  if (changed.Empty() && !redraw_) {
    frame_pending_ = false;
    return true;
  }
  // One frame at a time on its way to the glass; the next goes once the compositor drew it.
  if (!configured_ || frame_callback_ != nullptr || !Draw(screen, changed)) {
    frame_pending_ = true;
    return false;
  }
  frame_pending_ = false;
  shown_ = true;
  return true;
}

void WaylandWindow::ReadEvents(std::optional<WakeTime> until) {
  int dispatched = 0;
  while (wl_display_prepare_read(display_) != 0) {
    const int count = wl_display_dispatch_pending(display_);
    if (count < 0) Lost();
    dispatched += count;
  }
  // What was asked for goes out before the sleep; a full socket takes the rest on the next pass.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    Lost();
  }
  pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
  const int ready = until && dispatched == 0 ? EndSignals::PollUntil({&connection, 1}, *until)
                                             : poll(&connection, 1, 0);
  if (ready > 0) {
    if (wl_display_read_events(display_) < 0) Lost();
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) Lost();
}

void WaylandWindow::Lost() {
  const int error = wl_display_get_error(display_);
  throw std::runtime_error("the Wayland compositor " + CompositorName() + " went away" +
                           (error != 0 ? std::string(": ") + std::strerror(error) : ""));
}

// `wake_by`, or sooner when the window has something of its own due: a frame that can go now,
// a key's repeat, a saved name to take off the title.
WakeTime WaylandWindow::WakeBy(WakeTime wake_by) const {
  WakeTime until = wake_by;
  if ((redraw_ || frame_pending_) && configured_ && frame_callback_ == nullptr &&
      (!picture_ || picture_->CanDraw(DeviceSize()))) {
    until = WakeTime::min();
  }
  if (const auto repeat = keyboard_->NextRepeatAt()) until = std::min(until, *repeat);
  if (title_restore_at_) until = std::min(until, *title_restore_at_);
  return until;
}

std::optional<KeyEvent> WaylandWindow::TakeKey(std::optional<WakeTime> wake_by) {
  if (display_ != nullptr) {
    std::optional<WakeTime> until;
    if (wake_by && !close_requested_) until = WakeBy(*wake_by);
    ReadEvents(until);
  }
  if (const int signal_number = EndSignals::Received()) {
    Close();
    throw EndedBySignal(signal_number);
  }
  if (display_ == nullptr) return std::nullopt;
  if (title_restore_at_ && std::chrono::steady_clock::now() >= *title_restore_at_) {
    SetTitle(kTitle);
    title_restore_at_.reset();
  }
  while (const auto keystroke = keyboard_->Take()) {
    if (keystroke->window_key == WindowKey::kNone) return keystroke->press;
    RunWindowKey(keystroke->window_key);
  }
  if (close_requested_) {
    close_requested_ = false;
    return KeyEvent{kCloseKey, {}, 0};
  }
  return std::nullopt;
}

void WaylandWindow::RunWindowKey(WindowKey key) {
  if (key == WindowKey::kScreenshot) {
    // The frame last offered; keys are read only after one was.
    if (screen_ == nullptr) return;
    // A picture not saved is told, and the program carries on.
    try {
      const std::string name = SaveScreenshot(*screen_);
      if (report_) report_(name);
      SetTitle(std::string(kTitle) + " - saved " + name);
      title_restore_at_ = std::chrono::steady_clock::now() + kSavedTitleTime;
    } catch (const PictureError& error) {
      notice_(std::string("screenshot not saved: ") + error.what());
    }
  } else if (key == WindowKey::kToggleFullscreen) {
    if (fullscreen_) {
      libdecor_frame_unset_fullscreen(frame_);
    } else {
      libdecor_frame_set_fullscreen(frame_, nullptr);
    }
  }
}

void WaylandWindow::SetTitle(const std::string& title) {
  libdecor_frame_set_title(frame_, title.c_str());
}

}  // namespace narrowfont
