#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narrowfont {

// The character each byte of code page 437 shows, as the PC drew it: the control bytes 1..31 and
// 127 are the smileys, suits, arrows and the house, not control characters. Byte 0 is U+0000.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte that shows this character, if any. Besides the table's own characters,
// a few look-alikes that keyboards type instead (Greek small mu for the micro sign, beta for the
// sharp s, the ohm and n-ary sum signs) map to the byte that shows them. U+0000 has no byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// What stands for a character that cannot be shown: the question mark, as the PC's console
// showed such text.
inline constexpr std::uint8_t kReplacementCode = '?';

// Text as code page 437 bytes, one per character: kReplacementCode for a character without a
// byte, or whose byte is below `first_shown` (a font without glyphs for the control bytes), and
// how many characters that was.
struct Cp437Text {
  std::string codes;
  int replaced = 0;
};
Cp437Text ToCp437(std::u32string_view characters, std::uint8_t first_shown = 1);

// The lines of a text, each ending at "\n" or "\r\n"; a last line break ends the last line
// rather than starting an empty one.
std::vector<std::u32string_view> SplitLines(std::u32string_view text);

}  // namespace narrowfont
