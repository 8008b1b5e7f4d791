#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// A part of the screen as a terminal shows it, in the terminal's pixels: the screen scaled by
// whole factors, `x`, `y`, `width` and `height` counted in the scaled picture.
struct ScaledArea {
  int scale_x = 1;
  int scale_y = 1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Appends the area as one sixel image with 16 colour registers, one per EGA colour, each pixel
// painted by exactly one of them, so it covers what was there before. Registers hold percentages,
// so 0xAA comes back as 171: near enough to tell every EGA colour apart.
void AppendSixelImage(const Screen& screen, const ScaledArea& area, std::string& out);

}  // namespace narrowfont
