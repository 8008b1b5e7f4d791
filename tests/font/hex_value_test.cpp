#include "font/hex_value.h"

#include <gtest/gtest.h>

#include <string>

namespace narrowfont {
namespace {

struct HexCase {
  std::string text;
  int value;
};

TEST(HexValue, DecodesTextsByTheDigitRule) {
  const HexCase cases[] = {
      {"", 0},      {"00", 0},    {"FF", 255},      {"7FFF", 32767},
      {"FFFF", -1}, {"10000", 0}, {"ff", 561},      {" 1", -143},
      {"41", 0x41}, {"A5", 0xA5}, {"8000", -32768}, {"G", 16},
      {":", 10},    {"@", 16},    {" ", -9},        {"0F0F0", 0xF0F0 - 0x10000},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(HexValue(c.text), c.value) << "text \"" << c.text << '"';
  }
}

// The rule written independently, in integers: floor division rounds towards minus infinity.
int DigitByFloorDivision(int code) {
  const int d = code - 48;
  const int floor_div = d >= 0 ? d / 17 : -((-d + 16) / 17);
  return d - 7 * floor_div;
}

TEST(HexValue, EverySingleCharacterGivesItsRuleDigit) {
  for (int code = 0; code < 256; ++code) {
    const std::string text(1, static_cast<char>(code));
    EXPECT_EQ(HexValue(text), DigitByFloorDivision(code)) << "code " << code;
  }
}

TEST(HexValue, NamedCharactersGiveTheirDigits) {
  const std::string digits = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(HexValue(digits.substr(i, 1)), i);
  const int lower[] = {35, 36, 30, 31, 32, 33};  // "a" to "f"
  for (int i = 0; i < 6; ++i) EXPECT_EQ(HexValue(std::string(1, 'a' + i)), lower[i]);
  for (int code = 58; code <= 64; ++code) {  // colon to at sign
    EXPECT_EQ(HexValue(std::string(1, static_cast<char>(code))), code - 48);
  }
}

TEST(HexValue, WrapsInSixteenBitsWithoutChecking) {
  // Each further character shifts the old value out of the top; only the last four count.
  EXPECT_EQ(HexValue("123456789ABCDEF0"), static_cast<std::int16_t>(0xDEF0));
  // Negative digits wrap through zero as two's complement does.
  EXPECT_EQ(HexValue("  "), -9 * 16 - 9);
}

}  // namespace
}  // namespace narrowfont
