#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/sixel_image.h"
#include "platform/terminal/terminal_picture.h"

namespace narrowfont {

// Where a pixel picture lies in the terminal: its scale, the cell its top left corner is at
// (counted from 0) and the size of a cell in pixels.
struct PixelPlacement {
  int scale_x = 1;
  int scale_y = 1;
  int left = 0;  // cells
  int top = 0;
  int cell_width = 0;
  int cell_height = 0;
};

// The part of the screen that differs between two frames, as a box of source pixels; empty
// (width 0) when none does.
struct ChangedBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
ChangedBox FindChanges(const std::array<std::uint8_t, kScreenWidth * kScreenHeight>& before,
                       const std::array<std::uint8_t, kScreenWidth * kScreenHeight>& after);

// The screen as sixel images: once whole, then for each change one image of the cells it
// touches (a sixel image starts at the cursor's cell).
class SixelPicture : public TerminalPicture {
 public:
  explicit SixelPicture(PixelPlacement placement) : placement_(placement) {}
  void Draw(const Screen& screen, bool whole, std::string& out) override;

 private:
  PixelPlacement placement_;
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> shown_{};
};

// The screen as one image of the kitty graphics protocol, placed once; each change replaces the
// changed box in the image's data.
class KittyPicture : public TerminalPicture {
 public:
  explicit KittyPicture(PixelPlacement placement) : placement_(placement) {}
  void Draw(const Screen& screen, bool whole, std::string& out) override;

 private:
  PixelPlacement placement_;
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> shown_{};
};

// Whole factors for the 640x350 screen in `width` x `height` pixels: the largest pair whose shape
// is near the 4:3 of a monitor, else the largest equal pair (the screen's own shape); {0, 0} when
// not even 1:1 fits.
std::pair<int, int> WholeScale(int width, int height);

}  // namespace narrowfont
