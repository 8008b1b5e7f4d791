#pragma once

#include <string>

namespace narrowfont {

// The UTF-8 bytes of a Unicode scalar value.
std::string Utf8(char32_t character);

}  // namespace narrowfont
