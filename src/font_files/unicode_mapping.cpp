#include "font_files/unicode_mapping.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"

namespace narrowfont {
namespace {

constexpr std::array<char32_t, 1> kSharpSExtras{0x03B2};   // beta
constexpr std::array<char32_t, 1> kMicroExtras{0x03BC};    // Greek small mu
constexpr std::array<char32_t, 1> kOmegaExtras{0x2126};    // ohm sign
constexpr std::array<char32_t, 1> kPhiExtras{0x2205};      // empty set
constexpr std::array<char32_t, 1> kEpsilonExtras{0x2208};  // element of

void CheckCode(int code) {
  if (code < kFirstGlyphCode || code > kLastGlyphCode) {
    throw std::out_of_range("no glyph for code " + std::to_string(code));
  }
}

}  // namespace

char32_t GlyphCharacter(int code) {
  CheckCode(code);
  // The screen's own table, which the tests hold against glibc's IBM437 converter and Python's
  // cp437 codec: it already draws 127 as the house.
  return Cp437ToUnicode(static_cast<std::uint8_t>(code));
}

std::span<const char32_t> ExtraGlyphCharacters(int code) {
  CheckCode(code);
  switch (code) {
    case 0xE1:
      return kSharpSExtras;
    case 0xE6:
      return kMicroExtras;
    case 0xEA:
      return kOmegaExtras;
    case 0xED:
      return kPhiExtras;
    case 0xEE:
      return kEpsilonExtras;
    default:
      return {};
  }
}

}  // namespace narrowfont
