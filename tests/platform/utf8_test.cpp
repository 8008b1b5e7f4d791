#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace narrowfont {
namespace {

// Every character comes back as it was written, and each byte that starts no well-formed
// sequence stands for one replacement character.
TEST(Utf8, DecodesWhatItEncodesAndReplacesEachBadByte) {
  for (const char32_t character : {U'\x01', U'A', U'\x7F', U'\x80', U'ß', U'\x7FF', U'\x800', U'┌',
                                   U'\xFFFD', U'\x10000', U'😀', U'\x10FFFF'}) {
    EXPECT_EQ(DecodeUtf8(Utf8(character)), std::u32string(1, character))
        << static_cast<unsigned>(character);
  }
  struct Bad {
    const char* bytes;
    std::u32string characters;
  };
  const Bad bad[] = {
      {"\x80", U"\uFFFD"},                                // a continuation byte alone
      {"a\xC3", U"a\uFFFD"},                              // cut off at the end
      {"\xC3(", U"\uFFFD("},                              // cut off by an ASCII byte, which stays
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong slash
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // overlong in three bytes
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF\xFE", U"\uFFFD\uFFFD"},
  };
  for (const Bad& b : bad) EXPECT_EQ(DecodeUtf8(b.bytes), b.characters) << b.bytes;
}

}  // namespace
}  // namespace narrowfont
