#include "hosts/window/picture_geometry.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace narrowfont {
namespace {

constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

// At 4:3, a factor of h up the screen goes with h * (350 * 4) / (640 * 3) across it.
constexpr double kAcrossPerUp = (kScreenHeight * 4.0) / (kScreenWidth * 3.0);

// Whole factors for one direction of the integer mode: of the candidates nearest `ideal`, the
// one whose ratio to it is closest to 1, within 1..`largest`.
int NearestFactor(double ideal, int largest) {
  const int below = std::clamp(static_cast<int>(ideal), 1, largest);
  const int above = std::clamp(below + 1, 1, largest);
  return ideal / below <= above / ideal ? below : above;
}

}  // namespace

Size AskedWindowSize(int scale, bool integer_scale) {
  if (!integer_scale) return {kMonitorWidth * scale, kMonitorHeight * scale};
  return {kScreenWidth * scale,
          kScreenHeight * NearestFactor(scale / kAcrossPerUp, std::numeric_limits<int>::max())};
}

Size StartWindowSize(Size usable, int scale, bool integer_scale) {
  const bool known = usable.width > 0 && usable.height > 0;
  if (scale > 0) {
    const Size asked = AskedWindowSize(scale, integer_scale);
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
  return {std::max(fits.width, 1), std::max(fits.height, 1)};
}

Box PictureBox(Size drawable) {
  Box box;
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
  const int widest = drawable.width / kScreenWidth;
  const int tallest = drawable.height / kScreenHeight;
  if (widest < 1 || tallest < 1) return PictureBox(drawable);
  const int across = NearestFactor(tallest * kAcrossPerUp, widest);
  const int up = NearestFactor(across / kAcrossPerUp, tallest);
  Box box{0, 0, kScreenWidth * across, kScreenHeight * up};
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

Size ScaledFrameSize(Box picture) {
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
    std::uint32_t line[kScreenWidth];
    for (int x = 0; x < part.width; ++x) line[x] = kEgaArgb[source[x] & 0x0F];
    std::memcpy(row, line, static_cast<std::size_t>(part.width) * sizeof line[0]);
  }
}

}  // namespace narrowfont
