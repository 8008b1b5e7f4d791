#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "hosts/signals/end_signals.h"
#include "hosts/window/window_factory.h"
#include "hosts/window/window_picture.h"
#include "hosts/window/window_session.h"
#include "platform/front_end.h"

namespace narrowfont {

// The EGA screen in an SDL2 window: a window (WindowSession) and the picture made for it
// (WindowSurface on X11, else TexturePicture), both made anew for each window. The picture is the
// one the faithful ports of PC games show: the frame scaled up by whole factors with nearest
// sampling, that shrunk into the centred 4:3 box with linear sampling; only the box that changed
// is converted, scaled and sent. Frames go out when they changed or the window needs them, paced
// to the display and never waiting for it; while no key is waiting, the window sleeps until the
// moment it is given (the clock's next second), a key or another event, or something of its own
// that is due sooner. Host keys stay here: PrintScreen saves a screenshot (its name reported and
// shown in the title for a moment), Alt+Enter toggles fullscreen.
class WindowFrontEnd : public FrontEnd {
 public:
  // The key the close button gives the program: Esc, the PC's way out.
  static constexpr PcKey kCloseKey = PcKey::kEscape;

  // `notice` hears of trouble that does not end the run; `report`, when given, of each
  // screenshot saved (its file name), for the user's terminal.
  explicit WindowFrontEnd(Notice notice, WindowOptions options = {}, Notice report = nullptr)
      : notice_(std::move(notice)), report_(std::move(report)), options_(options) {}
  ~WindowFrontEnd() override { CloseWindow(); }
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, Box changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

  // Paints `changed` of the frame now, whatever the pace, and never waits for the display's
  // vertical retrace. ShowFrame calls it when a frame is due; a benchmark may call it directly.
  // False when the frame could not be put into the window: said once, and the change is to be
  // offered again.
  bool Present(const Screen& screen, Box changed);
  // The SDL window while graphics are shown, else nullptr; for benchmarks that wait on it.
  SDL_Window* sdl_window() const { return session_ ? session_->window() : nullptr; }

 private:
  void CloseWindow();
  void RunHostKey(HostKey key);

  Notice notice_;
  Notice report_;
  WindowOptions options_;
  EndSignals end_signals_;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  std::unique_ptr<WindowSession> session_;
  std::unique_ptr<WindowPicture> picture_;  // made for session_'s window
  bool redraw_ = false;                     // the whole window is to be painted
  bool frame_pending_ = false;              // a change waits for its turn at the display
};

}  // namespace narrowfont
