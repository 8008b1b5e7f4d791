#pragma once

#include <array>
#include <cstdint>
#include <set>

namespace narrowfont::testing {

// A glyph as the tests compare it: rows of four pixels, leftmost in bit 3.
using GlyphRows = std::array<std::uint8_t, 8>;

// The glyph of a code (32..255) straight from FontBuffer, after LoadFont.
GlyphRows ExpectedGlyph(int code);

// The characters a file should cover: every code's own character, and with `extras` the further
// ones for formats that allow several per glyph.
std::set<char32_t> ExpectedCoverage(bool extras);

}  // namespace narrowfont::testing
