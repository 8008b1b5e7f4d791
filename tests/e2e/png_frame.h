#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace narrowfont::testing {

// A 640x350 screenshot decoded back into colour attributes 0..15, row by row.
struct PngFrame {
  std::vector<std::uint8_t> pixels;
  bool indexed = false;  // the file stores palette indices rather than colours
  std::string error;     // why the file could not be read as a frame; empty when it could
};

// Reads an indexed PNG's indices as they stand, after checking that each index used carries its
// EGA colour; reads an RGB or RGBA PNG through the EGA palette. Any other size, or a colour
// outside the palette, is an error.
PngFrame ReadPngFrame(const std::filesystem::path& path);

}  // namespace narrowfont::testing
