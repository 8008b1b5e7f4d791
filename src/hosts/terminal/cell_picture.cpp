#include "hosts/terminal/cell_picture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/screen/ega_palette.h"
#include "platform/utf8.h"

namespace narrowfont {
namespace {

constexpr char32_t kUpperHalf = U'\u2580';

// Quadrant blocks by the quarters drawn in ink: 1 upper left, 2 upper right, 4 lower left,
// 8 lower right.
constexpr std::array<char32_t, 16> kQuadrants = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

Rgb EgaRgb(std::uint8_t colour) { return kEgaPalette[colour & 0x0F]; }

// A blank and a full block each show one colour: both go out as a blank of it.
Cell TwoColourCell(char32_t glyph, Rgb ink, Rgb paper) {
  if (glyph == U' ') return {U' ', paper, paper};
  if (glyph == U'\u2588') return {U' ', ink, ink};
  return {glyph, ink, paper};
}

struct Sum {
  long red = 0;
  long green = 0;
  long blue = 0;
  long count = 0;
};

Rgb Mean(const Sum& sum) {
  if (sum.count == 0) return {};
  auto channel = [&](long total) {
    return static_cast<std::uint8_t>((total + sum.count / 2) / sum.count);
  };
  return {channel(sum.red), channel(sum.green), channel(sum.blue)};
}

long Distance(Rgb a, Rgb b) {
  const long r = a.red - b.red;
  const long g = a.green - b.green;
  const long bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

// The two colours and the split of four quarters that show them with the least error.
Cell QuadrantCell(const std::array<Rgb, 4>& quarter) {
  long best_error = -1;
  Cell best;
  // The lower right quarter is always paper, which counts each split once.
  for (int ink_mask = 0; ink_mask < 8; ++ink_mask) {
    Sum ink;
    Sum paper;
    for (int q = 0; q < 4; ++q) {
      Sum& side = (ink_mask >> q & 1) != 0 ? ink : paper;
      side.red += quarter[q].red;
      side.green += quarter[q].green;
      side.blue += quarter[q].blue;
      ++side.count;
    }
    const Rgb ink_colour = Mean(ink);
    const Rgb paper_colour = Mean(paper);
    long error = 0;
    for (int q = 0; q < 4; ++q) {
      error += Distance(quarter[q], (ink_mask >> q & 1) != 0 ? ink_colour : paper_colour);
    }
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best = TwoColourCell(kQuadrants[ink_mask], ink_colour, paper_colour);
    }
  }
  return best;
}

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

}  // namespace

int Nearest256(Rgb colour) {
  const int r = NearestLevel(colour.red);
  const int g = NearestLevel(colour.green);
  const int b = NearestLevel(colour.blue);
  const Rgb cube{static_cast<std::uint8_t>(kCubeLevels[r]),
                 static_cast<std::uint8_t>(kCubeLevels[g]),
                 static_cast<std::uint8_t>(kCubeLevels[b])};
  int best = 16 + 36 * r + 6 * g + b;
  long best_distance = Distance(colour, cube);
  for (int i = 0; i < 24; ++i) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * i);
    const long distance = Distance(colour, {level, level, level});
    if (distance < best_distance) {
      best_distance = distance;
      best = 232 + i;
    }
  }
  return best;
}

CellArea FitCells(int columns, int rows, double cell_aspect) {
  if (columns >= kExactColumns && rows >= kExactRows) {
    return {(columns - kExactColumns) / 2, (rows - kExactRows) / 2, kExactColumns, kExactRows};
  }
  if (columns <= 0 || rows <= 0) return {};
  if (cell_aspect <= 0) cell_aspect = 2.0;
  // A monitor's 4:3: columns * width : rows * height = 4 : 3.
  int fit_rows = rows;
  int fit_columns = static_cast<int>(std::lround(fit_rows * 4.0 / 3.0 * cell_aspect));
  if (fit_columns > columns) {
    fit_columns = columns;
    fit_rows = std::max(1, static_cast<int>(std::lround(fit_columns * 3.0 / 4.0 / cell_aspect)));
    fit_rows = std::min(fit_rows, rows);
  }
  fit_columns = std::max(fit_columns, 1);
  return {(columns - fit_columns) / 2, (rows - fit_rows) / 2, fit_columns, fit_rows};
}

