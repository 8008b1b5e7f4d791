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
    return {byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
  }
  if (c < 0x110000) {
    return {byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)),
            byte(0x80 | (c & 0x3F))};
  }
  throw std::invalid_argument("beyond the last Unicode character");
}

}  // namespace narrowfont
