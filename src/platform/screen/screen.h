#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/box.h"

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

// A colour attribute as the four bit planes hold it.
inline std::uint8_t PlaneColour(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour & 0x0F);
}

// Stores a pixel that is known to be on the screen. Writes only a pixel that differs: the clock
// loop redraws unchanged cells all the time, and only a new colour is news to the host.
inline void StorePixel(int x, int y, std::uint8_t colour) {
  std::uint8_t& pixel = EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  if (pixel != colour) {
    pixel = colour;
    Include(EgaScreen.changed, x, y);
  }
}

// A screen of the program's own beside the EGA screen, for a picture that must come from the
// same renderers without touching the EGA screen (the font sample, drawn while the demonstration
// may be running): `width` x `height` colour attributes row by row. Its pixel (0, 0) is the
// drawing position (left, top); what falls outside it is skipped, as on the EGA screen.
struct OwnScreen {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

namespace internal {
// Where SetPixel draws instead of EgaScreen while a DrawingOnOwnScreen is in force.
inline OwnScreen* own_screen = nullptr;

void SetOwnScreenPixel(const OwnScreen& screen, int x, int y, std::uint8_t colour);
}  // namespace internal

// For its lifetime SetPixel, and so the glyph renderers that draw through it, draws on `screen`
// rather than on the EGA screen. The other services keep to the EGA screen.
class DrawingOnOwnScreen {
 public:
  explicit DrawingOnOwnScreen(OwnScreen& screen) : before_(internal::own_screen) {
    internal::own_screen = &screen;
  }
  ~DrawingOnOwnScreen() { internal::own_screen = before_; }
  DrawingOnOwnScreen(const DrawingOnOwnScreen&) = delete;
  DrawingOnOwnScreen& operator=(const DrawingOnOwnScreen&) = delete;

 private:
  OwnScreen* before_;
};

// Sets one pixel; a point off the screen is skipped without error. Inline because the clock
// loop sets 320 pixels per pass through it.
inline void SetPixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
  if (internal::own_screen != nullptr) [[unlikely]] {
    internal::SetOwnScreenPixel(*internal::own_screen, x, y, PlaneColour(colour));
  } else if (OnScreen(x, y)) {
    StorePixel(x, y, PlaneColour(colour));
  }
}

// Every pixel colour 0 and the text cursor at row 1, column 1.
void ClearScreen();

}  // namespace narrowfont
