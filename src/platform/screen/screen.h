#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/box.h"
#include "platform/screen/surface.h"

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
  // The box of every pixel given a new colour since the host last took the frame; PollKey hands
  // it over with the frame and empties it once the host has taken it.
  Box changed;
};

// The one screen every service draws on.
extern Screen EgaScreen;

inline bool OnScreen(int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(kScreenWidth) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(kScreenHeight);
}

// The screen as the surface the primitives draw on, its writes recorded in `changed`.
inline Surface SurfaceOf(Screen& screen) {
  return {screen.pixels.data(), kScreenWidth, kScreenHeight, kScreenWidth, &screen.changed};
}

// Sets one pixel of the EGA screen; a point off the screen is skipped without error.
inline void SetPixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
  SetPixel(SurfaceOf(EgaScreen), x, y, colour);
}

// Every pixel colour 0 and the text cursor at row 1, column 1.
void ClearScreen();

}  // namespace narrowfont
