#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace narrowfont {

// The UTF-8 bytes of a Unicode scalar value.
std::string Utf8(char32_t character);

// The characters of UTF-8 text. A byte that starts no well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a cut-off sequence) becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The first character of non-empty UTF-8 text and the bytes it takes, by DecodeUtf8's rule: a
// byte that starts no well-formed sequence is one U+FFFD of one byte, so the bytes after it keep
// their own meaning. `cut_off` when the text ends inside a sequence, which more bytes may finish.
struct Utf8Character {
  char32_t character = 0;
  std::size_t length = 1;
  bool cut_off = false;
};
Utf8Character FirstUtf8Character(std::string_view text);

}  // namespace narrowfont
