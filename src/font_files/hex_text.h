#pragma once

#include <string>

namespace narrowfont {

// A value in upper-case hexadecimal, padded with zeros to at least `digits` digits.
std::string HexText(unsigned value, int digits);

}  // namespace narrowfont
