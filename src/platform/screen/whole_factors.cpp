#include "platform/screen/whole_factors.h"

#include <algorithm>
#include <limits>

#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

// At 4:3, a factor of h up the screen goes with h * (350 * 4) / (640 * 3) across it.
constexpr double kAcrossPerUp = (kScreenHeight * 4.0) / (kScreenWidth * 3.0);

// Of the whole numbers either side of `ideal` within 1..`largest`, the one whose ratio to it is
// closest to 1.
int NearestFactor(double ideal, int largest) {
  const int below = std::clamp(static_cast<int>(ideal), 1, largest);
  const int above = std::clamp(below + 1, 1, largest);
  return ideal / below <= above / ideal ? below : above;
}

}  // namespace

WholeFactors FourToThreeFactors(int width, int height) {
  const int widest = width / kScreenWidth;
  const int tallest = height / kScreenHeight;
  if (widest < 1 || tallest < 1) return {};
  const int across = NearestFactor(tallest * kAcrossPerUp, widest);
  return {across, NearestFactor(across / kAcrossPerUp, tallest)};
}

int UpFactorFor(int across) {
  return NearestFactor(across / kAcrossPerUp, std::numeric_limits<int>::max());
}

}  // namespace narrowfont
