#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace narrowfont::testing {

// The EGA's default palette as 0xRRGGBB, written out here rather than taken from the program so
// that a wrong colour in the program cannot agree with itself.
inline constexpr std::array<std::uint32_t, 16> kEgaColours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

inline std::optional<std::uint8_t> EgaAttribute(std::uint32_t rgb) {
  for (std::size_t i = 0; i < kEgaColours.size(); ++i) {
    if (kEgaColours[i] == rgb) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace narrowfont::testing
