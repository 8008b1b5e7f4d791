#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/screen/ega_palette.h"

namespace narrowfont {

// A picture that could not be made or saved; what() says why in one line, for the user.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a viewer should shape the picture's pixels.
enum class PixelShape {
  kSquare,
  kEgaMonitor,  // 640x350 filling a 4:3 monitor: pixels 48:35 taller than wide
};

// How an indexed PNG is written: bits per pixel (4 for up to 16 colours, or 8), the pixels'
// shape, and zlib's level (-1: libpng's default).
struct PngForm {
  int bit_depth = 4;
  PixelShape shape = PixelShape::kSquare;
  int compression_level = -1;
};

// Palette indices, one byte per pixel row by row, as the bytes of an indexed PNG written by
// libpng. In memory, so a file, a download or a test can take them alike. Throws PictureError
// with libpng's reason.
std::vector<std::uint8_t> EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                                           std::span<const Rgb> palette, PngForm form);

// Colour attributes 0..15 as a 4-bit indexed PNG with the EGA palette.
inline std::vector<std::uint8_t> EncodeEgaPng(const std::uint8_t* pixels, int width, int height,
                                              PixelShape shape) {
  return EncodeIndexedPng(pixels, width, height, kEgaPalette, {4, shape, -1});
}

}  // namespace narrowfont
