#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <memory>
#include <optional>
#include <string>

#include "hosts/window/held_stderr.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/window_factory.h"
#include "hosts/window/window_picture.h"
#include "hosts/window/x11_session.h"

namespace narrowfont {

// What an event asks of the window's picture.
enum class WindowNews { kNone, kRedraw, kDeviceReset };

// One SDL window, from SDL's start to its end, and everything that lasts as long as it: the X11
// session beneath it, its keys, its place on the desktop, its title, the pace of its frames and
// the waits for its events. The window is made hidden and shown with the first frame, so the
// first picture anyone sees is the finished screen.
class WindowSession {
 public:
  // Starts SDL's video and makes the window; throws NoDisplay, with SDL taken back, when no
  // display shows it.
  WindowSession(const Notice& notice, const WindowOptions& options);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  SDL_Window* window() const { return window_; }
  // The way this window takes its pictures: its own surface on X11, else the GPU's textures.
  std::unique_ptr<WindowPicture> MakePicture() const;

  void ShowOnce();  // at the first frame
  // Whether a frame may go out now; if so, it counts as gone out now, whether or not it gets in.
  bool FrameDue();
  void ToggleFullscreen();
  void ShowSavedInTitle(const std::string& name);

  // Takes in one event; what it means for the picture is for the caller.
  WindowNews Handle(const SDL_Event& event);
  // What is due after the events: a press SDL dropped, the title back, the window's place once
  // its frame is known.
  void KeepUp();
  KeyTranslator& keys() { return keys_; }
  bool TakeCloseRequest();  // the close button was pressed since the last ask
  // Sleeps until `until`, or sooner when the window has something of its own due (`frame_wanted`:
  // a frame waiting for its turn at the display). True when it slept until then and nothing
  // came, so there is nothing for SDL to read.
  bool NothingCameBy(WakeTime until, bool frame_wanted);

 private:
  // SDL's video and the window, hidden; the window's size.
  Size Start(HeldStderr& probing);
  void RestoreTitleWhenDue();
  void FollowDisplay();
  void FitIntoTheDesktop();
  void TellIfTheScaleIsCut(Size size, Size usable);

  const Notice& notice_;
  WindowOptions options_;
  std::string driver_;
  std::unique_ptr<X11Session> x11_;  // while SDL runs on X11
  SDL_Window* window_ = nullptr;
  KeyTranslator keys_;
  SDL_Rect usable_{0, 0, 0, 0};  // the desktop's usable part when the window opened, if known
  bool told_scale_cut_ = false;
  bool shown_ = false;
  bool close_requested_ = false;
  std::optional<PresentClock::time_point> fit_frame_until_;   // while the frame is awaited
  std::optional<PresentClock::time_point> title_restore_at_;  // while a saved name is shown
  PresentClock::duration refresh_interval_ = RefreshInterval(0);
  std::optional<PresentClock::time_point> last_present_;
};

}  // namespace narrowfont
