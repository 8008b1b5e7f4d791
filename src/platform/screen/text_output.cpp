/*
 * Turns strings into 8x14 glyph cells, drawn pixel by pixel through SetPixel, which clips them to
 * the surface and records changes.
 */
#include "platform/screen/screen.h"
#include "platform/screen/text_font.h"

namespace narrowfont {
namespace {

constexpr std::uint8_t kTextColour = 15;
constexpr std::uint8_t kTextBackground = 0;

void DrawTextCell(const Surface& surface, int row, int column, std::uint8_t code) {
  const int left = kTextCellWidth * (column - 1);
  const int top = kTextCellHeight * (row - 1);
  const auto& glyph = TextFont[code];
  for (int dy = 0; dy < kTextCellHeight; ++dy) {
    for (int dx = 0; dx < kTextCellWidth; ++dx) {
      const bool ink = (glyph[dy] >> (7 - dx)) & 1U;
      // Background pixels are written too, so new text fully replaces what the cell held.
      SetPixel(surface, left + dx, top + dy, ink ? kTextColour : kTextBackground);
    }
  }
}

}  // namespace

// Cells past column 80 continue on the next row; rows below the surface are clipped, not
// scrolled.
void WriteText(const Surface& surface, std::int16_t& row, std::int16_t& column,
               std::string_view text) {
  int at_row = row;
  int at_column = column;
  for (const char ch : text) {
    // Tested before a character is drawn, not after, so a text that ends exactly in column 80
    // doesn't use up an extra row.
    if (at_column > kTextColumns) {
      at_column = 1;
      ++at_row;
    }
    DrawTextCell(surface, at_row, at_column, static_cast<std::uint8_t>(ch));
    ++at_column;
  }
  row = static_cast<std::int16_t>(at_row + 1);
  column = 1;
}

}  // namespace narrowfont
