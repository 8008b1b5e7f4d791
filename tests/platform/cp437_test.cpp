/*
 * Checks both directions of the code page 437 conversion: bytes to characters and back, chosen
 * characters to bytes, and characters that have no byte.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace narrowfont {
namespace {

TEST(Cp437, EveryByteShowsACharacterThatLeadsBackToIt) {
  // Byte 0 is left out because U+0000 converts to no byte. Coming back to the same byte also
  // proves that no two bytes share a character.
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t character = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(character), byte) << "byte " << byte;
  }
}

TEST(Cp437, KnownCharactersAndLookAlikes) {
  struct Pair {
    char32_t character;
    int byte;
  };
  const Pair pairs[] = {
      {U'A', 65},       {U'~', 126},      {U'\u263A', 1},   {U'\u25BC', 31},
      {U'\u2302', 127}, {U'\u00C7', 128}, {U'\u00E4', 132}, {U'\u00DF', 225},
      {U'\u2502', 179}, {U'\u250C', 218}, {U'\u2518', 217}, {U'\u2588', 219},
      {U'\u00A0', 255}, {U'\u03BC', 230}, {U'\u03B2', 225}, {U'\u2205', 237},
  };
  for (const Pair& pair : pairs) {
    // The unary plus turns the character into a plain integer, which the stream can print in hex.
    EXPECT_EQ(UnicodeToCp437(pair.character), pair.byte) << std::hex << +pair.character;
  }
}

TEST(Cp437, CharactersItCannotShowHaveNoByte) {
  for (const char32_t character : {U'\0', U'\u20AC', U'\u00F8', U'\u65E5', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp437(character), std::nullopt) << std::hex << +character;
  }
}

}  // namespace
}  // namespace narrowfont
