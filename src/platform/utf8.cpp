/*
 * Converts between code points and UTF-8, strictly when encoding and leniently when decoding. Utf8
 * throws std::invalid_argument for a value that has no encoding, while malformed input to the
 * decoder becomes U+FFFD. DecodeUtf8 repeatedly takes one character off the front through
 * FirstUtf8Character, which needs a non-empty text.
 */
#include "platform/utf8.h"

#include <stdexcept>

namespace narrowfont {

std::string Utf8(char32_t character) {
  const auto byte = [](unsigned value) { return static_cast<char>(value); };
  const auto c = static_cast<unsigned>(character);
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F))};
  if (c >= 0xD800 && c < 0xE000) throw std::invalid_argument("a surrogate is no character");
  if (c < 0x10000) {
    // U+20AC, for example, splits into 0x2, 0x02 and 0x2C and gives E2 82 AC.
    return {byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
  }
  if (c < 0x110000) {
    return {byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)),
            byte(0x80 | (c & 0x3F))};
  }
  throw std::invalid_argument("beyond the last Unicode character");
}

Utf8Character FirstUtf8Character(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so the caller must rule out an empty text.
  const unsigned lead = byte_at(0);
  // The length a lead byte announces, and the smallest value that needs that length.
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 1) return {lead, 1, false};
  // Continuation bytes, C0, C1 and F5 upwards cannot start a character; one byte is consumed, so
  // decoding resumes right after it.
  if (length == 0) return {kReplacement, 1, false};
  char32_t value = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) {
    // The flag is true only here: the bytes so far fit, but the text ends before the announced
    // length.
    if (k == text.size()) return {kReplacement, 1, true};
    const unsigned next = byte_at(k);
    if ((next & 0xC0) != 0x80) return {kReplacement, 1, false};
    value = value << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (E0 80 80 yields 0, below 0x800), surrogates, and values such as F4 90
  // 80 80, which is 0x110000.
  if (value < kSmallest[length] || value >= 0x110000 || (value >= 0xD800 && value < 0xE000)) {
    return {kReplacement, 1, false};
  }
  return {value, length, false};
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character first = FirstUtf8Character(text);
    characters.push_back(first.character);
    // The length is at least 1 even for malformed input, so the loop ends.
    text.remove_prefix(first.length);
  }
  return characters;
}

}  // namespace narrowfont
