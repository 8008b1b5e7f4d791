/*
 * Computes the picture that a fill, a glyph or a text should leave, by changing a caller's frame
 * in place. ExpectText builds on ExpectGlyph, which reads the column bytes from FontBuffer, so the
 * font must be loaded first. Coordinates wrap to 16 bits before they are clipped to the screen,
 * and colours are reduced to 0..15.
 */
#include "fuzz/screen_model.h"

#include <vector>

#include "font/font_buffer.h"

namespace narrowfont::fuzz {
namespace {

// Valid only for a pixel that Visible accepts.
std::size_t At(int x, int y) { return static_cast<std::size_t>(y) * kScreenWidth + x; }

bool Visible(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

// Two's complement wrap of a 16-bit value, written out with unsigned arithmetic only.
int Wrap16(long value) {
  // For example, 40000 becomes 40000 - 65536 = -25536, and -1 keeps its value by way of 65535.
  const auto bits = static_cast<unsigned long>(value) & 0xFFFFUL;
  return bits >= 0x8000UL ? static_cast<int>(bits) - 0x10000 : static_cast<int>(bits);
}

}  // namespace

std::uint8_t ColourModulo16(std::int16_t colour) {
  // The remainder of a negative number is negative in C++, hence the added 16: -1 gives 15, and 17
  // gives 1.
  return static_cast<std::uint8_t>(((colour % 16) + 16) % 16);
}

void ExpectFloodFill(Frame& frame, std::int16_t x, std::int16_t y, std::int16_t fill,
                     std::int16_t border) {
  if (!Visible(x, y)) return;
  const std::uint8_t fill_colour = ColourModulo16(fill);
  const std::uint8_t border_colour = border == -1 ? fill_colour : ColourModulo16(border);
  if (frame[At(x, y)] == border_colour) return;

  // Walk the frame as it was, then paint: painting during the walk could turn a pixel into the
  // border colour and cut the walk short. The buffers are kept between calls because the fuzzer
  // fills thousands of screens a second.
  static std::array<std::uint8_t, kScreenWidth * kScreenHeight> reached;
  static std::vector<std::size_t> region;
  reached.fill(0);
  region.clear();
  region.push_back(At(x, y));
  reached[At(x, y)] = 1;
  // `region` is both the queue and the result. It grows during the loop, so it is walked by index;
  // iterators could be invalidated by push_back.
  for (std::size_t next = 0; next < region.size(); ++next) {
    const int px = static_cast<int>(region[next] % kScreenWidth);
    const int py = static_cast<int>(region[next] / kScreenWidth);
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int nx = px + step[0];
      const int ny = py + step[1];
      if (!Visible(nx, ny) || reached[At(nx, ny)] || frame[At(nx, ny)] == border_colour) continue;
      // Marked when queued, not when visited, so a pixel with several reached neighbours enters
      // only once.
      reached[At(nx, ny)] = 1;
      region.push_back(At(nx, ny));
    }
  }
  for (const std::size_t i : region) frame[i] = fill_colour;
}

bool ExpectGlyph(Frame& frame, std::int16_t code, std::int16_t row, std::int16_t position,
                 const GlyphPlacement& placement) {
  if (code < 32 || code > 255) return false;
  // Code 65 gives 4 * 33 + 1 = 133, so its four columns are bytes 133 to 136.
  const int first_byte = 4 * (code - 32) + 1;  // 0-based index of column 1
  const int top = Wrap16(static_cast<long>(row) * placement.line_pitch);
  for (int i = 1; i <= 4; ++i) {
    const std::uint8_t column = FontBuffer.at(static_cast<std::size_t>(first_byte + i - 1));
    const int x = Wrap16(static_cast<long>(position) * placement.char_pitch + i);
    for (int k = 0; k < 8; ++k) {
      const int y = Wrap16(top + k);
      if (!Visible(x, y)) continue;
      // The highest bit is the top row. Clear bits are painted too, in the back colour.
      const bool ink = (column >> (7 - k)) & 1U;
      frame[At(x, y)] = ColourModulo16(ink ? placement.fore_colour : placement.back_colour);
    }
  }
  return true;
}

bool ExpectText(Frame& frame, std::string_view text, std::int16_t row, std::int16_t start,
                const GlyphPlacement& placement) {
  int position = start;
  for (const char byte : text) {
    // Advances before drawing, so the first glyph stands at start + 1.
    position = Wrap16(position + 1);
    // Without the unsigned cast, bytes from 128 up could turn negative and seem to have no glyph.
    if (!ExpectGlyph(frame, static_cast<unsigned char>(byte), row,
                     static_cast<std::int16_t>(position), placement)) {
      return false;
    }
  }
  return true;
}

bool CellRowsWrap(std::int16_t row, const GlyphPlacement& placement) {
  // A top row of 32760 still fits, as its last row is 32767; 32761 wraps.
  return Wrap16(static_cast<long>(row) * placement.line_pitch) + 7 > 32767;
}

}  // namespace narrowfont::fuzz
