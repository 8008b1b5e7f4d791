#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/ega_palette.h"

namespace narrowfont {

// A picture of palette indices, row by row.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;
};

// The specimen sheet: all 224 glyphs enlarged, each labelled with its code (hexadecimal and
// decimal) and its Unicode character, all lettering in the font itself. Reads FontBuffer, which
// LoadFont must have filled.
IndexedPicture DrawSpecimen();

// The sheet as the bytes of an 8-bit palette PNG. Throws std::runtime_error if it cannot be
// encoded.
std::string WriteSpecimenPng();

}  // namespace narrowfont
