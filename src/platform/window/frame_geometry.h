#pragma once

namespace narrowfont {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

// The first window size: the largest whole multiple of 640x480 that fits the usable desktop,
// at least 1x, so the picture starts at an even scale and 4:3 like the monitor it stands for.
Size StartWindowSize(Size usable);

// The largest 4:3 box centred in the window's drawable area; the rest is black bars.
Box PictureBox(Size drawable);

// The frame scaled up by the smallest whole factors, one per direction, that reach the picture
// box: nearest sampling keeps pixels crisp up to here, and the last, linear step only shrinks a
// little, which blurs no more than a pixel edge.
Size ScaledFrameSize(Box picture);

}  // namespace narrowfont
