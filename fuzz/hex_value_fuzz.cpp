// HexValue against the same digit rule worked in integers only: floor division by 17 written
// out for negative codes, and the 16-bit wrap done on an unsigned accumulator.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "font/hex_value.h"

namespace {

int FloorDiv17(int d) { return d >= 0 ? d / 17 : -((-d + 16) / 17); }

std::int16_t IntegerHexValue(std::string_view text) {
  std::uint32_t bits = 0;
  for (const char ch : text) {
    const int d = static_cast<unsigned char>(ch) - 48;
    const int digit = d - 7 * FloorDiv17(d);
    bits = (bits * 16U + static_cast<std::uint32_t>(digit)) & 0xFFFFU;
  }
  return static_cast<std::int16_t>(bits >= 0x8000U ? static_cast<int>(bits) - 0x10000
                                                   : static_cast<int>(bits));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::int16_t got = narrowfont::HexValue(text);
  const std::int16_t want = IntegerHexValue(text);
  if (got != want) {
    std::fprintf(stderr, "hex_value_fuzz: HexValue gave %d, the digit rule %d (%zu bytes)\n", got,
                 want, size);
    std::abort();
  }
  return 0;
}
