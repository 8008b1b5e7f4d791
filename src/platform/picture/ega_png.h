#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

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

// Colour attributes 0..15, one byte per pixel row by row, as the bytes of a 4-bit indexed PNG
// with the EGA palette. In memory, so a file, a download or a test can take them alike.
// Throws PictureError with libpng's reason.
std::vector<std::uint8_t> EncodeEgaPng(const std::uint8_t* pixels, int width, int height,
                                       PixelShape shape);

}  // namespace narrowfont
