/*
 * Draws code page 437 text straight into the screen's pixels, one opaque cell per byte, starting
 * at the cursor kept in EgaScreen and leaving the cursor at the start of a later row.
 */
#include "platform/screen/text_font.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

constexpr std::uint8_t kTextColour = 15;
constexpr std::uint8_t kTextBackground = 0;

// Row and column count from 1, so row 2, column 3 starts at pixel (16, 14).
void DrawTextCell(int row, int column, std::uint8_t code) {
  const int left = kTextCellWidth * (column - 1);
  const int top = kTextCellHeight * (row - 1);
  const auto& glyph = TextFont[code];
  for (int dy = 0; dy < kTextCellHeight; ++dy) {
    for (int dx = 0; dx < kTextCellWidth; ++dx) {
      if (!OnScreen(left + dx, top + dy)) continue;
      const bool ink = (glyph[dy] >> (7 - dx)) & 1U;
      StorePixel(left + dx, top + dy, ink ? kTextColour : kTextBackground);
    }
  }
}

}  // namespace

void SetTextCursor(std::int16_t row, std::int16_t column) {
  EgaScreen.cursor_row = row;
  EgaScreen.cursor_column = column;
}

// Cells past column 80 continue on the next row; rows below the screen are clipped, not scrolled.
void WriteText(std::string_view text) {
  int row = EgaScreen.cursor_row;
  int column = EgaScreen.cursor_column;
  for (const char ch : text) {
    if (column > kTextColumns) {
      column = 1;
      ++row;
    }
    DrawTextCell(row, column, static_cast<std::uint8_t>(ch));
    ++column;
  }
  // Empty text still moves the cursor down a row. Text ending exactly in column 80 has not wrapped
  // yet, so it too ends one row down.
  EgaScreen.cursor_row = static_cast<std::int16_t>(row + 1);
  EgaScreen.cursor_column = 1;
}

}  // namespace narrowfont
