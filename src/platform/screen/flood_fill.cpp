#include <vector>

#include "platform/screen/surface.h"

namespace narrowfont {
namespace {

struct Seed {
  int x;
  int y;
};

}  // namespace

// Scanline fill with its own stack, so no shape the surface can hold can exhaust the call stack.
// A pixel is taken once: the "taken" map also covers pixels that already had the fill colour,
// which matters when the fill and the border colours differ.
void FloodFill(const Surface& surface, std::int16_t x, std::int16_t y, std::int16_t fill,
               std::int16_t border) {
  if (!Contains(surface, x, y)) return;
  const std::uint8_t fill_colour = PlaneColour(fill);
  const std::uint8_t border_colour = border == -1 ? fill_colour : PlaneColour(border);
  if (PixelOf(surface, x, y) == border_colour) return;

  std::vector<bool> taken(static_cast<std::size_t>(surface.width) * surface.height, false);
  auto taken_at = [&](int px, int py) {
    return taken[static_cast<std::size_t>(py) * surface.width + px];
  };
  auto open = [&](int px, int py) {
    return !taken_at(px, py) && PixelOf(surface, px, py) != border_colour;
  };

  std::vector<Seed> seeds{{x, y}};
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    if (!open(seed.x, seed.y)) continue;
    int left = seed.x;
    while (left > 0 && open(left - 1, seed.y)) --left;
    int right = seed.x;
    while (right < surface.width - 1 && open(right + 1, seed.y)) ++right;
    for (int px = left; px <= right; ++px) {
      taken_at(px, seed.y) = true;
      SetPixel(surface, px, seed.y, fill_colour);
    }
    // One seed per open run in the rows above and below.
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= surface.height) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool here = open(px, ny);
        if (here && !in_run) seeds.push_back({px, ny});
        in_run = here;
      }
    }
  }
}

}  // namespace narrowfont
