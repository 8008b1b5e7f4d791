#pragma once

#include <algorithm>

#include "platform/screen/screen.h"

namespace narrowfont {

// Whole factors across and up for the 640x350 screen, one rule for the window and the terminal:
// every EGA pixel a block of whole pixels, the picture as near the monitor's 4:3 as they allow.
struct WholeFactors {
  int across = 0;
  int up = 0;
};

// In `width` x `height` pixels: the largest height factor that fits, the width factor that fits
// and comes nearest to 4:3 with it, and the height factor then fitted to that width in turn (a
// narrow room keeps the picture from growing tall and thin). {0, 0} where the screen does not
// fit once.
inline WholeFactors FourToThreeFactors(int width, int height) {
  // At 4:3, a factor of h up the screen goes with h * (350 * 4) / (640 * 3) across it.
  constexpr double kAcrossPerUp = (kScreenHeight * 4.0) / (kScreenWidth * 3.0);
  // Of the whole numbers either side of `ideal` in 1..`largest`, the closest to it by ratio.
  const auto nearest = [](double ideal, int largest) {
    const int below = std::clamp(static_cast<int>(ideal), 1, largest);
    const int above = std::clamp(below + 1, 1, largest);
    return ideal / below <= above / ideal ? below : above;
  };
  const int widest = width / kScreenWidth;
  const int tallest = height / kScreenHeight;
  if (widest < 1 || tallest < 1) return {};
  const int across = nearest(tallest * kAcrossPerUp, widest);
  return {across, nearest(across / kAcrossPerUp, tallest)};
}

}  // namespace narrowfont
