#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "x_server/x_connection.h"

namespace narrowfont::testing {

// The EGA screen as the window shows it: for each of its 640x350 pixels, the attribute whose
// colour is nearest to the screen at the centre of that pixel's place in `area`.
std::vector<std::uint8_t> SampleEgaScreen(const ScreenPicture& screen, ScreenBox area);

// What is wrong with the window's picture, "" if nothing: the bars around the picture area must
// be black, and the area must show `expected`. Only pixels whose neighbours two deep all share
// their colour are compared, so that smoothing at colour edges and the exact rounding of the
// scaling do not count; the pixels of `ignored` (EGA coordinates, e.g. a clock that may have moved
// on, a pointer drawn over the picture) are not compared either.
std::string PictureFaults(const ScreenPicture& screen, ScreenBox window,
                          std::span<const std::uint8_t> expected,
                          std::span<const ScreenBox> ignored);
inline std::string PictureFaults(const ScreenPicture& screen, ScreenBox window,
                                 std::span<const std::uint8_t> expected, ScreenBox ignored) {
  return PictureFaults(screen, window, expected, std::span<const ScreenBox>(&ignored, 1));
}

}  // namespace narrowfont::testing
