#include "platform/window/window_platform.h"

#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <string_view>

#include "platform/clock_text.h"
#include "platform/screen.h"
#include "platform/window/frame_geometry.h"
#include "platform/window/held_stderr.h"
#include "platform/window/screenshot.h"

namespace narrowfont {
namespace {

constexpr Uint32 kWindowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;

const char* EnvironmentOrUnset(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? value : "unset";
}

NoDisplay NoDisplayBecause(std::string_view reason) {
  return NoDisplay(std::string(reason) + " (DISPLAY " + EnvironmentOrUnset("DISPLAY") +
                   ", WAYLAND_DISPLAY " + EnvironmentOrUnset("WAYLAND_DISPLAY") +
                   "; set one of them to a running desktop session)");
}

// Debian's SDL falls back to drivers that draw nowhere when no display answers, and the clock
// would then wait for ever for a key that cannot come. They count only when asked for by name.
bool IsUnwantedInvisibleDriver(std::string_view driver) {
  if (driver != "offscreen" && driver != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return true;
  std::string_view names = asked;  // may be a list, separated by commas
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    if (name.size() == driver.size() &&
        SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0) {
      return false;
    }
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
  return true;
}

}  // namespace

void WindowPlatform::ShowGraphics() {
  if (window_ == nullptr) OpenWindow();
  redraw_ = true;
}

void WindowPlatform::ShowText() { CloseWindow(); }

void WindowPlatform::OpenWindow() {
  // The signals are EndSignals' business; SDL's handlers would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  HeldStderr probing;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string reason = SDL_GetError();
    probing.Discard();
    throw NoDisplayBecause(reason);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    SDL_Quit();
    probing.Discard();
    throw NoDisplayBecause("SDL found only its invisible \"" + name + "\" video driver");
  }
  probing.Release();

  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = StartWindowSize({usable.w, usable.h});
  window_ = SDL_CreateWindow("narrowfont", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, kWindowFlags);
  if (window_ == nullptr) {
    const std::string reason = SDL_GetError();
    SDL_Quit();
    throw NoDisplayBecause(reason);
  }
  std::string error;
  if (!presenter_.Open(window_, error)) {
    CloseWindow();
    throw NoDisplayBecause("cannot draw in the window: " + error);
  }
  SDL_StartTextInput();
  keys_ = KeyTranslator();
  schedule_ = PresentSchedule();
  FollowDisplay();
  shown_ = false;
  close_requested_ = false;
}

void WindowPlatform::CloseWindow() {
  if (window_ == nullptr) return;
  presenter_.Close();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

std::string WindowPlatform::TakeKey() {
  const Uint64 now_ms = SDL_GetTicks64();
  if (window_ != nullptr) {
    if (!shown_) {
      SDL_ShowWindow(window_);
      shown_ = true;
      redraw_ = true;
    }
    // Every pump reads the display server's socket, and the clock loop polls a few hundred
    // thousand times a second: once a millisecond is as prompt as anyone can press a key.
    if (now_ms != last_pump_ms_) {
      last_pump_ms_ = now_ms;
      SDL_Event event;
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
  }
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (window_ == nullptr) return {};

  keys_.Expire(static_cast<Uint32>(now_ms));
  std::string key = NextProgramKey();
  if (key.empty() && close_requested_) {
    close_requested_ = false;
    key.assign(1, kCloseKey);
  }
  PresentIfDue();
  return key;
}

void WindowPlatform::HandleEvent(const SDL_Event& event) {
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
    case SDL_RENDER_DEVICE_RESET:
      presenter_.Reset();
      redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    default:
      keys_.Feed(event);
      break;
  }
}

std::string WindowPlatform::NextProgramKey() {
  while (const auto keystroke = keys_.Take()) {
    if (keystroke->host == HostKey::kNone) return keystroke->text;
    RunHostKey(keystroke->host);
  }
  return {};
}

void WindowPlatform::RunHostKey(HostKey key) {
  if (key == HostKey::kScreenshot) {
    std::string path_or_error;
    if (!SaveScreenshot(EgaScreen, path_or_error)) {
      std::fprintf(stderr, "narrowfont: screenshot not saved: %s\n", path_or_error.c_str());
    }
  } else if (key == HostKey::kToggleFullscreen) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                            SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }
}

void WindowPlatform::PresentIfDue() {
  if (!EgaScreen.changed && !redraw_) return;
  const PresentSchedule::Clock::time_point now = PresentSchedule::Clock::now();
  if (!schedule_.Due(now)) return;
  presenter_.Present(EgaScreen);
  schedule_.Presented(now);
  EgaScreen.changed = false;
  redraw_ = false;
}

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowPlatform::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  schedule_.SetRefreshRate(known ? mode.refresh_rate : 0);
}

// The clock loop asks hundreds of thousands of times a second, so the local time is worked out
// only when the second changes. The fine clock, not the coarse one: its few nanoseconds more buy
// a new second on the screen up to a scheduler tick (4 ms) sooner.
ClockTime WindowPlatform::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != clock_second_) {
    clock_second_ = now.tv_sec;
    clock_time_ = LocalClockTime(now.tv_sec);
  }
  return clock_time_;
}

}  // namespace narrowfont
