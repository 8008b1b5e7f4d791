#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace narrowfont::testing {

// Reads the time the demonstration's clock shows in a 640x350 frame of colour attributes, row by
// row: the eight cells between the clock's two blank ones, each read as the lowest code whose
// glyph it shows in light red on black. Empty when the frame is not 640x350 or a cell shows no
// glyph in those colours, so a torn or recoloured clock is never read as some time.
std::optional<std::string> ReadClockText(std::span<const std::uint8_t> frame);

}  // namespace narrowfont::testing
