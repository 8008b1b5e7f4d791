#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "platform/window/end_signals.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/key_translator.h"
#include "platform/window/present_schedule.h"

namespace narrowfont {

// No window can be opened; what() is SDL's reason.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SIGINT, SIGTERM or SIGHUP came; the window is already closed. The program ends with
// 128 + signal_number, as a shell reports a program killed by it.
class EndedBySignal : public std::exception {
 public:
  explicit EndedBySignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_number_;
};

// The EGA screen in an SDL2 window. The window is made hidden when the graphics screen is set up
// and shown at the first poll, so the first picture anyone sees is the finished screen; every
// poll then pumps the window's events and presents the frame when it changed, paced to the
// display and never waiting for it.
class WindowPlatform : public Platform {
 public:
  // The text the close button gives the program: Esc, the PC's way out.
  static constexpr char kCloseKey = 27;

  WindowPlatform() = default;
  ~WindowPlatform() override { CloseWindow(); }
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  // Throws NoDisplay.
  void ShowGraphics() override;
  void ShowText() override;
  // Throws EndedBySignal.
  std::string TakeKey() override;
  ClockTime LocalTime() override;

 private:
  void OpenWindow();
  void CloseWindow();
  void HandleEvent(const SDL_Event& event);
  std::string NextProgramKey();
  void RunHostKey(HostKey key);
  void PresentIfDue();
  void FollowDisplay();

  EndSignals end_signals_;
  SDL_Window* window_ = nullptr;
  FramePresenter presenter_;
  KeyTranslator keys_;
  PresentSchedule schedule_;
  bool shown_ = false;
  bool redraw_ = false;
  bool close_requested_ = false;
  Uint64 last_pump_ms_ = ~Uint64{0};
  std::time_t clock_second_ = -1;
  ClockTime clock_time_;
};

}  // namespace narrowfont
