#pragma once

namespace narrowfont {

// Whole factors for showing the 640x350 screen near the 4:3 of the monitor it stands for, so
// that every EGA pixel is a block of whole pixels and none is blended: one rule for the window
// and the terminal.
struct WholeFactors {
  int across = 0;
  int up = 0;
  bool operator==(const WholeFactors&) const = default;
};

// In `width` x `height` pixels: the largest height factor that fits, the width factor that fits
// and comes nearest to 4:3 with it, and the height factor then fitted to that width in turn (a
// narrow room keeps the picture from growing tall and thin). {0, 0} where the screen does not fit
// once.
WholeFactors FourToThreeFactors(int width, int height);

// The height factor that comes nearest to 4:3 with `across` (2 gives 3: 1280x1050).
int UpFactorFor(int across);

}  // namespace narrowfont
