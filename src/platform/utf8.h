#pragma once

#include <string>
#include <string_view>

namespace narrowfont {

// The UTF-8 bytes of a Unicode scalar value.
std::string Utf8(char32_t character);

// The characters of UTF-8 text. A byte that starts no well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a cut-off sequence) becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace narrowfont
