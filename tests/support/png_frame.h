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
  // How the file stores the frame, as its header says, for checking a writer's choices.
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = 0;                 // libpng's PNG_COLOR_TYPE_*
  std::vector<std::uint32_t> palette;  // 0xRRGGBB by index, all the entries the file has
};

// Reads an indexed PNG's indices as they stand, after checking that each index used carries its
// EGA colour; reads an RGB or RGBA PNG through the EGA palette. Any other size, or a colour
// outside the palette, is an error.
PngFrame ReadPngFrame(const std::filesystem::path& path);

// The same for a picture of any size up to the screen's, such as a font sample.
PngFrame ReadPngPicture(const std::filesystem::path& path);

}  // namespace narrowfont::testing
