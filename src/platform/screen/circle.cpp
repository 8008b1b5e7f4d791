#include <cmath>

#include "platform/screen/surface.h"

namespace narrowfont {
namespace {

// The screen's pixels are taller than wide, so vertical offsets shrink by 187/256 to keep a
// circle round on a 4:3 monitor.
int ScaledVertical(int v) { return (v * 187 + 128) / 256; }

}  // namespace

void DrawCircle(const Surface& surface, std::int16_t x, std::int16_t y, double radius,
                std::int16_t colour) {
  // A centre lies within 32768 pixels of the surface on each axis, so from this radius on even
  // the squashed vertical extent keeps every point off a surface no larger than the screen.
  constexpr double kLargestVisibleRadius = 100000.0;
  if (std::isnan(radius) || radius > kLargestVisibleRadius) return;
  const int r = radius <= 0.0 ? 0 : static_cast<int>(std::lround(radius));

  // Midpoint circle over one octant (0 <= a <= b), mirrored into all eight.
  int a = 0;
  int b = r;
  int decision = 1 - r;
  while (a <= b) {
    const int sa = ScaledVertical(a);
    const int sb = ScaledVertical(b);
    SetPixel(surface, x + a, y + sb, colour);
    SetPixel(surface, x - a, y + sb, colour);
    SetPixel(surface, x + a, y - sb, colour);
    SetPixel(surface, x - a, y - sb, colour);
    SetPixel(surface, x + b, y + sa, colour);
    SetPixel(surface, x - b, y + sa, colour);
    SetPixel(surface, x + b, y - sa, colour);
    SetPixel(surface, x - b, y - sa, colour);
    ++a;
    if (decision < 0) {
      decision += 2 * a + 1;
    } else {
      --b;
      decision += 2 * (a - b) + 1;
    }
  }
}

}  // namespace narrowfont
