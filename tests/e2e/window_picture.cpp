/*
 * Compares a grabbed screen with an EGA frame at single points, one per EGA pixel, so the window
 * may have any size. Both public functions map an EGA pixel to a screen point through CentreOf and
 * measure colours with ChannelDistance. SampleEgaScreen turns the screen back into colour indices,
 * while PictureFaults goes the other way, from expected indices to colours, and gathers its
 * findings as text. Nothing is kept between calls.
 */
#include "e2e/window_picture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/screen/screen.h"
#include "support/ega_colours.h"

namespace narrowfont::testing {
namespace {

// Smoothing may blur the picture's own edge by a pixel or so into the bars.
constexpr int kEdgeMargin = 2;
// Colour levels may be rounded on the way to the screen.
constexpr int kChannelTolerance = 24;
// Near a whole scale the picture may sit a screen pixel off, one EGA pixel: only pixels with two
// more of their own colour on every side are sure to show it, smoothed or not.
constexpr int kNeighbourhood = 2;

// The largest difference in any one of the three channels, not their sum: 0xAA0000 against
// 0xAA5500 gives 0x55, or 85. Bits above the low 24 are ignored.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    largest = std::max(largest, std::abs(ca - cb));
  }
  return largest;
}

// The screen point at the centre of EGA pixel (x, y) within `area`.
std::pair<int, int> CentreOf(int x, int y, ScreenBox area) {
  // Multiplying before dividing keeps the fraction until the end. With an area 1280 wide, x = 0
  // gives offset 1 and x = 639 gives 1279, so the point stays inside the area.
  return {area.x + (2 * x + 1) * area.width / (2 * kScreenWidth),
          area.y + (2 * y + 1) * area.height / (2 * kScreenHeight)};
}

bool SurroundedBySameColour(std::span<const std::uint8_t> frame, int x, int y) {
  const std::uint8_t colour = frame[static_cast<std::size_t>(y * kScreenWidth + x)];
  for (int dy = -kNeighbourhood; dy <= kNeighbourhood; ++dy) {
    for (int dx = -kNeighbourhood; dx <= kNeighbourhood; ++dx) {
      const int nx = x + dx;
      const int ny = y + dy;
      // Neighbours beyond the frame's edge are skipped rather than counted as different, so a
      // corner pixel can still qualify on the 3x3 block that exists.
      if (OnScreen(nx, ny) && frame[static_cast<std::size_t>(ny * kScreenWidth + nx)] != colour) {
        return false;
      }
    }
  }
  return true;
}

// The right and bottom edges are exclusive, and the margin widens all four sides. The units are
// the caller's: screen pixels for the bars, EGA pixels for the ignored boxes.
bool Inside(ScreenBox box, int x, int y, int margin) {
  return x >= box.x - margin && x < box.x + box.width + margin && y >= box.y - margin &&
         y < box.y + box.height + margin;
}

std::string Hex(std::uint32_t rgb) {
  std::ostringstream text;
  text << std::hex << std::uppercase << rgb;
  return text.str();
}

}  // namespace

std::vector<std::uint8_t> SampleEgaScreen(const ScreenPicture& screen, ScreenBox area) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto [sx, sy] = CentreOf(x, y, area);
      // Points off the screen keep index 0 from the vector's initialisation.
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      const std::uint32_t shown = screen.At(sx, sy);
      std::size_t nearest = 0;
      for (std::size_t i = 1; i < kEgaColours.size(); ++i) {
        // The strict comparison leaves a tie with the lower index.
        if (ChannelDistance(shown, kEgaColours[i]) < ChannelDistance(shown, kEgaColours[nearest])) {
          nearest = i;
        }
      }
      frame[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(nearest);
    }
  }
  return frame;
}

std::string PictureFaults(const ScreenPicture& screen, ScreenBox window,
                          std::span<const std::uint8_t> expected,
                          std::span<const ScreenBox> ignored) {
  // Must come before any reading: At does not check its coordinates, and an x past the right edge
  // would read from the next row.
  if (window.x < 0 || window.y < 0 || window.x + window.width > screen.width ||
      window.y + window.height > screen.height) {
    return "the window does not lie wholly on the screen";
  }
  const ScreenBox area = PictureArea(window);
  std::ostringstream faults;
  long lit_bar_pixels = 0;
  for (int y = window.y; y < window.y + window.height; ++y) {
    for (int x = window.x; x < window.x + window.width; ++x) {
      if (!Inside(area, x, y, kEdgeMargin) && screen.At(x, y) != 0) {
        // Every lit pixel is counted, but only the first is described, which keeps the message
        // short.
        if (lit_bar_pixels++ == 0) {
          faults << "bar pixel " << x << "," << y << " is " << Hex(screen.At(x, y)) << "; ";
        }
      }
    }
  }
  if (lit_bar_pixels > 0) faults << lit_bar_pixels << " bar pixels are not black; ";

  long compared = 0;
  long wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool left_out = std::any_of(ignored.begin(), ignored.end(), [&](const ScreenBox& box) {
        // The margin is 3, so a box at x 489 of width 40 leaves out columns 486 to 531.
        return Inside(box, x, y, kNeighbourhood + 1);
      });
      if (left_out || !SurroundedBySameColour(expected, x, y)) continue;
      ++compared;
      const auto [sx, sy] = CentreOf(x, y, area);
      const std::uint32_t want =
          kEgaColours[expected[static_cast<std::size_t>(y * kScreenWidth + x)]];
      // The order matters: wrong goes up only once the tolerance is exceeded. A channel off by 24
      // still passes, 25 does not.
      if (ChannelDistance(screen.At(sx, sy), want) > kChannelTolerance && wrong++ == 0) {
        faults << "EGA pixel " << x << "," << y << " shows " << Hex(screen.At(sx, sy)) << " at "
               << sx << "," << sy << " instead of " << Hex(want) << "; ";
      }
    }
  }
  if (wrong > 0) faults << wrong << " of " << compared << " compared pixels are wrong";
  return faults.str();
}

}  // namespace narrowfont::testing
