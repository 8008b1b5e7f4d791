#pragma once

#include <array>
#include <cstdint>

namespace narrowfont {

inline constexpr int kTextCellWidth = 8;
inline constexpr int kTextCellHeight = 14;

// The 8x14 font of the screen's own text output, indexed by code page 437 code:
// TextFont[code][row], row 0 at the top, bit 7 the leftmost pixel.
//
// The glyphs come from the public-domain Uni2-VGA14 font of Debian's console-setup-linux package;
// a few it lacks come from Uni2-VGA16 (bottom two rows dropped) and the solid triangles and
// double-line box characters are drawn by the generator. The table in text_font.cpp is generated
// by tools/make_text_font.py; docs/text-font.md lists where each code came from.
extern const std::array<std::array<std::uint8_t, kTextCellHeight>, 256> TextFont;

}  // namespace narrowfont
