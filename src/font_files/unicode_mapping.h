#pragma once

#include <cstdint>
#include <span>

#include "font/font_buffer.h"

namespace narrowfont {

inline constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;

// The character the glyph of a code (32..255) stands for: code page 437 as the standard codecs
// read it, except 127, which they call DEL (a control no font may map) and which the PC drew as
// the house, U+2302.
char32_t GlyphCharacter(int code);

// Further characters the same glyph serves well (beta for the sharp s, Greek mu for the micro
// sign, ...), for the formats that let one glyph carry several characters. Empty for most codes.
std::span<const char32_t> ExtraGlyphCharacters(int code);

}  // namespace narrowfont
