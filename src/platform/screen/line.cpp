#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/screen/surface.h"

namespace narrowfont {

// The line is stepped along its major axis from its left end (its upper end when vertical).
// Step k sits k pixels along the major axis and round(k * minor / major) along the minor one,
// halves rounded up, and takes pattern bit 15 - k mod 16. Because that rule depends only on k,
// the line is clipped by choosing the range of k once: a cut line keeps exactly the pixels and
// pattern bits it has on the surface when drawn whole.
void DrawLine(const Surface& surface, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2, std::int16_t colour, std::uint16_t pattern) {
  int ax = x1, ay = y1, bx = x2, by = y2;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int dx = bx - ax;
  const int dy = std::abs(by - ay);
  const int y_step = by >= ay ? 1 : -1;
  const bool x_major = dx >= dy;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;

  // Range of k whose major coordinate is on the surface.
  int first = 0;
  int last = major;
  if (x_major) {
    first = std::max(first, -ax);
    last = std::min(last, surface.width - 1 - ax);
  } else if (y_step > 0) {
    first = std::max(first, -ay);
    last = std::min(last, surface.height - 1 - ay);
  } else {
    first = std::max(first, ay - (surface.height - 1));
    last = std::min(last, ay);
  }
  if (first > last) return;

  // minor offset of step k = floor((2*k*minor + major) / (2*major)), kept as quotient and rest.
  const long long denominator = 2LL * std::max(major, 1);
  const long long numerator = 2LL * first * minor + major;
  int offset = static_cast<int>(numerator / denominator);
  long long rest = numerator % denominator;
  for (int k = first; k <= last; ++k) {
    const int x = x_major ? ax + k : ax + offset;
    const int y = x_major ? ay + y_step * offset : ay + y_step * k;
    if ((pattern >> (15 - (k & 15))) & 1U) {
      SetPixel(surface, x, y, colour);
    }
    rest += 2LL * minor;
    if (rest >= denominator) {
      rest -= denominator;
      ++offset;
    }
  }
}

}  // namespace narrowfont