namespace {

// Where in the frame the pixels of cells lie along one direction: the first pixel of each of the
// `parts` quarters across `size` pixels, and one past the last. (A half block's two quarters
// across are its one pixel, its two down its two.)
std::vector<int> Edges(int parts, int size) {
  std::vector<int> edges(static_cast<std::size_t>(parts + 1));
  for (int i = 0; i <= parts; ++i) {
    edges[static_cast<std::size_t>(i)] = static_cast<int>(1L * i * size / parts);
  }
  return edges;
}

// The pixels quarter `i` takes: at least one, where there are more quarters than pixels.
std::pair<int, int> QuarterSpan(const std::vector<int>& edges, int i) {
  const int from = edges[static_cast<std::size_t>(i)];
  return {from, std::max(edges[static_cast<std::size_t>(i + 1)], from + 1)};
}

// The first and one past the last of `count` cells, two quarters each, whose pixels reach into
// `from` .. `to` - 1.
std::pair<int, int> CellsReaching(const std::vector<int>& edges, int count, int from, int to) {
  int first = 0;
  while (first < count && QuarterSpan(edges, 2 * first + 1).second <= from) ++first;
  int end = first;
  while (end < count && QuarterSpan(edges, 2 * end).first < to) ++end;
  return {first, end};
}

bool Exact(const CellArea& area) {
  return area.columns == kExactColumns && area.rows == kExactRows;
}

// The cells of `area`, counted from its corner, that show some of the pixels in `changed`.
CellArea CellsUnder(const CellArea& area, Box changed) {
  if (changed.Empty() || area.columns <= 0 || area.rows <= 0) return {};
  const auto [left, right] = CellsReaching(Edges(2 * area.columns, kScreenWidth), area.columns,
                                           changed.x, changed.x + changed.width);
  const auto [top, bottom] = CellsReaching(Edges(2 * area.rows, kScreenHeight), area.rows,
                                           changed.y, changed.y + changed.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<Cell> ScreenCells(const Screen& screen, const CellArea& area, const CellArea& part) {
  std::vector<Cell> cells(static_cast<std::size_t>(std::max(part.columns, 0)) *
                          static_cast<std::size_t>(std::max(part.rows, 0)));
  if (cells.empty()) return cells;
  auto pixel = [&](int x, int y) {
    return screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  };
  Cell* out = cells.data();
  if (Exact(area)) {
    for (int row = part.top; row < part.top + part.rows; ++row) {
      for (int x = part.left; x < part.left + part.columns; ++x) {
        const std::uint8_t upper = pixel(x, 2 * row);
        const std::uint8_t lower = pixel(x, 2 * row + 1);
        *out++ = upper == lower ? TwoColourCell(U' ', {}, EgaRgb(lower))
                                : TwoColourCell(kUpperHalf, EgaRgb(upper), EgaRgb(lower));
      }
    }
    return cells;
  }
  // Each quarter of a cell is the mean of the pixels that fall into it.
  const std::vector<int> x_edges = Edges(2 * area.columns, kScreenWidth);
  const std::vector<int> y_edges = Edges(2 * area.rows, kScreenHeight);
  for (int row = part.top; row < part.top + part.rows; ++row) {
    for (int column = part.left; column < part.left + part.columns; ++column) {
      std::array<Rgb, 4> quarter;
      for (int q = 0; q < 4; ++q) {
        const auto [x0, x1] = QuarterSpan(x_edges, 2 * column + (q & 1));
        const auto [y0, y1] = QuarterSpan(y_edges, 2 * row + (q >> 1));
        Sum sum;
        for (int y = y0; y < y1 && y < kScreenHeight; ++y) {
          for (int x = x0; x < x1 && x < kScreenWidth; ++x) {
            const Rgb& rgb = kEgaPalette[pixel(x, y) & 0x0F];
            sum.red += rgb.red;
            sum.green += rgb.green;
            sum.blue += rgb.blue;
            ++sum.count;
          }
        }
        quarter[static_cast<std::size_t>(q)] = Mean(sum);
      }
      *out++ = QuadrantCell(quarter);
    }
  }
  return cells;
}

void CellPicture::AppendColours(const Cell& cell, std::string& out) {
  // A blank shows no ink, so its ink need not be set; at first both are.
  const bool ink_needed = !pen_known_ || (cell.glyph != U' ' && !(pen_ink_ == cell.ink));
  const bool paper_needed = !pen_known_ || !(pen_paper_ == cell.paper);
  if (!ink_needed && !paper_needed) return;
  out += "\x1b[";
  auto colour = [&](int base, Rgb rgb) {
    out += std::to_string(base);
    if (colours_ == CellColours::kTrueColour) {
      out += ";2;";
      out += std::to_string(rgb.red);
      out += ';';
      out += std::to_string(rgb.green);
      out += ';';
      out += std::to_string(rgb.blue);
    } else {
      out += ";5;";
      out += std::to_string(Nearest256(rgb));
    }
  };
  if (ink_needed) colour(38, cell.ink);
  if (ink_needed && paper_needed) out += ';';
  if (paper_needed) colour(48, cell.paper);
  out += 'm';
  if (ink_needed) pen_ink_ = cell.ink;
  if (paper_needed) pen_paper_ = cell.paper;
  pen_known_ = true;
}

void CellPicture::Draw(const Screen& screen, Box changed, bool whole, std::string& out) {
  const CellArea part =
      whole ? CellArea{0, 0, area_.columns, area_.rows} : CellsUnder(area_, changed);
  if (whole) pen_known_ = false;
  const std::vector<Cell> cells = ScreenCells(screen, area_, part);
  const Cell* cell = cells.data();
  for (int row = part.top; row < part.top + part.rows; ++row) {
    out += "\x1b[";
    out += std::to_string(area_.top + row + 1);
    out += ';';
    out += std::to_string(area_.left + part.left + 1);
    out += 'H';
    for (int column = 0; column < part.columns; ++column, ++cell) {
      AppendColours(*cell, out);
      out += Utf8(cell->glyph);
    }
  }
}

}  // namespace narrowfont
