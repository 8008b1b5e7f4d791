#include <vector>

#include "platform/services.h"

namespace narrowfont {
namespace {

struct Seed {
  int x;
  int y;
};

std::size_t IndexOf(int x, int y) { return static_cast<std::size_t>(y * kScreenWidth + x); }

}  // namespace

// Scanline fill with its own stack, so no shape the screen can hold can exhaust the call stack.
// A pixel is taken once: the "taken" map also covers pixels that already had the fill colour,
// which matters when the fill and the border colours differ.
void FloodFill(std::int16_t x, std::int16_t y, std::int16_t fill, std::int16_t border) {
  if (!OnScreen(x, y)) return;
  const std::uint8_t fill_colour = PlaneColour(fill);
  const std::uint8_t border_colour = border == -1 ? fill_colour : PlaneColour(border);
  const auto& pixels = EgaScreen.pixels;
  if (pixels[IndexOf(x, y)] == border_colour) return;

  std::vector<bool> taken(pixels.size(), false);
  auto open = [&](int px, int py) {
    const std::size_t i = IndexOf(px, py);
    return !taken[i] && pixels[i] != border_colour;
  };

  std::vector<Seed> seeds{{x, y}};
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    if (!open(seed.x, seed.y)) continue;
    int left = seed.x;
    while (left > 0 && open(left - 1, seed.y)) --left;
    int right = seed.x;
    while (right < kScreenWidth - 1 && open(right + 1, seed.y)) ++right;
    for (int px = left; px <= right; ++px) {
      taken[IndexOf(px, seed.y)] = true;
      StorePixel(px, seed.y, fill_colour);
    }
    // One seed per open run in the rows above and below.
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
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
