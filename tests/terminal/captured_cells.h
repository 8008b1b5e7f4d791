#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace narrowfont::testing {

// One cell of a terminal as tmux's capture-pane -e tells it: its character and its colours as
// 0xRRGGBB (the default colours, which the program never leaves in its picture, as -1).
struct CapturedCell {
  char32_t glyph = U' ';
  std::int32_t ink = -1;
  std::int32_t paper = -1;
  bool operator==(const CapturedCell&) const = default;
};

struct CapturedScreen {
  int columns = 0;
  int rows = 0;
  std::vector<CapturedCell> cells;  // row by row
  const CapturedCell& At(int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// Reads `capture-pane -e -N -p` output: the lines, their SGR colour changes (16, 256 and 24-bit
// colours) and their UTF-8 characters. Rows shorter than `columns` are padded with blanks in the
// default colours.
CapturedScreen ReadCapture(const std::string& text, int columns);

// The 640x350 EGA frame that upper/lower half blocks and blanks in the top left 640x175 cells
// show, as colour attributes; empty, with `error` set, if a cell shows anything else (another
// character, a colour outside the EGA palette).
std::vector<std::uint8_t> HalfBlockFrame(const CapturedScreen& screen, std::string& error);

// The cells drawn as a picture, each `cell_width` x `cell_height` pixels with its quadrant or half
// blocks filled in, written as a PNG: what a person sees in that terminal.
bool WriteCellPicture(const CapturedScreen& screen, int cell_width, int cell_height,
                      const std::filesystem::path& path);

// Pixels as 0xRRGGBB, row by row, written as an RGB PNG.
bool WriteRgbPng(int width, int height, const std::vector<std::uint32_t>& pixels,
                 const std::filesystem::path& path);

}  // namespace narrowfont::testing
