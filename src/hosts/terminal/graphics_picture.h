#pragma once

#include <string>

#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_picture.h"

namespace narrowfont {

// Where a pixel picture lies in the terminal: its scale, the cell its top left corner is at
// (counted from 0), the size of a cell in pixels, the terminal's size in cells (0: unknown) and
// the largest image it takes (0: no limit), and how it paints a sixel image's last band.
struct PixelPlacement {
  int scale_x = 1;
  int scale_y = 1;
  int left = 0;  // cells
  int top = 0;
  int cell_width = 0;
  int cell_height = 0;
  int columns = 0;
  int rows = 0;
  int max_width = 0;
  int max_height = 0;
  bool whole_sixel_bands = false;  // see ScaledArea
  // Where in its top left cell the picture starts, in pixels (kitty's placements only).
  int offset_x = 0;
  int offset_y = 0;
};

// The screen as sixel images: once whole, then for each change one image of the cells it
// touches. Some terminals blank the rest of every cell an image covers only in part, so each
// image covers whole cells, the picture's true pixels around the change, and black past the
// picture's right and bottom edges to the end of the cells it reaches into. Some also give the
// cells just right of and below an image the default background; those outside the picture are
// painted black again.
class SixelPicture : public TerminalPicture {
 public:
  explicit SixelPicture(PixelPlacement placement);
  void Draw(const Screen& screen, Box changed, bool whole, std::string& out) override;

 private:
  // An image of the cover's pixels from `x0`, `y0` to `x1`, `y1`, each a cell's corner or the
  // cover's edge, and black in the cells beside it that lie outside the cover.
  void AppendImage(const Screen& screen, int x0, int y0, int x1, int y1, std::string& out) const;
  // The same in parts side by side, each of whole cells, where one image would be large.
  void AppendImageInParts(const Screen& screen, int x0, int y0, int x1, int y1,
                          std::string& out) const;

  PixelPlacement placement_;
  int cover_width_;  // the pixels the whole picture paints: the cells it touches
  int cover_height_;
};

// The screen as one image of the kitty graphics protocol, sent already scaled and shown at its
// own size, so that every EGA pixel is a whole block of the terminal's pixels (placed in cells,
// kitty would stretch it to fill them); each change replaces the changed box in the image's data.
class KittyPicture : public TerminalPicture {
 public:
  explicit KittyPicture(PixelPlacement placement) : placement_(placement) {}
  void Draw(const Screen& screen, Box changed, bool whole, std::string& out) override;

 private:
  PixelPlacement placement_;
};

// No terminal window has more pixels across or down than this (an 8K screen has 7680x4320):
// every size a terminal tells is held to it before the program computes with it, so that the
// pictures cannot grow without bound.
inline constexpr int kLargestPixels = 8192;

}  // namespace narrowfont
