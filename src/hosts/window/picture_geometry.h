#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/screen/box.h"
#include "platform/screen/ega_palette.h"
#include "platform/screen/screen.h"

namespace narrowfont {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The window's arithmetic, apart so it can be checked without a display.

// The window --scale N asks for: N times 640x480; with whole factors only (`integer_scale`), the
// frame N times across and up the height factor that comes nearest to 4:3 with it (--scale 2:
// 1280x1050, 2x3).
Size AskedWindowSize(int scale, bool integer_scale);

// The first window size on a desktop where `usable` is the room for the window's inside: the
// usable desktop, less the window manager's frame once that is known. What --scale asks for
// where it fits (and where the room is unknown). Else the largest whole multiple of 640x480 that
// fits, so the picture starts at an even scale and 4:3 like the monitor it stands for; on a
// desktop smaller than 640x480 the largest 4:3 size that fits; 640x480 when the room is unknown.
// With whole factors only, the box IntegerPictureBox gives the room instead, so that the window
// is the picture nearest 4:3 without bars (1280x1050 in 1920x1080), and the picture of the
// whole frame once when the room is unknown.
Size StartWindowSize(Size usable, int scale = 0, bool integer_scale = false);

// The largest 4:3 box centred in the window's drawable area; the rest is black bars.
Box PictureBox(Size drawable);

// The box of the integer mode: the frame scaled by FourToThreeFactors, centred, with black bars.
// A drawable smaller than 640x350 has no whole factor and gets PictureBox.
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

// Writes the frame pixels of `part` as 32-bit ARGB pixels from `pixels` on, row by row `pitch`
// bytes apart (a locked texture's rows may be padded).
void WriteArgb(const Screen& screen, Box part, void* pixels, int pitch);

}  // namespace narrowfont
