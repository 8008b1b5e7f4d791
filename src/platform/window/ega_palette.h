#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/screen/screen.h"

namespace narrowfont {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The EGA's default palette at 8 bits per channel, shared by the window and the screenshots so
// both show the same colours. Colour 6 is brown (AA5500), not dark yellow, as on the real card.
inline constexpr std::array<Rgb, 16> kEgaPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

inline constexpr std::uint32_t Argb8888(Rgb colour) {
  return 0xFF000000U | static_cast<std::uint32_t>(colour.red) << 16 |
         static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

inline constexpr std::array<std::uint32_t, 16> kEgaArgb = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = Argb8888(kEgaPalette[i]);
  return argb;
}();

// Writes the frame as 32-bit ARGB pixels, row by row `pitch` bytes apart (a locked texture's
// rows may be padded). A table lookup per pixel: this runs for every presented frame.
inline void WriteArgbFrame(const Screen& screen, void* pixels, int pitch) {
  auto* row = static_cast<unsigned char*>(pixels);
  const std::uint8_t* source = screen.pixels.data();
  for (int y = 0; y < kScreenHeight; ++y, row += pitch) {
    std::uint32_t line[kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x) line[x] = kEgaArgb[*source++ & 0x0F];
    std::memcpy(row, line, sizeof line);
  }
}

}  // namespace narrowfont
