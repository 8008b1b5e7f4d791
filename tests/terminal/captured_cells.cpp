/*
 * Turns a terminal capture, text with colour escape sequences, into a grid of cells and from there
 * into pixels. ReadCapture walks the text once, keeping the current ink and paper, which ApplySgr
 * changes and each character's cell copies. HalfBlockFrame then reads the grid strictly, as two
 * EGA pixels per cell, and gives up at the first cell that does not fit. WriteCellPicture is
 * lenient: it paints any grid into a PNG, showing unknown characters as plain paper. Throughout, a
 * colour is 0xRRGGBB, or -1 for the terminal's default.
 */
#include "terminal/captured_cells.h"

#include <png.h>

#include <array>
#include <cstdio>

#include "support/ega_colours.h"

namespace narrowfont::testing {
namespace {

// From 16 to 231 the index counts through a 6x6x6 cube with blue fastest: 110 is 94 into the cube,
// giving levels 2, 3 and 4, so 0x87AFD7. From 232 on come greys in steps of 10, from 8 up to 238.
std::int32_t Standard256(int index) {
  if (index < 16) return static_cast<std::int32_t>(kEgaColours[static_cast<std::size_t>(index)]);
  if (index >= 232) {
    const int level = 8 + 10 * (index - 232);
    return level << 16 | level << 8 | level;
  }
  static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return kLevels[static_cast<std::size_t>(i / 36)] << 16 |
         kLevels[static_cast<std::size_t>(i / 6 % 6)] << 8 |
         kLevels[static_cast<std::size_t>(i % 6)];
}

// Applies the numbers of one sequence from left to right, so a later one overrides an earlier one.
// Both colours belong to the caller and keep their value unless a number changes them; numbers for
// other attributes, such as bold, have no effect. No numbers at all is a full reset, the same as a
// single 0.
void ApplySgr(const std::vector<int>& n, std::int32_t& ink, std::int32_t& paper) {
  if (n.empty()) {
    ink = paper = -1;
    return;
  }
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int code = n[i];
    if (code == 0) {
      ink = paper = -1;
    } else if (code == 39) {
      ink = -1;
    } else if (code == 49) {
      paper = -1;
    } else if (code >= 30 && code <= 37) {
      ink = Standard256(code - 30);
    } else if (code >= 40 && code <= 47) {
      paper = Standard256(code - 40);
    } else if (code >= 90 && code <= 97) {
      ink = Standard256(code - 90 + 8);
    } else if (code >= 100 && code <= 107) {
      paper = Standard256(code - 100 + 8);
    } else if ((code == 38 || code == 48) && i + 1 < n.size()) {
      // 38 and 48 take arguments: 5 and an index, or 2 and three channels. The index i is moved
      // past them, or they would be read as codes themselves; in 38;2;0;170;0 the zeros would
      // reset both colours.
      std::int32_t& target = code == 38 ? ink : paper;
      if (n[i + 1] == 5 && i + 2 < n.size()) {
        target = Standard256(n[i + 2]);
        i += 2;
      } else if (n[i + 1] == 2 && i + 4 < n.size()) {
        target = n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4];
        i += 4;
      }
    }
  }
}

// Which quarters (1 upper left, 2 upper right, 4 lower left, 8 lower right) a block character
// inks; -1 for any other character.
int InkedQuarters(char32_t glyph) {
  // Each result is the sum of its quarters: the upper half block is 1 + 2 = 3, and U+259E, upper
  // right and lower left, is 2 + 4 = 6.
  switch (glyph) {
    case U' ':
      return 0;
    case U'\u2598':
      return 1;
    case U'\u259D':
      return 2;
    case U'\u2580':
      return 3;
    case U'\u2596':
      return 4;
    case U'\u258C':
      return 5;
    case U'\u259E':
      return 6;
    case U'\u259B':
      return 7;
    case U'\u2597':
      return 8;
    case U'\u259A':
      return 9;
    case U'\u2590':
      return 10;
    case U'\u259C':
      return 11;
    case U'\u2584':
      return 12;
    case U'\u2599':
      return 13;
    case U'\u259F':
      return 14;
    case U'\u2588':
      return 15;
    default:
      return -1;
  }
}

}  // namespace

CapturedScreen ReadCapture(const std::string& text, int columns) {
  CapturedScreen screen;
  screen.columns = columns;
  // These live outside the rows because a colour set on one line stays in force on the next until
  // a sequence changes it.
  std::int32_t ink = -1;
  std::int32_t paper = -1;
  std::vector<CapturedCell> row;
  // Every row ends up exactly columns wide, a longer one being cut, so the cells of all rows can
  // lie one after another in a single vector.
  auto end_row = [&] {
    // tmux leaves out the blank cells at a line's end.
    row.resize(static_cast<std::size_t>(columns), CapturedCell{U' ', -1, -1});
    screen.cells.insert(screen.cells.end(), row.begin(), row.end());
    row.clear();
    ++screen.rows;
  };
  // There is no step in the loop header: each branch moves i past what it has read.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      end_row();
      ++i;
    } else if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      // A control sequence runs up to its first byte from 0x40 to 0x7E. Only those ending in 'm'
      // set colours; the others are skipped and leave no cell.
      std::size_t end = i + 2;
      while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
      if (end < text.size() && text[end] == 'm') {
        std::vector<int> numbers;
        int value = 0;
        bool any = false;
        for (std::size_t k = i + 2; k < end; ++k) {
          if (text[k] >= '0' && text[k] <= '9') {
            value = value * 10 + (text[k] - '0');
            any = true;
          } else {
            // A number left out counts as 0, and every character that is not a digit separates, so
            // "38;5;12" gives 38, 5 and 12.
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
          }
        }
        // The last number has no separator after it and is added here. For a bare "m" nothing is
        // added, and the empty list reaches ApplySgr as a reset.
        if (any || !numbers.empty()) numbers.push_back(any ? value : 0);
        ApplySgr(numbers, ink, paper);
      }
      i = end + 1;
    } else {
      // The first byte tells the length, and the mask keeps its payload bits. Each further byte
      // adds six: E2 96 80 starts as 2, becomes 0x96 and then 0x2580, the upper half block.
      std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      char32_t glyph = byte < 0x80 ? byte : (byte & (0x7F >> length));
      for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
        glyph = glyph << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      row.push_back({glyph, ink, paper});
      i += length;
    }
  }
  // A last line without a line break still counts as a row, while a final line break adds no empty
  // one.
  if (!row.empty()) end_row();
  return screen;
}

