#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// A part of the screen as a terminal shows it, in the terminal's pixels: the screen scaled by
// whole factors, `x`, `y`, `width` and `height` counted in the scaled picture. The area may reach
// past the scaled screen's right and bottom edges (to the end of the character cells it
// touches): what lies there is black, as around a monitor's picture.
struct ScaledArea {
  int scale_x = 1;
  int scale_y = 1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The terminal paints the last band of six rows to its end, past the image's height (Konsole
  // does, in black): those rows are then sent too, with the true pixels below the area.
  bool whole_bands = false;
};

// Appends the area as one sixel image with a colour register for each EGA colour it shows, each
// pixel painted by exactly one of them, so it covers what was there before. Registers hold
// percentages, so 0xAA comes back as 171 and 0x55 as 84: near enough to tell every EGA colour
// apart.
void AppendSixelImage(const Screen& screen, const ScaledArea& area, std::string& out);

}  // namespace narrowfont
