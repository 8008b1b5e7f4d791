#include "hosts/window/window_front_end.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>

#include "hosts/picture/ega_png.h"
#include "hosts/picture/screenshot.h"
#include "platform/screen/screen.h"
#include "hosts/window/address_space.h"
#include "hosts/window/display_diagnosis.h"
#include "hosts/window/held_stderr.h"
#include "hosts/window/wayland_probe.h"

namespace narrowfont {
namespace {

constexpr Uint32 kWindowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr const char* kTitle = "narrowfont";
// Long enough to read a file name, short enough not to stay in the way.
constexpr auto kSavedTitleTime = std::chrono::seconds(3);
// How long after the window is shown a window manager may take to tell the frame it gave it.
constexpr auto kFrameNewsTime = std::chrono::seconds(1);

// Runs `undo` when the scope is left, unless dismissed first.
template <typename Undo>
class ScopeGuard {
 public:
  explicit ScopeGuard(Undo undo) : undo_(std::move(undo)) {}
  ~ScopeGuard() {
    if (armed_) undo_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  void Dismiss() { armed_ = false; }

 private:
  Undo undo_;
  bool armed_ = true;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(Notice notice, WindowOptions options, Notice report) {
  return std::make_unique<WindowFrontEnd>(std::move(notice), options, std::move(report));
}

void WindowFrontEnd::EnterGraphics() {
  if (window_ == nullptr) OpenWindow();
  redraw_ = true;
}

void WindowFrontEnd::LeaveGraphics() { CloseWindow(); }

void WindowFrontEnd::OpenWindow() {
  // The signals are EndSignals' business; SDL's handlers would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  HeldStderr probing;
  // A start that fails takes back whatever of SDL it had made, and the libraries' complaints
  // while they probed: the one line the program says is the reason.
  bool video_started = false;
  ScopeGuard undo([&] {
    if (video_started) QuitVideo();
    probing.Discard();
  });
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
  video_started = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    throw NoDisplayFound(passed_over, "SDL found only its invisible \"" + name + "\" video driver");
  }
  probing.Release();
  if (IsWindowlessDriver(driver)) {
    notice_("the \"" + std::string(driver) + "\" video driver shows no window: nothing will be " +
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
  told_scale_cut_ = false;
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
  if (x11_ && WindowSurface::Suits(SDL_GetWindowPixelFormat(window_))) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = std::make_unique<WindowSurface>(window_, options_.integer_scale);
  } else {
    // No SDL_RENDERER_PRESENTVSYNC: presenting must not hold up the poll.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr || !MakeFrameTexture()) throw NoWindowOn(driver, SDL_GetError());
  }
  undo.Dismiss();
  SDL_StartTextInput();
  keys_ = KeyTranslator();
  if (x11_) x11_->Attach(window_);
  if (x11_ && options_.integer_scale) x11_->KeepShape(size);
  last_present_.reset();
  FollowDisplay();
  shown_ = false;
  frame_pending_ = false;
  close_requested_ = false;
  title_restore_at_.reset();
  fit_frame_until_.reset();
}

void WindowFrontEnd::CloseWindow() {
  if (window_ != nullptr) QuitVideo();
}

// Whatever of the window there is, and SDL's video with it.
void WindowFrontEnd::QuitVideo() {
  surface_.reset();
  ResetTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  told_unscaled_ = told_no_frame_texture_ = told_lock_failed_ = false;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  x11_.reset();
}

bool WindowFrontEnd::MakeFrameTexture() {
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

// After the graphics device was lost, textures are to be made anew; the next present does it.
void WindowFrontEnd::ResetTextures() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  scaled_ = frame_ = nullptr;
  scaled_size_ = {};
}

// A device that is lost for a while refuses the texture until it is back; the frame waits.
bool WindowFrontEnd::EnsureFrameTexture() {
  if (frame_ != nullptr) return true;
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    TellOnce(told_no_frame_texture_,
             std::string("cannot make the window's frame texture, the picture waits: ") +
                 SDL_GetError());
    return false;
  }
  told_no_frame_texture_ = false;
  return true;
}

// A fault that lasts is told when it starts, not on every frame; once it has passed, a new one is
// told again.
void WindowFrontEnd::TellOnce(bool& told, const std::string& line) {
  if (!told) notice_(line);
  told = true;
}

void WindowFrontEnd::FitScaledTexture(Size size) {
  if (scaled_size_ == size) return;  // made at this size, or tried and failed
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              size.width, size.height);
  scaled_size_ = size;
  if (scaled_ == nullptr) {
    // Too big for the device, or no render targets at all: the frame then goes to the window
    // directly, still sharp but with uneven pixels. Said once, not on every frame.
    if (!told_unscaled_) notice_(std::string("drawing unscaled: ") + SDL_GetError());
    told_unscaled_ = true;
    return;
  }
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
}

bool WindowFrontEnd::Present(const Screen& screen) {
  if (!surface_) return PresentWithRenderer(screen);
  // An expose or a new size asks for the whole window; else only what changed goes.
  if (!surface_->Present(screen, redraw_)) {
    TellOnce(told_lock_failed_,
             std::string("cannot update the window's picture, it waits: ") + SDL_GetError());
    return false;
  }
  told_lock_failed_ = false;
  return true;
}

bool WindowFrontEnd::PresentWithRenderer(const Screen& screen) {
  if (!EnsureFrameTexture()) return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) {
    TellOnce(told_lock_failed_,
             std::string("cannot update the window's picture, it waits: ") + SDL_GetError());
    return false;
  }
  told_lock_failed_ = false;
  WriteArgbFrame(screen, pixels, pitch);
  SDL_UnlockTexture(frame_);
  Size drawable;
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  // Whole factors straight from the frame with nearest sampling: nothing is blended.
  const Box box = options_.integer_scale ? IntegerPictureBox(drawable) : PictureBox(drawable);
  const bool exact =
      options_.integer_scale && box.width % kScreenWidth == 0 && box.height % kScreenHeight == 0;
  if (!exact) FitScaledTexture(ScaledFrameSize(box));
  if (!exact && scaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, !exact && scaled_ != nullptr ? scaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  return true;
}

bool WindowFrontEnd::ShowFrame(const Screen& screen, Box changed) {
  screen_ = &screen;
  if (window_ == nullptr) return true;
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    redraw_ = true;
    // The window manager tells the frame's size a moment after the window is shown.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      fit_frame_until_ = PresentClock::now() + kFrameNewsTime;
    }
  }
  if (changed.Empty() && !redraw_) {
    frame_pending_ = false;
    return true;
  }
  const PresentClock::time_point now = PresentClock::now();
  if (!PresentDue(last_present_, refresh_interval_, now)) {
    frame_pending_ = true;
    return false;
  }
  // A frame that did not get in is tried again at the next refresh, not on every poll.
  last_present_ = now;
  if (!Present(screen)) {
    frame_pending_ = true;
    return false;
  }
  redraw_ = false;
  frame_pending_ = false;
  return true;
}

