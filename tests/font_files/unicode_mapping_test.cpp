// The code page 437 table is held against two well-kept ones: glibc's IBM437 converter and
// Python's cp437 codec.
#include "font_files/unicode_mapping.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <set>
#include <string>

#include "font_files/run_command.h"
#include "platform/utf8.h"

namespace narrowfont {
namespace {

// The converter and the codec both give the control character U+007F for code 127, while the glyph
// there is the house, so both comparisons put this in its place.
constexpr char32_t kHouse = 0x2302;

TEST(UnicodeMapping, AgreesWithGlibcsIbm437) {
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "glibc has no IBM437 converter";
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    char input = static_cast<char>(code);
    unsigned char output[4] = {};
    char* in = &input;
    char* out = reinterpret_cast<char*>(output);
    std::size_t in_left = 1, out_left = sizeof output;
    ASSERT_NE(iconv(converter, &in, &in_left, &out, &out_left), static_cast<std::size_t>(-1))
        << code;
    // The four bytes come lowest first: code 0xB3 gives 02 25 00 00, which joins to 0x2502. The
    // top byte is widened before its shift so that it can't run into the sign bit of an int.
    const char32_t converted =
        output[0] | output[1] << 8 | output[2] << 16 | static_cast<char32_t>(output[3]) << 24;
    EXPECT_EQ(GlyphCharacter(code), code == 127 ? kHouse : converted) << "code " << code;
  }
  iconv_close(converter);
}

TEST(UnicodeMapping, AgreesWithPythonsCp437Codec) {
  const testing::CommandResult decoded =
      testing::RunCommand({"python3", "-c",
                           "import sys; sys.stdout.buffer.write(bytes(range(32, "
                           "256)).decode('cp437').encode('utf-8'))"});
  ASSERT_EQ(decoded.exit_status, 0) << decoded.errors;
  const std::u32string characters = DecodeUtf8(decoded.output);
  // This must stop the test on a mismatch, since the loop below indexes by code - kFirstGlyphCode
  // and a short decode would be read past its end.
  ASSERT_EQ(characters.size(), static_cast<std::size_t>(kGlyphCount));
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const char32_t codec = characters[static_cast<std::size_t>(code - kFirstGlyphCode)];
    EXPECT_EQ(GlyphCharacter(code), code == 127 ? kHouse : codec) << "code " << code;
  }
}

TEST(UnicodeMapping, ExtrasAreTheListedOnesAndNoCharacterHasTwoGlyphs) {
  const std::map<int, char32_t> expected_extras = {
      {0xE1, 0x03B2}, {0xE6, 0x03BC}, {0xEA, 0x2126}, {0xED, 0x2205}, {0xEE, 0x2208}};
  // Holds main and extra characters together, so a character that turns up twice fails whether the
  // clash is between two codes or between a code's main character and an extra. For 0xE1 both
  // U+00DF and U+03B2 go in.
  std::set<char32_t> seen;
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    EXPECT_TRUE(seen.insert(GlyphCharacter(code)).second) << "code " << code;
    const auto extras = ExtraGlyphCharacters(code);
    const auto wanted = expected_extras.find(code);
    if (wanted == expected_extras.end()) {
      EXPECT_TRUE(extras.empty()) << "code " << code;
      continue;
    }
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0], wanted->second);
    EXPECT_TRUE(seen.insert(extras[0]).second) << "code " << code;
  }
}

TEST(UnicodeMapping, CodesWithoutAGlyphAreRefused) {
  // 31 and 256 lie just outside the two ends of the range; -1 and 0 check that a low code is
  // refused rather than used as an index.
  for (const int code : {-1, 0, 31, 256}) {
    EXPECT_THROW(GlyphCharacter(code), std::out_of_range) << code;
    EXPECT_THROW(ExtraGlyphCharacters(code), std::out_of_range) << code;
  }
}

}  // namespace
}  // namespace narrowfont
