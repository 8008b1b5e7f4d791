#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <optional>

#include "platform/front_end.h"
#include "platform/window/end_signals.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/key_translator.h"
#include "platform/window/present_schedule.h"

namespace narrowfont {

// The EGA screen in an SDL2 window. The window is made hidden when the graphics screen is set up
// and shown with the first frame, so the first picture anyone sees is the finished screen. Frames
// are presented when they changed or the window needs them, paced to the display and never
// waiting for it; while no key is waiting, the window sleeps in the event queue until a key, an
// event or the next frame, at most a millisecond, instead of spinning.
class WindowFrontEnd : public FrontEnd {
 public:
  // The key the close button gives the program: Esc, the PC's way out.
  static constexpr PcKey kCloseKey = PcKey::kEscape;

  WindowFrontEnd() = default;
  ~WindowFrontEnd() override { CloseWindow(); }
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, bool changed) override;
  std::optional<KeyEvent> TakeKey(bool may_idle) override;

 private:
  void OpenWindow();
  void CloseWindow();
  void PumpEvents(bool may_idle);
  void HandleEvent(const SDL_Event& event);
  std::optional<KeyEvent> NextProgramKey();
  void RunHostKey(HostKey key);
  void FollowDisplay();

  EndSignals end_signals_;
  SDL_Window* window_ = nullptr;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  FramePresenter presenter_;
  KeyTranslator keys_;
  PresentSchedule schedule_;
  bool shown_ = false;
  bool redraw_ = false;
  bool frame_pending_ = false;
  bool close_requested_ = false;
};

}  // namespace narrowfont
