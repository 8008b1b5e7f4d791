#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_picture.h"
#include "platform/screen/ega_palette.h"
#include "platform/screen/screen.h"

namespace narrowfont {

// How many colours the terminal takes in its cells.
enum class CellColours {
  kTrueColour,  // 24-bit: every EGA colour exactly
  k256,         // the nearest of the 240 standard entries 16 to 255, which no theme changes
};

// One character cell: a block character, and the colours of its ink and its paper.
struct Cell {
  char32_t glyph = U' ';
  Rgb ink;
  Rgb paper;
};

// Where the picture lies in the terminal, in cells counted from 0.
struct CellArea {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
};

// The screen pixel for pixel in 640x175 cells, each an upper half block (or a blank): its ink is
// the upper pixel, its paper the lower one.
inline constexpr int kExactColumns = kScreenWidth;
inline constexpr int kExactRows = kScreenHeight / 2;

// The cells that show the picture in a terminal of `columns` x `rows` cells whose cells are
// `cell_aspect` times as high as wide: exact half blocks where they fit, else the largest area
// that shows the screen at 4:3, centred.
CellArea FitCells(int columns, int rows, double cell_aspect);

// The cells of `part` (counted from `area`'s corner, row by row) as `area` shows the screen: half
// blocks at the exact size, else quadrant blocks, each quarter the mean colour of the pixels
// under it, the four quarters told in the two colours that match them best.
std::vector<Cell> ScreenCells(const Screen& screen, const CellArea& area, const CellArea& part);
inline std::vector<Cell> ScreenCells(const Screen& screen, const CellArea& area) {
  return ScreenCells(screen, area, {0, 0, area.columns, area.rows});
}

// What to send a terminal to show the screen in block characters: every cell under a change,
// each row of them after one cursor move, colours sent only when they change.
class CellPicture : public TerminalPicture {
 public:
  CellPicture(CellArea area, CellColours colours) : area_(area), colours_(colours) {}

  void Draw(const Screen& screen, Box changed, bool whole, std::string& out) override;

 private:
  void AppendColours(const Cell& cell, std::string& out);

  CellArea area_;
  CellColours colours_;
  bool pen_known_ = false;
  Rgb pen_ink_;
  Rgb pen_paper_;
};

// The nearest of the standard 256-colour entries 16 to 255.
int Nearest256(Rgb colour);

}  // namespace narrowfont
