#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace narrowfont {

// How a viewer should shape the picture's pixels.
enum class PixelShape {
  kSquare,
  kEgaMonitor,  // 640x350 filling a 4:3 monitor: pixels 48:35 taller than wide
};

// Writes colour attributes 0..15, one byte per pixel row by row, as a 4-bit indexed PNG with the
// EGA palette. Returns false and libpng's reason on failure; the file is left to the caller.
bool WriteEgaPng(std::FILE* file, const std::uint8_t* pixels, int width, int height,
                 PixelShape shape, std::string& error);

}  // namespace narrowfont
