#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace narrowfont {

inline constexpr int kFontBufferSize = 900;

// The codes that have a glyph: 32 to 255 of code page 437, four bytes each from position 2.
inline constexpr int kFirstGlyphCode = 32;
inline constexpr int kLastGlyphCode = 255;

// The run-time error the program ends with when it looks up a byte that is not there
// (error 5, an illegal function call).
class IllegalFunctionCall : public std::runtime_error {
 public:
  static constexpr int kErrorNumber = 5;
  static constexpr const char* kMessage = "Unzulässiger Funktionsaufruf";
  IllegalFunctionCall() : std::runtime_error(kMessage) {}
};

// The decoded font: 900 raw bytes, zero bytes included. Filled once by LoadFont, read-only after.
// Index 0 here is position 1; use FontByte to read by position.
extern std::array<std::uint8_t, kFontBufferSize> FontBuffer;

// The byte at a 1-based position of FontBuffer; a position outside 1..900 raises
// IllegalFunctionCall.
inline std::uint8_t FontByte(std::int16_t position) {
  if (position < 1 || position > kFontBufferSize) throw IllegalFunctionCall();
  return FontBuffer[static_cast<std::size_t>(position - 1)];
}

}  // namespace narrowfont
