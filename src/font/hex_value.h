#pragma once

#include <cstdint>
#include <string_view>

namespace narrowfont {

// The value of a text of hexadecimal digits, by the font loader's digit rule: each character's
// digit is d - 7*floor(d/17) with d = code - 48, worked in single precision, and the result
// shifts left four bits per character with 16-bit wrap-around. No character is checked, so
// characters that are not upper-case hexadecimal digits still add the digit the rule gives them.
std::int16_t HexValue(std::string_view text);

}  // namespace narrowfont
