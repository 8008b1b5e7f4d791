#include "font/hex_value.h"

#include <cmath>

namespace narrowfont {

std::int16_t HexValue(std::string_view text) {
  std::int16_t result = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(text[i]) - 48;
    // The floor (not truncation) is what makes a blank worth -9 rather than -16.
    const float real_d = static_cast<float>(d);
    const float digit = real_d - 7.0F * std::floor(real_d / 17.0F);
    // int16_t conversion is modular in C++20: bits shifted out of the top are simply lost.
    result = static_cast<std::int16_t>(result * 16 + static_cast<int>(digit));
  }
  return result;
}

}  // namespace narrowfont
