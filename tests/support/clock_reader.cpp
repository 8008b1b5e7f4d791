#include "support/clock_reader.h"

#include "font/load_font.h"
#include "platform/screen/screen.h"
#include "render/glyph_renderers.h"

namespace narrowfont::testing {
namespace {

// Where the demonstration draws its clock: ten 4x8 cells at a pitch of four pixels, character
// positions 122 to 131 on row position 6.
constexpr int kFirstCellX = 122 * 4 + 1;
constexpr int kCellTop = 6 * 8;
constexpr int kCells = 10;
constexpr std::uint8_t kInk = 12;
constexpr std::uint8_t kPaper = 0;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;

bool CellShows(std::span<const std::uint8_t> frame, int left,
               const std::array<std::uint8_t, kGlyphWidth>& columns) {
  for (int i = 0; i < kGlyphWidth; ++i) {
    for (int k = 0; k < kGlyphHeight; ++k) {
      const bool ink = (columns[static_cast<std::size_t>(i)] & (0x80U >> k)) != 0;
      const auto at = static_cast<std::size_t>((kCellTop + k) * kScreenWidth + left + i);
      if (frame[at] != (ink ? kInk : kPaper)) return false;
    }
  }
  return true;
}

std::optional<char> ReadCell(std::span<const std::uint8_t> frame, int cell) {
  const int left = kFirstCellX + cell * kGlyphWidth;
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    if (CellShows(frame, left, GlyphColumns(static_cast<std::int16_t>(code)))) {
      return static_cast<char>(code);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadClockText(std::span<const std::uint8_t> frame) {
  if (frame.size() != static_cast<std::size_t>(kScreenWidth) * kScreenHeight) return std::nullopt;
  // The glyphs are the program's own; decoding them again costs nothing and spares the caller.
  LoadFont();
  std::string cells;
  for (int cell = 0; cell < kCells; ++cell) {
    const auto code = ReadCell(frame, cell);
    if (!code) return std::nullopt;
    cells += *code;
  }
  if (cells.front() != ' ' || cells.back() != ' ') return std::nullopt;
  return cells.substr(1, kCells - 2);
}

}  // namespace narrowfont::testing
