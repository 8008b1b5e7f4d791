#include "platform/window/window_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/screen/screen.h"
#include "platform/window/address_space.h"
#include "platform/window/frame_geometry.h"
#include "platform/window/held_stderr.h"
#include "platform/window/screenshot.h"
#include "platform/window/wayland_probe.h"

namespace narrowfont {
namespace {

// Long enough to give the CPU back, short enough for a poll loop that keeps a clock.
constexpr Uint32 kIdleWaitMs = 1;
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
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Said along with the reason nothing else worked either.
  std::string passed_over;
  try {
    if (const auto seatless = KeepSdlOffASeatlessCompositor(asked != nullptr ? asked : "")) {
      passed_over = *seatless + "; ";
    }
  } catch (const NoDisplay& error) {
    probing.Discard();
    throw NoDisplayBecause(error.what());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string reason = SDL_GetError();
    probing.Discard();
    throw NoDisplayBecause(passed_over + reason);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || IsUnwantedInvisibleDriver(driver)) {
    const std::string name = driver != nullptr ? driver : "none";
    SDL_Quit();
    probing.Discard();
    throw NoDisplayBecause(passed_over + "SDL found only its invisible \"" + name +
                           "\" video driver");
  }
  probing.Release();

  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  try {
    FitRenderingToAddressSpace(driver, static_cast<std::uint64_t>(std::max(desktop.w, 0)) *
                                           static_cast<std::uint64_t>(std::max(desktop.h, 0)));
  } catch (const NoDisplay&) {
    SDL_Quit();
    throw;  // the display is not to blame
  }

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
  frame_pending_ = false;
  close_requested_ = false;
}

void WindowFrontEnd::CloseWindow() {
  if (window_ == nullptr) return;
  presenter_.Close();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

bool WindowFrontEnd::ShowFrame(const Screen& screen, bool changed) {
  screen_ = &screen;
  if (window_ == nullptr) return true;
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    redraw_ = true;
  }
  if (!changed && !redraw_) {
    frame_pending_ = false;
    return true;
  }
  const PresentSchedule::Clock::time_point now = PresentSchedule::Clock::now();
  if (!schedule_.Due(now)) {
    frame_pending_ = true;
    return false;
  }
  presenter_.Present(screen);
  schedule_.Presented(now);
  redraw_ = false;
  frame_pending_ = false;
  return true;
}

std::optional<KeyEvent> WindowFrontEnd::TakeKey(bool may_idle) {
  if (window_ != nullptr) PumpEvents(may_idle);
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (window_ == nullptr) return std::nullopt;
  keys_.Expire(static_cast<Uint32>(SDL_GetTicks64()));
  if (auto key = NextProgramKey()) return key;
  if (close_requested_) {
    close_requested_ = false;
    return KeyEvent{kCloseKey, {}, 0};
  }
  return std::nullopt;
}

// Reads what has come. With nothing for the program waiting, the wait for the next event is
// what gives the CPU back: it ends at once when a key or anything else comes, and in time for a
// frame that waits for its turn at the display.
void WindowFrontEnd::PumpEvents(bool may_idle) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  if (!may_idle || close_requested_ || redraw_) return;
  if (frame_pending_) {
    const auto wait = schedule_.TimeUntilDue(PresentSchedule::Clock::now());
    if (wait < std::chrono::milliseconds(kIdleWaitMs)) return;
  }
  if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
    HandleEvent(event);
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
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

std::optional<KeyEvent> WindowFrontEnd::NextProgramKey() {
  while (const auto keystroke = keys_.Take()) {
    if (keystroke->host == HostKey::kNone) return keystroke->press;
    RunHostKey(keystroke->host);
  }
  return std::nullopt;
}

void WindowFrontEnd::RunHostKey(HostKey key) {
  if (key == HostKey::kScreenshot) {
    std::string path_or_error;
    if (!SaveScreenshot(screen_ != nullptr ? *screen_ : EgaScreen, path_or_error)) {
      std::fprintf(stderr, "narrowfont: screenshot not saved: %s\n", path_or_error.c_str());
    }
  } else if (key == HostKey::kToggleFullscreen) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                            SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }
}

// Pacing follows the display the window is on; one that does not tell its rate counts as 60 Hz.
void WindowFrontEnd::FollowDisplay() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
  schedule_.SetRefreshRate(known ? mode.refresh_rate : 0);
}

}  // namespace narrowfont
