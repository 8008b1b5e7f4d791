#pragma once

#include <SDL_events.h>
#include <SDL_render.h>
#include <SDL_video.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "platform/end_signals.h"
#include "platform/front_end.h"
#include "platform/picture/ega_palette.h"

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

// The first window size: the largest whole multiple of 640x480 that fits the usable desktop,
// at least 1x, so the picture starts at an even scale and 4:3 like the monitor it stands for.
Size StartWindowSize(Size usable);

// The largest 4:3 box centred in the window's drawable area; the rest is black bars.
Box PictureBox(Size drawable);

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
// Host keys stay here: PrintScreen saves a screenshot, Alt+Enter toggles fullscreen.
class WindowFrontEnd : public FrontEnd {
 public:
  // The key the close button gives the program: Esc, the PC's way out.
  static constexpr PcKey kCloseKey = PcKey::kEscape;

  // `notice` hears of trouble that does not end the run.
  explicit WindowFrontEnd(Notice notice) : notice_(std::move(notice)) {}
  ~WindowFrontEnd() override { CloseWindow(); }
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, bool changed) override;
  std::optional<KeyEvent> TakeKey(bool may_idle) override;

  // Draws the frame now, whatever the pace, and never waits for the display's vertical retrace.
  // ShowFrame calls it when a frame is due; a benchmark may call it directly.
  void Present(const Screen& screen);
  // The SDL window while graphics are shown, else nullptr; for benchmarks that wait on it.
  SDL_Window* sdl_window() const { return window_; }

 private:
  void OpenWindow();
  void OpenRenderer();
  void CloseWindow();
  bool MakeFrameTexture();
  void FitScaledTexture(Size size);
  void DropTextures();
  void HandleEvent(const SDL_Event& event);
  void RunHostKey(HostKey key);
  void FollowDisplay();

  Notice notice_;
  EndSignals end_signals_;
  KeyTranslator keys_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the 640x350 frame in ARGB
  SDL_Texture* scaled_ = nullptr;  // the frame scaled up by whole factors, or nullptr
  Size scaled_size_;               // the size scaled_ was made (or tried) at
  bool told_unscaled_ = false;

  PresentClock::duration refresh_interval_ = RefreshInterval(0);
  std::optional<PresentClock::time_point> last_present_;
  const Screen* screen_ = nullptr;  // the frame last offered, for screenshots
  bool shown_ = false;
  bool redraw_ = false;
  bool frame_pending_ = false;
  bool close_requested_ = false;
};

}  // namespace narrowfont
