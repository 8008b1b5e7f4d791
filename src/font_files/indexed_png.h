#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace narrowfont {

struct Rgb {
  std::uint8_t red, green, blue;
};

// A picture of palette indices, row by row.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;
};

// The picture as the bytes of an 8-bit palette PNG, written by libpng. Throws std::runtime_error
// with libpng's reason if it fails.
std::string EncodeIndexedPng(const IndexedPicture& picture);

}  // namespace narrowfont
