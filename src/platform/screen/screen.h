#pragma once

#include <array>
#include <cstdint>

namespace narrowfont {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextColumns = 80;

// The EGA graphics screen as plain data: one colour attribute (0..15) per pixel, row by row,
// and the text cursor of the screen's own text output (row and column counted from 1).
struct Screen {
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};
  std::int16_t cursor_row = 1;
  std::int16_t cursor_column = 1;
  // Set by every pixel that changes; the platform clears it when it has shown the screen.
  bool changed = false;
};

// The one screen every service draws on.
extern Screen EgaScreen;

inline bool OnScreen(int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(kScreenWidth) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(kScreenHeight);
}

// A colour attribute as the four bit planes hold it.
inline std::uint8_t PlaneColour(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour & 0x0F);
}

// Stores a pixel that is known to be on the screen. Writes only a pixel that differs: the clock
// loop redraws unchanged cells all the time, and an unconditional update of `changed` (which a
// pixel store may alias) would chain every pixel of a pass to the one before it.
inline void StorePixel(int x, int y, std::uint8_t colour) {
  std::uint8_t& pixel = EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  if (pixel != colour) {
    pixel = colour;
    EgaScreen.changed = true;
  }
}

// Sets one pixel; a point off the screen is skipped without error. Inline because the clock
// loop sets 320 pixels per pass through it.
inline void SetPixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
  if (OnScreen(x, y)) StorePixel(x, y, PlaneColour(colour));
}

// Every pixel colour 0 and the text cursor at row 1, column 1.
void ClearScreen();

}  // namespace narrowfont