// Reads what has come. With nothing for the program waiting, the wait for the next event is
// what gives the CPU back: it ends at once when a key or anything else comes, and in time for
// whatever is due first.
std::optional<KeyEvent> WindowFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  if (window_ != nullptr && !(wake_by && !close_requested_ && SleptUntil(WakeBy(*wake_by)))) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    if (x11_ && x11_->TakeDroppedPress()) keys_.FeedNamelessPress();
  }
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (window_ == nullptr) return std::nullopt;
  RestoreTitleWhenDue();
  FitIntoTheDesktop();
  while (const auto keystroke = keys_.Take(static_cast<Uint32>(SDL_GetTicks64()))) {
    if (keystroke->host == HostKey::kNone) return keystroke->press;
    RunHostKey(keystroke->host);
  }
  if (close_requested_) {
    close_requested_ = false;
    return KeyEvent{kCloseKey, {}, 0};
  }
  return std::nullopt;
}

// `wake_by`, or sooner when the window has something of its own due: a frame waiting for its
// turn at the display, a saved name to take off the title, the last look for the window
// manager's frame, a press whose character has not come.
WakeTime WindowFrontEnd::WakeBy(WakeTime wake_by) const {
  WakeTime until = wake_by;
  if (redraw_ || frame_pending_) {
    until = std::min(until, last_present_ ? *last_present_ + refresh_interval_ : WakeTime::min());
  }
  if (title_restore_at_) until = std::min(until, *title_restore_at_);
  if (fit_frame_until_) until = std::min(until, *fit_frame_until_);
  if (const auto gives_up_at = keys_.GivesUpWaitingAt()) {
    const auto left =
        static_cast<std::int32_t>(*gives_up_at - static_cast<Uint32>(SDL_GetTicks64()));
    until = std::min(until, PresentClock::now() + std::chrono::milliseconds(left));
  }
  return until;
}

