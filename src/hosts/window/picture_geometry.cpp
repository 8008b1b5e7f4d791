/*
 * Works out window sizes, the box the picture fills, the pace of frames and the pixels handed to a
 * texture. StartWindowSize tries AskedWindowSize first and otherwise falls back on the same box
 * functions that place the picture in a drawable area. Nothing here keeps state: the caller passes
 * in the sizes and times.
 */
#include "hosts/window/picture_geometry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/screen/whole_factors.h"

namespace narrowfont {
namespace {

constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

// Rounds up for values of 0 and more: 640 over 640 gives 1, 641 gives 2.
int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

Size AskedWindowSize(int scale, bool integer_scale) {
  if (!integer_scale) return {kMonitorWidth * scale, kMonitorHeight * scale};
  // With no bound on the height, the height factor nearest 4:3 with `scale` across.
  const int up = FourToThreeFactors(kScreenWidth * scale, std::numeric_limits<int>::max()).up;
  return {kScreenWidth * scale, kScreenHeight * up};
}

Size StartWindowSize(Size usable, int scale, bool integer_scale) {
  const bool known = usable.width > 0 && usable.height > 0;
  if (scale > 0) {
    const Size asked = AskedWindowSize(scale, integer_scale);
    // An asked size too large in either direction is dropped, not clipped: in 1920x1080, scale 3
    // asks for 1920x1440, and the factor below, the smaller of 3 and 2, gives 1280x960.
    if (!known || (asked.width <= usable.width && asked.height <= usable.height)) return asked;
  }
  if (integer_scale) {
    const Box box = IntegerPictureBox(known ? usable : Size{kScreenWidth, kScreenHeight});
    return {std::max(box.width, 1), std::max(box.height, 1)};
  }
  if (!known) return {kMonitorWidth, kMonitorHeight};
  const int factor = std::min(usable.width / kMonitorWidth, usable.height / kMonitorHeight);
  if (factor >= 1) return {kMonitorWidth * factor, kMonitorHeight * factor};
  // A desktop smaller than the monitor: all of it that is 4:3, so that the title and the clock
  // are on the screen, shrunk below one to one.
  const Box fits = PictureBox(usable);
  // Rounding down can reach 0, as for a room one pixel wide, so each side is kept at 1 or more.
  return {std::max(fits.width, 1), std::max(fits.height, 1)};
}

Box PictureBox(Size drawable) {
  Box box;
  // Compares the shapes by cross-multiplying, without rounding. For 1920x1080, 5760 exceeds 4320,
  // so the height decides: the box is 1440x1080 with 240 pixels on either side.
  if (static_cast<long>(drawable.width) * 3 > static_cast<long>(drawable.height) * 4) {
    box.height = drawable.height;
    box.width = static_cast<int>(static_cast<long>(drawable.height) * 4 / 3);
  } else {
    box.width = drawable.width;
    box.height = static_cast<int>(static_cast<long>(drawable.width) * 3 / 4);
  }
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

Box IntegerPictureBox(Size drawable) {
  const WholeFactors factors = FourToThreeFactors(drawable.width, drawable.height);
  if (factors.across < 1) return PictureBox(drawable);
  Box box{0, 0, kScreenWidth * factors.across, kScreenHeight * factors.up};
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

Size ScaledFrameSize(Box picture) {
  // A 1440x1080 picture needs factors 3 and 4, so the frame becomes 1920x1400. The lower bound of
  // 1 covers an empty box.
  return {kScreenWidth * std::max(1, CeilDiv(picture.width, kScreenWidth)),
          kScreenHeight * std::max(1, CeilDiv(picture.height, kScreenHeight))};
}

PresentClock::duration RefreshInterval(int hertz) {
  return std::chrono::nanoseconds(1'000'000'000 / (hertz > 0 ? hertz : 60));
}

bool PresentDue(std::optional<PresentClock::time_point> last_present,
                PresentClock::duration interval, PresentClock::time_point now) {
  return !last_present || now - *last_present >= interval;
}

void WriteArgb(const Screen& screen, Box part, void* pixels, int pitch) {
  auto* row = static_cast<unsigned char*>(pixels);
  for (int y = part.y; y < part.y + part.height; ++y, row += pitch) {
    const std::uint8_t* source =
        &screen.pixels[static_cast<std::size_t>(y * kScreenWidth + part.x)];
    // Holds one frame row, so the part must lie within the frame; nothing here clips it.
    std::uint32_t line[kScreenWidth];
    for (int x = 0; x < part.width; ++x) line[x] = kEgaArgb[source[x] & 0x0F];
    std::memcpy(row, line, static_cast<std::size_t>(part.width) * sizeof line[0]);
  }
}

}  // namespace narrowfont
