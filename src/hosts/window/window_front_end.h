#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <memory>
#include <optional>
#include <utility>

#include "hosts/signals/end_signals.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/window_factory.h"
#include "hosts/window/window_surface.h"
#include "hosts/window/x11_session.h"
#include "platform/front_end.h"

namespace narrowfont {

// The EGA screen in an SDL2 window. The window is made hidden when the graphics screen is set up
// and shown with the first frame, so the first picture anyone sees is the finished screen.
//
// The picture is the one the faithful ports of PC games show: the frame scaled up by whole
// factors with nearest sampling, that shrunk into the centred 4:3 box with linear sampling. Crisp
// pixels at any window size, and the picture as tall as the monitor showed it. On X11 it is drawn
// on the CPU into the window's surface, and only the screen pixels that show a change are drawn
// and sent (WindowSurface); elsewhere the GPU draws it, through a 640x350 streaming texture and a
// render target, since there SDL's surface would be a texture sent whole all the same. Frames are
// presented when they changed or the window needs them, paced to the display and never waiting
// for it; while no key is waiting, the window sleeps until the moment it is given (the clock's
// next second), a key or another event, or a frame or a press of its own that is due sooner: on
// X11 on the X connection itself, to well under a millisecond (X11Session), elsewhere in SDL's
// event queue.
//
// Host keys stay here: PrintScreen saves a screenshot, Alt+Enter toggles fullscreen. Each saved
// screenshot is reported with its name and shown in the window's title for a moment.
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

  // Draws the frame now, whatever the pace, and never waits for the display's vertical retrace.
  // ShowFrame calls it when a frame is due; a benchmark may call it directly. False when the
  // frame could not be put into the window (no frame texture, a failed lock, a surface that
  // could not be sent): said once, and the change is to be offered again.
  bool Present(const Screen& screen);
  // The SDL window while graphics are shown, else nullptr; for benchmarks that wait on it.
  SDL_Window* sdl_window() const { return window_; }

 private:
  void OpenWindow();
  void CloseWindow();
  void QuitVideo();
  bool MakeFrameTexture();
  void FitScaledTexture(Size size);
  void ResetTextures();
  bool EnsureFrameTexture();
  void TellOnce(bool& told, const std::string& line);
  void ShowSavedInTitle(const std::string& name);
  void RestoreTitleWhenDue();
  void HandleEvent(const SDL_Event& event);
  void RunHostKey(HostKey key);
  void FollowDisplay();
  bool PresentWithRenderer(const Screen& screen);
  WakeTime WakeBy(WakeTime wake_by) const;
  bool SleptUntil(WakeTime until);
  void FitIntoTheDesktop();
  void TellIfTheScaleIsCut(Size size, Size usable);

  Notice notice_;
  Notice report_;
  WindowOptions options_;
  EndSignals end_signals_;
  KeyTranslator keys_;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowSurface> surface_;  // on X11; else the renderer draws
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the 640x350 frame in ARGB
  SDL_Texture* scaled_ = nullptr;  // the frame scaled up by whole factors, or nullptr
  Size scaled_size_;               // the size scaled_ was made (or tried) at
  bool told_unscaled_ = false;
  bool told_no_frame_texture_ = false;
  bool told_lock_failed_ = false;
  std::optional<PresentClock::time_point> title_restore_at_;  // while a saved name is shown
  SDL_Rect usable_{0, 0, 0, 0};  // the desktop's usable part when the window opened, if known
  bool told_scale_cut_ = false;
  std::optional<PresentClock::time_point> fit_frame_until_;  // while the frame is awaited

  PresentClock::duration refresh_interval_ = RefreshInterval(0);
  std::optional<PresentClock::time_point> last_present_;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  bool shown_ = false;
  bool redraw_ = false;
  bool frame_pending_ = false;
  bool close_requested_ = false;
  std::unique_ptr<X11Session> x11_;  // while SDL runs on X11
};

}  // namespace narrowfont
