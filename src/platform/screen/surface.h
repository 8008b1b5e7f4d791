#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/box.h"

namespace narrowfont {

// Pixels to draw on, as plain data: colour attributes (0..15) row by row, `stride` apart. The
// EGA screen is one surface, a picture of the program's own (the font sample) another, so that
// drawing one cannot touch the other. `changed`, where the owner keeps one, grows to hold every
// pixel given a new colour; what falls outside the surface is skipped without error.
struct Surface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  Box* changed = nullptr;
};

inline bool Contains(const Surface& surface, int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(surface.width) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(surface.height);
}

// A colour attribute as the four bit planes hold it.
inline std::uint8_t PlaneColour(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour & 0x0F);
}

// The pixel at (x, y), which must be on the surface.
inline std::uint8_t& PixelOf(const Surface& s, int x, int y) { return s.pixels[y * s.stride + x]; }

// The drawing primitives on any surface, as services.h tells them for the EGA screen.
// SetPixel writes only a pixel that differs: the clock loop redraws unchanged cells all the time,
// and only a new colour is news to the host. Inline because the clock loop sets 320 pixels per
// pass through it.
inline void SetPixel(const Surface& surface, int x, int y, std::int16_t colour) {
  if (!Contains(surface, x, y)) return;
  std::uint8_t& pixel = PixelOf(surface, x, y);
  const std::uint8_t planes = PlaneColour(colour);
  if (pixel != planes) {
    pixel = planes;
    if (surface.changed != nullptr) Include(*surface.changed, x, y);
  }
}
void DrawLine(const Surface& surface, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2, std::int16_t colour, std::uint16_t pattern);
void DrawCircle(const Surface& surface, std::int16_t x, std::int16_t y, double radius,
                std::int16_t colour);
void FloodFill(const Surface& surface, std::int16_t x, std::int16_t y, std::int16_t fill,
               std::int16_t border);
// The 8x14 text from the cell at the cursor (`row`, `column`), which then moves to column 1 of
// the next row.
void WriteText(const Surface& surface, std::int16_t& row, std::int16_t& column,
               std::string_view text);

}  // namespace narrowfont