std::vector<std::uint8_t> HalfBlockFrame(const CapturedScreen& screen, std::string& error) {
  constexpr int kWidth = 640;
  constexpr int kRows = 175;
  if (screen.columns < kWidth || screen.rows < kRows) {
    error = "the capture has " + std::to_string(screen.columns) + "x" +
            std::to_string(screen.rows) + " cells, fewer than 640x175";
    return {};
  }
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth * kRows * 2));
  for (int row = 0; row < kRows; ++row) {
    for (int x = 0; x < kWidth; ++x) {
      const CapturedCell& cell = screen.At(x, row);
      const int quarters = InkedQuarters(cell.glyph);
      // 3 is both upper quarters, 12 both lower ones and 15 all four. Other values would split a
      // pixel between left and right, so they are refused below, as is -1 for a character that is
      // no block.
      const bool upper_ink = quarters == 3 || quarters == 15;
      const bool lower_ink = quarters == 12 || quarters == 15;
      const std::string where = "cell " + std::to_string(x) + "," + std::to_string(row);
      if (quarters != 0 && quarters != 3 && quarters != 12 && quarters != 15) {
        error = where + " holds U+" + std::to_string(static_cast<unsigned>(cell.glyph));
        return {};
      }
      const auto upper =
          EgaAttribute(static_cast<std::uint32_t>(upper_ink ? cell.ink : cell.paper));
      const auto lower =
          EgaAttribute(static_cast<std::uint32_t>(lower_ink ? cell.ink : cell.paper));
      // A default colour is refused even though the cell is readable, because the capture does not
      // tell which colour the terminal would show.
      if (!upper || !lower || (upper_ink ? cell.ink : cell.paper) < 0 ||
          (lower_ink ? cell.ink : cell.paper) < 0) {
        error = where + " shows a colour outside the EGA palette";
        return {};
      }
      frame[static_cast<std::size_t>(2 * row * kWidth + x)] = *upper;
      frame[static_cast<std::size_t>((2 * row + 1) * kWidth + x)] = *lower;
    }
  }
  return frame;
}

// Expects at least width * height colours, row by row. Returns false if the file cannot be opened,
// written or closed; a partly written file is left in place.
bool WriteRgbPng(int width, int height, const std::vector<std::uint32_t>& pixels,
                 const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Created before the setjmp, so a jump back from libpng does not pass over its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(width * 3));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = pixels[static_cast<std::size_t>(y * width + x)];
      // The casts keep the low eight bits, so 0xFF5555 is written as FF, 55, 55.
      row[static_cast<std::size_t>(3 * x)] = static_cast<png_byte>(colour >> 16);
      row[static_cast<std::size_t>(3 * x + 1)] = static_cast<png_byte>(colour >> 8);
      row[static_cast<std::size_t>(3 * x + 2)] = static_cast<png_byte>(colour);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a failure there counts as a failed
  // write.
  return std::fclose(file) == 0;
}

bool WriteCellPicture(const CapturedScreen& screen, int cell_width, int cell_height,
                      const std::filesystem::path& path) {
  const int width = screen.columns * cell_width;
  const int height = screen.rows * cell_height;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const CapturedCell& cell = screen.At(x / cell_width, y / cell_height);
      // Gives the bit InkedQuarters uses for this pixel's quarter, 4 * 2 = 8 for the lower right.
      // Doubling the offset instead of halving the size handles odd sizes: in a cell 5 high, rows
      // 0 to 2 are upper and 3 and 4 lower.
      const int quarter = (2 * (y % cell_height) >= cell_height ? 4 : 1) *
                          (2 * (x % cell_width) >= cell_width ? 2 : 1);
      const int quarters = InkedQuarters(cell.glyph);
      // The sign has to be tested first: -1 has every bit set and would otherwise paint an unknown
      // character as a full block.
      const std::int32_t colour =
          quarters >= 0 && (quarters & quarter) != 0 ? cell.ink : cell.paper;
      // Default colours come out black, for ink as well as paper.
      pixels[static_cast<std::size_t>(y * width + x)] =
          colour < 0 ? 0 : static_cast<std::uint32_t>(colour);
    }
  }
  return WriteRgbPng(width, height, pixels, path);
}

}  // namespace narrowfont::testing
