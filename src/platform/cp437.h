#pragma once

#include <cstdint>
#include <optional>

namespace narrowfont {

// The character each byte of code page 437 shows, as the PC drew it: the control bytes 1..31 and
// 127 are the smileys, suits, arrows and the house, not control characters. Byte 0 is U+0000.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte that shows this character, if any. Besides the table's own characters,
// a few look-alikes that keyboards type instead (Greek small mu for the micro sign, beta for the
// sharp s, the ohm and n-ary sum signs) map to the byte that shows them. U+0000 has no byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

}  // namespace narrowfont
