#pragma once

// What the screen services and the glyph renderers must leave, worked out independently of
// their code: the fuzz target compares the real framebuffer with these after every call.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen/screen.h"

namespace narrowfont::fuzz {

using Frame = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

// A colour attribute as an integer modulo 16, 0..15 (the planes keep the low four bits).
std::uint8_t ColourModulo16(std::int16_t colour);

// The drawing values a renderer reads, captured at the moment of a call.
struct GlyphPlacement {
  std::int16_t char_pitch;
  std::int16_t line_pitch;
  std::int16_t back_colour;
  std::int16_t fore_colour;
};

// `frame` after FloodFill(x, y, fill, border): a breadth-first walk over the pixels reachable
// from the start by steps left, right, up and down without touching the border colour.
void ExpectFloodFill(Frame& frame, std::int16_t x, std::int16_t y, std::int16_t fill,
                     std::int16_t border);

// `frame` after a glyph is drawn pixel by pixel at (row, position). False, with `frame`
// untouched, when the code has no glyph.
bool ExpectGlyph(Frame& frame, std::int16_t code, std::int16_t row, std::int16_t position,
                 const GlyphPlacement& placement);

// `frame` after DrawText: glyph k at position start + k, up to the first byte without a glyph.
// False when such a byte stopped the text.
bool ExpectText(Frame& frame, std::string_view text, std::int16_t row, std::int16_t start,
                const GlyphPlacement& placement);

// Whether the cell's rows wrap past 32767, which puts its bottom row far above its top.
bool CellRowsWrap(std::int16_t row, const GlyphPlacement& placement);

}  // namespace narrowfont::fuzz
