#include "hosts/window/window_session.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

#include "hosts/window/address_space.h"
#include "hosts/window/display_diagnosis.h"
#include "hosts/window/held_stderr.h"
#include "hosts/window/texture_picture.h"
#include "hosts/window/wayland_probe.h"
#include "hosts/window/window_surface.h"
#include "hosts/window/ximage_picture.h"

namespace narrowfont {
namespace {

constexpr Uint32 kWindowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr const char* kTitle = "narrowfont";
// Long enough to read a file name, short enough not to stay in the way.
constexpr auto kSavedTitleTime = std::chrono::seconds(3);
// How long after the window is shown a window manager may take to tell the frame it gave it.
constexpr auto kFrameNewsTime = std::chrono::seconds(1);

}  // namespace

WindowSession::WindowSession(const Notice& notice, const WindowOptions& options)
    : notice_(notice), options_(options) {
  // The signals are EndSignals' business; SDL's handlers would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  HeldStderr probing;
  // A start that fails takes back whatever of SDL it had made, and the libraries' complaints
  // while they probed: the one line the program says is the reason.
  Size size;
  try {
    size = Start(probing);
  } catch (...) {
    probing.Discard();
    SDL_Quit();
    throw;
  }
  SDL_StartTextInput();
  if (x11_) x11_->Attach(window_);
  // Only once attached does the session know the X window to give the shape to.
  if (x11_ && options_.integer_scale) x11_->KeepShape(size);
  FollowDisplay();
}

WindowSession::~WindowSession() {
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

Size WindowSession::Start(HeldStderr& probing) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Said along with the reason nothing else worked either.
  std::string passed_over;
  try {
    if (const auto seatless = KeepSdlOffASeatlessCompositor(asked != nullptr ? asked : "")) {
      passed_over = *seatless + "; ";
    }
  } catch (const NoDisplay& error) {
    throw NoDisplayBecause(error.what());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw NoDisplayFound(passed_over, SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    throw NoDisplayFound(passed_over, "SDL found only its invisible \"" + name + "\" video driver");
  }
  driver_ = driver;
  probing.Release();
  if (IsWindowlessDriver(driver)) {
    notice_("the \"" + driver_ + "\" video driver shows no window: nothing will be " +
            "visible; end the program with Ctrl+C or kill " + std::to_string(getpid()));
  }
  if (SDL_strcasecmp(driver, "x11") == 0) x11_ = std::make_unique<X11Session>(notice_);

  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  // A NoDisplay from here on is not the display's fault.
  FitRenderingToAddressSpace(driver, static_cast<std::uint64_t>(std::max(desktop.w, 0)) *
                                         static_cast<std::uint64_t>(std::max(desktop.h, 0)));

  SDL_Rect usable{0, 0, 0, 0};
  const bool told = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
  usable_ = told ? usable : SDL_Rect{0, 0, 0, 0};
  // A fullscreen start keeps this size for the window that Alt+Enter gives back. The frame is
  // not known before the window is shown (FitIntoTheDesktop).
  const Size size = StartWindowSize({usable_.w, usable_.h}, options_.scale, options_.integer_scale);
  TellIfTheScaleIsCut(size, {usable_.w, usable_.h});
  // Centred on what is usable, not on the whole screen, whose edges a panel may cover.
  const int x = told ? usable.x + (usable.w - size.width) / 2 : SDL_WINDOWPOS_CENTERED;
  const int y = told ? usable.y + (usable.h - size.height) / 2 : SDL_WINDOWPOS_CENTERED;
  const Uint32 flags = kWindowFlags | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(kTitle, x, y, size.width, size.height, flags);
  if (window_ == nullptr) throw NoWindowOn(driver, SDL_GetError());
  // Only once attached does the session know the X window to give the shape to.
  return size;
}

std::unique_ptr<WindowPicture> WindowSession::MakePicture() const {
  if (x11_ && WindowSurface::Suits(SDL_GetWindowPixelFormat(window_))) {
    return std::make_unique<WindowSurface>(window_, options_.integer_scale, notice_);
  }
  // A screen SDL has no surface format for (30-bit deep colour): drawn in its own format all the
  // same, and put into the window by Xlib.
  if (x11_ && x11_->attached() && XImagePicture::Suits(x11_->display(), x11_->window())) {
    return std::make_unique<XImagePicture>(x11_->display(), x11_->window(), window_,
                                           options_.integer_scale, notice_);
  }
  return std::make_unique<TexturePicture>(window_, driver_.c_str(), options_.integer_scale,
                                          notice_);
}

void WindowSession::ShowOnce() {
  if (shown_) return;
  SDL_ShowWindow(window_);
  shown_ = true;
  // The window manager tells the frame's size a moment after the window is shown.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    fit_frame_until_ = PresentClock::now() + kFrameNewsTime;
  }
}

// A frame that did not get in is tried again at the next refresh, not on every poll.
bool WindowSession::FrameDue() {
  const PresentClock::time_point now = PresentClock::now();
  if (!PresentDue(last_present_, refresh_interval_, now)) return false;
  last_present_ = now;
  return true;
}

void WindowSession::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

WindowNews WindowSession::Handle(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    const auto what = event.window.event;
    if (what == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
    if (what == SDL_WINDOWEVENT_DISPLAY_CHANGED) FollowDisplay();
    for (const auto redraw :
         {SDL_WINDOWEVENT_DISPLAY_CHANGED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_EXPOSED,
          SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MAXIMIZED}) {
      if (what == redraw) return WindowNews::kRedraw;
    }
  } else if (event.type == SDL_QUIT) {
    close_requested_ = true;
  } else if (event.type == SDL_SYSWMEVENT && x11_) {
    if (x11_->TakeDroppedPress()) keys_.FeedNamelessPress();
    if (x11_->IsRepeatOfKeyHeldUnseen(*event.syswm.msg)) keys_.SkipNextPressUntilReleased();
  } else if (event.type == SDL_RENDER_DEVICE_RESET) {
    return WindowNews::kDeviceReset;
  } else if (event.type == SDL_RENDER_TARGETS_RESET) {
    return WindowNews::kRedraw;
  } else if (event.type != SDL_SYSWMEVENT) {
    // A key down with no X press behind it is SDL's own, for a key held from before.
    if (event.type == SDL_KEYDOWN && x11_ && !x11_->KeyDownFromAPress()) {
      keys_.SkipNextPressUntilReleased();
    }
    keys_.Feed(event);
  }
  return WindowNews::kNone;
}

void WindowSession::KeepUp() {
  if (x11_ && x11_->TakeDroppedPress()) keys_.FeedNamelessPress();
  RestoreTitleWhenDue();
  FitIntoTheDesktop();
}

bool WindowSession::TakeCloseRequest() { return std::exchange(close_requested_, false); }

bool WindowSession::NothingCameBy(WakeTime until, bool frame_wanted) {
  if (close_requested_) return false;
  // Sooner when the window has something of its own due: a frame waiting for its turn at the
  // display, a saved name to take off the title, the last look for the window manager's frame,
  // a press whose character has not come.
  if (frame_wanted) {
    until = std::min(until, last_present_ ? *last_present_ + refresh_interval_ : WakeTime::min());
  }
  if (title_restore_at_) until = std::min(until, *title_restore_at_);
  if (fit_frame_until_) until = std::min(until, *fit_frame_until_);
  if (const auto gives_up_at = keys_.GivesUpWaitingAt()) {
    const auto left =
        static_cast<std::int32_t>(*gives_up_at - static_cast<Uint32>(SDL_GetTicks64()));
    until = std::min(until, PresentClock::now() + std::chrono::milliseconds(left));
  }
  // Compared before the difference is taken: `until` may be time_point::min(), a frame due at
  // once, whose difference from now would overflow and read as centuries ahead.
  const auto now = PresentClock::now();
  if (until <= now) return false;
  const auto left = until - now;
  if (x11_ && x11_->attached()) return x11_->NothingCameBy(until);
  // SDL's own wait counts whole milliseconds: it takes those, and a sleep the rest, so that the
  // window is back on time rather than up to a millisecond late. The event it finds stays queued.
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(left);
  if (whole.count() > 0 && SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::int64_t>(
                                                             whole.count(), 60000)))) {
    return false;
  }
  std::this_thread::sleep_until(until);
  return false;
}

