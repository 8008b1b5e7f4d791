#pragma once

namespace narrowfont {

// A rectangle of pixels: the part of a frame that changed, a picture's place in a window, the
// cells a terminal redraws. Empty when it has no width or no height.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Grows `box` to hold the pixel (x, y). Cheap enough for every pixel the clock changes.
inline void Include(Box& box, int x, int y) {
  if (box.Empty()) {
    box = {x, y, 1, 1};
    return;
  }
  if (x < box.x) {
    box.width += box.x - x;
    box.x = x;
  } else if (x >= box.x + box.width) {
    box.width = x - box.x + 1;
  }
  if (y < box.y) {
    box.height += box.y - y;
    box.y = y;
  } else if (y >= box.y + box.height) {
    box.height = y - box.y + 1;
  }
}

// The smallest box that holds both.
inline Box Union(Box a, Box b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = a.x < b.x ? a.x : b.x;
  const int top = a.y < b.y ? a.y : b.y;
  const int right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
  const int bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
  return {left, top, right - left, bottom - top};
}

}  // namespace narrowfont
