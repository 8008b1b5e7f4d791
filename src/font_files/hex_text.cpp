/*
 * Collects digits from the low end, then pads: 0x41 at four digits gives "0041".
 */
#include "font_files/hex_text.h"

namespace narrowfont {

std::string HexText(unsigned value, int digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Runs once even for zero, giving "0".
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

}  // namespace narrowfont
