/*
 * Works out, in whole pixels and without state, the window's first size, the 4:3 picture box and
 * the size of the texture between frame and window.
 */
#include "platform/window/frame_geometry.h"

#include <algorithm>

#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;

int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

Size StartWindowSize(Size usable) {
  const int factor =
      std::max(1, std::min(usable.width / kMonitorWidth, usable.height / kMonitorHeight));
  return {kMonitorWidth * factor, kMonitorHeight * factor};
}

Box PictureBox(Size drawable) {
  Box box;
  // 1920x1080 compares 5760 with 4320: height is the limit, so the box is 1440x1080 at x = 240.
  if (static_cast<long>(drawable.width) * 3 > static_cast<long>(drawable.height) * 4) {
    box.height = drawable.height;
    box.width = static_cast<int>(static_cast<long>(drawable.height) * 4 / 3);
  } else {
    box.width = drawable.width;
    box.height = static_cast<int>(static_cast<long>(drawable.width) * 3 / 4);
  }
  box.x = (drawable.width - box.width) / 2;
  box.y = (drawable.height - box.height) / 2;
  return box;
}

// A 1440x1080 box needs factors 3 and 4, giving 1920x1400. An empty box still gets factor 1, never
// a texture of size zero.
Size ScaledFrameSize(Box picture) {
  return {kScreenWidth * std::max(1, CeilDiv(picture.width, kScreenWidth)),
          kScreenHeight * std::max(1, CeilDiv(picture.height, kScreenHeight))};
}

}  // namespace narrowfont