// Shown, the window has its frame from the window manager, and the frame too must fit the usable
// desktop: a title bar off the screen cannot be grabbed. Once the frame is known, or once it is
// clear there is none.
void WindowSession::FitIntoTheDesktop() {
  if (!fit_frame_until_) return;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  const bool framed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
                      top + left + bottom + right > 0;
  if (!framed && PresentClock::now() < *fit_frame_until_) return;
  fit_frame_until_.reset();
  if (!framed || usable_.w <= 0 || usable_.h <= 0) return;
  const Size room{usable_.w - left - right, usable_.h - top - bottom};
  const Size size = StartWindowSize(room, options_.scale, options_.integer_scale);
  TellIfTheScaleIsCut(size, {usable_.w, usable_.h});
  Size now;
  SDL_GetWindowSize(window_, &now.width, &now.height);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const int fitted_x = usable_.x + left + (room.width - size.width) / 2;
  const int fitted_y = usable_.y + top + (room.height - size.height) / 2;
  if (now != size) {
    if (x11_ && options_.integer_scale) x11_->KeepShape(size);
    SDL_SetWindowSize(window_, size.width, size.height);
  }
  if (now != size || x != fitted_x || y != fitted_y)
    SDL_SetWindowPosition(window_, fitted_x, fitted_y);
}

void WindowSession::TellIfTheScaleIsCut(Size size, Size usable) {
  if (options_.scale <= 0 || told_scale_cut_) return;
  const Size asked = AskedWindowSize(options_.scale, options_.integer_scale);
  if (size == asked) return;
  told_scale_cut_ = true;
  notice_("--scale " + std::to_string(options_.scale) + " asks for a " +
          std::to_string(asked.width) + "x" + std::to_string(asked.height) +
          " window, more than the desktop's " + std::to_string(usable.width) + "x" +
          std::to_string(usable.height) + " holds with the window's frame; it starts at " +
          std::to_string(size.width) + "x" + std::to_string(size.height));
}

void WindowSession::ShowSavedInTitle(const std::string& name) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - saved " + name).c_str());
  title_restore_at_ = PresentClock::now() + kSavedTitleTime;
}

void WindowSession::RestoreTitleWhenDue() {
  if (!title_restore_at_ || PresentClock::now() < *title_restore_at_) return;
  SDL_SetWindowTitle(window_, kTitle);
  title_restore_at_.reset();
}

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowSession::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  refresh_interval_ = RefreshInterval(known ? mode.refresh_rate : 0);
}

}  // namespace narrowfont
