#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/window/picture_geometry.h"
#include "platform/screen/screen.h"

namespace narrowfont {

// A pixel format whose channels are not a byte each (15 and 16 bits a pixel, 10 bits a channel):
// pixels are blended as 8-bit 0xRRGGBB and then stored in it, each channel rounded to the
// nearest level the format has.
struct PixelEncoding {
  // For channel masks such as 0xF800, 0x07E0 and 0x001F; `bytes_per_pixel` 2 or 4.
  PixelEncoding(int bytes_per_pixel, std::uint32_t red_mask, std::uint32_t green_mask,
                std::uint32_t blue_mask);
  std::uint32_t Encode(std::uint32_t rgb) const {
    return red[rgb >> 16 & 0xFF] | green[rgb >> 8 & 0xFF] | blue[rgb & 0xFF];
  }

  int bytes_per_pixel = 4;
  std::array<std::uint32_t, 256> red{}, green{}, blue{};
};

// Where a pixel buffer's rows lie, and the 16 colours as its pixels. Without an encoding the
// pixels are 32 bits in any format with 8 bits per channel, since colours are blended a byte at
// a time; with one, the colours are 0xRRGGBB and each pixel is stored through it.
struct PixelRows {
  void* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  std::array<std::uint32_t, 16> colours{};
  std::uint32_t black = 0;
  const PixelEncoding* encoding = nullptr;
};

// The picture the window shows, drawn on the CPU into a buffer of the window's size: the 4:3 box
// (or the integer box) with black bars, each frame pixel a block of whole screen pixels softened
// at its edges by at most one pixel. It is the picture the GPU draws from the frame scaled up by
// whole factors with nearest sampling and then shrunk into the box with linear sampling, with
// the two taps and the weight of every screen column and row worked out once per window size,
// so that a change redraws only the screen pixels that show it. It knows nothing of the window
// system: any buffer of pixels will do, an SDL surface or a Wayland shared-memory one.
class SurfacePicture {
 public:
  SurfacePicture(Size surface, bool integer_scale);

  Size surface() const { return surface_; }
  Box box() const { return box_; }

  // Draws the whole surface, bars and picture, and returns its box.
  Box DrawAll(const Screen& screen, const PixelRows& target) const;
  // Draws the screen pixels that show frame pixels of `part` and returns their box.
  Box DrawPart(const Screen& screen, Box part, const PixelRows& target) const;

 private:
  // A screen pixel's colour along one direction: the frame pixels it lies between, and the weight
  // of the second out of 256.
  struct Tap {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;
  };
  static std::vector<Tap> TapsAlong(int screen_extent, int scaled_extent, int frame_extent);
  // The first and last of `taps` that reach into frame pixels first..last.
  static std::pair<int, int> Reaching(const std::vector<Tap>& taps, int first, int last);
  void DrawRow(const Screen& screen, int frame_row, int from, int to, std::uint32_t* out,
               const PixelRows& target) const;

  Size surface_;
  Box box_;
  std::vector<Tap> columns_;  // one per column of the box
  std::vector<Tap> rows_;     // one per row of the box
};

}  // namespace narrowfont