// True when it slept until `until` and nothing came, so there is nothing for SDL to read.
bool WindowFrontEnd::SleptUntil(WakeTime until) {
  const auto left = until - PresentClock::now();
  if (left <= PresentClock::duration::zero()) return false;
  if (x11_ && x11_->attached()) return x11_->NothingCameBy(until);
  // SDL's own wait counts whole milliseconds: it takes those, and a sleep the rest, so that the
  // window is back on time rather than up to a millisecond late.
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(left);
  SDL_Event event;
  if (whole.count() > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(
                                                            whole.count(), 60000)))) {
    HandleEvent(event);
    return false;
  }
  std::this_thread::sleep_until(until);
  return false;
}

void WindowFrontEnd::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close_requested_ = true;
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          FollowDisplay();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_SYSWMEVENT:
      if (!x11_) break;
      if (x11_->TakeDroppedPress()) keys_.FeedNamelessPress();
      if (x11_->IsRepeatOfKeyHeldUnseen(*event.syswm.msg)) keys_.SkipNextPressUntilReleased();
      break;
    case SDL_RENDER_DEVICE_RESET:
      ResetTextures();
      redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    default:
      // A key down with no X press behind it is SDL's own, for a key held from before.
      if (event.type == SDL_KEYDOWN && x11_ && !x11_->KeyDownFromAPress()) {
        keys_.SkipNextPressUntilReleased();
      }
      keys_.Feed(event);
      break;
  }
}

void WindowFrontEnd::RunHostKey(HostKey key) {
  if (key == HostKey::kScreenshot) {
    // The frame last offered; keys are read only after one was.
    if (screen_ == nullptr) return;
    // A picture not saved is told, and the program carries on.
    try {
      const std::string name = SaveScreenshot(*screen_);
      if (report_) report_(name);
      ShowSavedInTitle(name);
    } catch (const PictureError& error) {
      notice_(std::string("screenshot not saved: ") + error.what());
    } catch (const std::bad_alloc&) {
      notice_("screenshot not saved: out of memory");
    }
  } else if (key == HostKey::kToggleFullscreen) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                            SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }
}

// Shown, the window has its frame from the window manager, and the frame too must fit the usable
// desktop: a title bar off the screen cannot be grabbed. Once the frame is known, or once it is
// clear there is none.
void WindowFrontEnd::FitIntoTheDesktop() {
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

void WindowFrontEnd::TellIfTheScaleIsCut(Size size, Size usable) {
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

void WindowFrontEnd::ShowSavedInTitle(const std::string& name) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - saved " + name).c_str());
  title_restore_at_ = PresentClock::now() + kSavedTitleTime;
}

void WindowFrontEnd::RestoreTitleWhenDue() {
  if (!title_restore_at_ || PresentClock::now() < *title_restore_at_) return;
  SDL_SetWindowTitle(window_, kTitle);
  title_restore_at_.reset();
}

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowFrontEnd::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  refresh_interval_ = RefreshInterval(known ? mode.refresh_rate : 0);
}

}  // namespace narrowfont
