#pragma once

#include <SDL_events.h>
#include <SDL_render.h>
#include <SDL_syswm.h>
#include <SDL_video.h>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "platform/end_signals.h"
#include "platform/front_end.h"
#include "platform/picture/ega_palette.h"
#include "platform/window/display_diagnosis.h"

namespace narrowfont {

// Keys the window keeps for itself; the program never sees them.
enum class HostKey { kNone, kScreenshot, kToggleFullscreen };

// One press as the window passes it on: a press for the program, or a host key.
struct Keystroke {
  KeyEvent press;
  HostKey host = HostKey::kNone;

  bool operator==(const Keystroke&) const = default;
};

// Turns the window's key events into presses of the PC keyboard, one press each. A character
// key's character comes in the SDL_TEXTINPUT that follows its SDL_KEYDOWN, which is what knows
// the layout, dead keys and AltGr; the press waits for it, and one whose text does not come
// within kTextWaitMs (text input off, an input method keeping it) falls back to its key.
// Pure: no display needed, so it is tested on hand-made events.
class KeyTranslator {
 public:
  static constexpr std::uint32_t kTextWaitMs = 50;

  void Feed(const SDL_Event& event);
  // The next key down is the auto-repeat of a press made before the window had the keyboard
  // (the Enter that started the program, held a moment too long): no key for the program. It,
  // its text and its further repeats are dropped until that key is let go.
  void SkipNextPressUntilReleased();
  // The oldest finished keystroke at `now_ms` (SDL_GetTicks time), if any. A press still
  // waiting for its character by then is given without it.
  std::optional<Keystroke> Take(std::uint32_t now_ms);

 private:
  struct AwaitedPress {
    KeyEvent press;  // all but the character
    SDL_Keysym keysym;
    std::uint32_t timestamp;
  };
  void ResolveWithoutText();

  std::optional<AwaitedPress> awaiting_text_;
  // The last press may still be followed by its text, which then belongs to it.
  bool text_may_follow_ = false;
  std::deque<Keystroke> ready_;
  bool skip_next_press_ = false;
  std::optional<SDL_Scancode> skipped_;  // held from before, until its key up
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

// The window's arithmetic, apart so it can be checked without a display.

// The first window size: `scale` times 640x480 when asked for, else the largest whole multiple
// of 640x480 that fits the usable desktop, so the picture starts at an even scale and 4:3 like
// the monitor it stands for; on a desktop smaller than 640x480 the largest 4:3 size that fits;
// 640x480 when the desktop's size is unknown.
Size StartWindowSize(Size usable, int scale = 0);

// The largest 4:3 box centred in the window's drawable area; the rest is black bars.
Box PictureBox(Size drawable);

// The box of the integer mode: the frame scaled by whole factors only, one per direction, so
// that every EGA pixel is a block of whole screen pixels and none is blended. The height factor
// is the largest that fits, the width factor the one that fits and comes nearest to 4:3 with it,
// and the height factor is then fitted to that width in turn (a narrow window keeps the picture
// from growing tall and thin). Centred, with black bars. A drawable smaller than 640x350 has no
// whole factor and gets PictureBox.
Box IntegerPictureBox(Size drawable);

// The frame scaled up by the smallest whole factors, one per direction, that reach the picture
// box: nearest sampling keeps pixels crisp up to here, and the last, linear step only shrinks a
// little, which blurs no more than a pixel edge.
Size ScaledFrameSize(Box picture);

// Frames go out no sooner than one refresh interval after the one before. `hertz` 0 or less
// (a display that does not say) counts as 60.
using PresentClock = std::chrono::steady_clock;
PresentClock::duration RefreshInterval(int hertz);
// Whether a frame may go out at `now`: at once when none has gone out yet.
bool PresentDue(std::optional<PresentClock::time_point> last_present,
                PresentClock::duration interval, PresentClock::time_point now);

// The palette as the streaming texture's ARGB8888 pixels.
inline constexpr std::array<std::uint32_t, 16> kEgaArgb = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb colour = kEgaPalette[i];
    argb[i] = 0xFF000000U | static_cast<std::uint32_t>(colour.red) << 16 |
              static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
  }
  return argb;
}();

// Writes the frame as 32-bit ARGB pixels, row by row `pitch` bytes apart (a locked texture's
// rows may be padded). A table lookup per pixel: this runs for every presented frame.
void WriteArgbFrame(const Screen& screen, void* pixels, int pitch);

// How the window starts and draws, as the command line asks.
struct WindowOptions {
  bool fullscreen = false;     // start in desktop fullscreen
  int scale = 0;               // start size scale x 640x480; 0: the largest that fits the desktop
  bool integer_scale = false;  // IntegerPictureBox and nearest sampling: not one blended pixel
};

// The EGA screen in an SDL2 window. The window is made hidden when the graphics screen is set up
// and shown with the first frame, so the first picture anyone sees is the finished screen.
//
// A frame goes to the glass as the faithful ports of PC games draw theirs: the palette into a
// 640x350 streaming texture, that scaled up by whole factors with nearest sampling into a render
// target, that drawn with linear sampling into the centred 4:3 box. Crisp pixels at any window
// size, and the picture as tall as the monitor showed it. Frames are presented when they changed
// or the window needs them, paced to the display and never waiting for it; while no key is
// waiting, the window sleeps in the event queue until a key, an event or the next frame, at most
// a millisecond, instead of spinning.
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
  bool ShowFrame(const Screen& screen, bool changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

  // Draws the frame now, whatever the pace, and never waits for the display's vertical retrace.
  // ShowFrame calls it when a frame is due; a benchmark may call it directly. False when the
  // frame could not be put into the window (no frame texture, a failed lock): said once, and the
  // change is to be offered again.
  bool Present(const Screen& screen);
  // The SDL window while graphics are shown, else nullptr; for benchmarks that wait on it.
  SDL_Window* sdl_window() const { return window_; }

 private:
  void OpenWindow();
  void OpenRenderer();
  void CloseWindow();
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
  bool NothingCameOnX(int timeout_ms);
  void NoteKeysHeldUnseen();
  void WatchForUnseenRepeat(const SDL_SysWMmsg& message);

  Notice notice_;
  Notice report_;
  WindowOptions options_;
  EndSignals end_signals_;
  KeyTranslator keys_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the 640x350 frame in ARGB
  SDL_Texture* scaled_ = nullptr;  // the frame scaled up by whole factors, or nullptr
  Size scaled_size_;               // the size scaled_ was made (or tried) at
  bool told_unscaled_ = false;
  bool told_no_frame_texture_ = false;
  bool told_lock_failed_ = false;
  std::optional<PresentClock::time_point> title_restore_at_;  // while a saved name is shown

  PresentClock::duration refresh_interval_ = RefreshInterval(0);
  std::optional<PresentClock::time_point> last_present_;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  bool shown_ = false;
  bool redraw_ = false;
  bool frame_pending_ = false;
  bool close_requested_ = false;
  std::unique_ptr<LostXDisplayReport> lost_x_display_;  // while the window is on X11
  Display* x_display_ = nullptr;                        // likewise
  Uint64 last_full_pump_ms_ = 0;
  // X key codes down when the window got the keyboard, whose press it never saw, and the number
  // of the request that asked: X events made after it carry that number or a higher one.
  std::bitset<256> held_unseen_;
  unsigned long held_unseen_asked_ = 0;
};

}  // namespace narrowfont
