/*
 * Turns EGA frames into terminal escape sequences, as sixel images or as kitty graphics commands,
 * appended to the caller's string. Both Draw methods send the full picture when asked for the
 * whole; otherwise they compare the frame with their copy of the last one sent and send just the
 * box that differs. That copy must match what the terminal shows, so it is updated with each
 * picture sent, and the first Draw has to be a whole one. WholeScale picks the whole-number scale
 * for a given room in pixels.
 */
#include "platform/terminal/graphics_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/screen/ega_palette.h"

namespace narrowfont {
namespace {

// Takes a cell counted from 0; the terminal counts from 1, so (0, 0) becomes ESC[1;1H.
void MoveTo(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

// Each three bytes become four digits of 6 bits. A short last group is filled with zero bits and
// '=': the two bytes "Ma" give "TWE=".
void AppendBase64(const std::string& bytes, std::size_t from, std::size_t count, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = from; i < from + count; i += 3) {
    const std::size_t left = from + count - i;
    // Through unsigned char, since a negative char would spread its sign bits over the whole
    // triple.
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned triple = a << 16 | b << 8 | c;
    out += kDigits[triple >> 18 & 63];
    out += kDigits[triple >> 12 & 63];
    out += left > 1 ? kDigits[triple >> 6 & 63] : '=';
    out += left > 2 ? kDigits[triple & 63] : '=';
  }
}

// A kitty graphics command with its data, in chunks of at most 4096 encoded bytes as the
// protocol asks: the keys go with the first chunk, m=1 marks every chunk but the last.
void AppendKittyCommand(const std::string& keys, const std::string& data, std::string& out) {
  // A multiple of 3, so '=' padding can appear in the last chunk only. A whole frame of 672000
  // bytes takes 219 chunks.
  constexpr std::size_t kChunkBytes = 3072;  // 4096 once encoded
  for (std::size_t from = 0; from < data.size() || from == 0; from += kChunkBytes) {
    const std::size_t count = std::min(kChunkBytes, data.size() - from);
    const bool last = from + count >= data.size();
    out += "\x1b_G";
    if (from == 0) {
      out += keys;
      out += ',';
    }
    out += last ? "m=0;" : "m=1;";
    AppendBase64(data, from, count, out);
    out += "\x1b\\";
    if (data.empty()) break;
  }
}

// Three bytes per pixel in red, green, blue order, matching the f=24 key of both kitty commands.
// The box is in unscaled screen pixels and must lie on the screen.
std::string RgbBytes(const Screen& screen, const ChangedBox& box) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(box.width * box.height * 3));
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      const Rgb& rgb =
          kEgaPalette[screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] & 0x0F];
      bytes += static_cast<char>(rgb.red);
      bytes += static_cast<char>(rgb.green);
      bytes += static_cast<char>(rgb.blue);
    }
  }
  return bytes;
}

}  // namespace

ChangedBox FindChanges(const std::array<std::uint8_t, kScreenWidth * kScreenHeight>& before,
                       const std::array<std::uint8_t, kScreenWidth * kScreenHeight>& after) {
  // Starts inside out, so the first differing pixel sets all four edges. right and bottom are the
  // last changed column and row, hence the + 1 at the end: a lone change at (10, 20) gives {10,
  // 20, 1, 1}.
  int left = kScreenWidth;
  int right = -1;
  int top = kScreenHeight;
  int bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kScreenWidth);
    if (std::equal(before.begin() + static_cast<long>(row),
                   before.begin() + static_cast<long>(row + kScreenWidth),
                   after.begin() + static_cast<long>(row))) {
      continue;
    }
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (before[row + static_cast<std::size_t>(x)] != after[row + static_cast<std::size_t>(x)]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// Tries each pair of factors that fits. A room of 1280x1050 gives {2, 3}, whose shape is 1.22:1;
// 1280x800 has room for no pair near 4:3 and falls back to {2, 2}.
std::pair<int, int> WholeScale(int width, int height) {
  // Shapes within this of 4:3 (about 1.09:1 to 1.63:1) count as 4:3; 1:1 itself is 1.83:1.
  constexpr double kNearFourToThree = 0.2;
  std::pair<int, int> near{0, 0};
  std::pair<int, int> even{0, 0};
  double near_size = 0;
  double near_skew = 0;
  for (int sy = 1; sy * kScreenHeight <= height; ++sy) {
    if (sy * kScreenWidth <= width) even = {sy, sy};
    for (int sx = 1; sx * kScreenWidth <= width; ++sx) {
      const double shown_width = sx * kScreenWidth;
      const double shown_height = sy * kScreenHeight;
      // The logarithm makes too wide and too narrow by the same ratio count alike.
      const double skew = std::abs(std::log(shown_width / shown_height / (4.0 / 3.0)));
      if (skew > kNearFourToThree) continue;
      // The width of the largest 4:3 picture inside; the closer shape among equals.
      const double size = std::min(shown_width, shown_height * 4.0 / 3.0);
      // Sizes within half a pixel count as equal, so floating-point rounding can't decide before
      // the shape does.
      if (size > near_size + 0.5 || (size > near_size - 0.5 && skew < near_skew)) {
        near = {sx, sy};
        near_size = size;
        near_skew = skew;
      }
    }
  }
  // Without room for a 4:3 shape, the screen's own shape at the largest whole size.
  return near.first > 0 ? near : even;
}

// Works in scaled pixels, as the sixel image carries the enlargement itself. The cell size must be
// set before a change is drawn, because the cell arithmetic divides by it.
void SixelPicture::Draw(const Screen& screen, bool whole, std::string& out) {
  const PixelPlacement& p = placement_;
  const int width = kScreenWidth * p.scale_x;
  const int height = kScreenHeight * p.scale_y;
  if (whole) {
    MoveTo(p.top, p.left, out);
    AppendSixelImage(screen, {p.scale_x, p.scale_y, 0, 0, width, height}, out);
    shown_ = screen.pixels;
    return;
  }
  const ChangedBox box = FindChanges(shown_, screen.pixels);
  if (box.width == 0) return;
  // The image starts at a cell's corner: from the cell that holds the box's top left pixel.
  const int x0 = box.x * p.scale_x / p.cell_width * p.cell_width;
  // Rounds down to a cell edge: box.y 13 at scale 2 is pixel 26, which with cells 20 high becomes
  // 20. The six rows above the change are simply sent again.
  const int y0 = box.y * p.scale_y / p.cell_height * p.cell_height;
  const int x1 = std::min(width, (box.x + box.width) * p.scale_x);
  const int y1 = std::min(height, (box.y + box.height) * p.scale_y);
  MoveTo(p.top + y0 / p.cell_height, p.left + x0 / p.cell_width, out);
  AppendSixelImage(screen, {p.scale_x, p.scale_y, x0, y0, x1 - x0, y1 - y0}, out);
  shown_ = screen.pixels;
}

// Sends unscaled 640x350 pixels and leaves any enlargement to the terminal, so changed boxes need
// neither scaling nor a cursor move. A change edits image 1, which exists only once a whole
// picture has been sent.
void KittyPicture::Draw(const Screen& screen, bool whole, std::string& out) {
  const PixelPlacement& p = placement_;
  if (whole) {
    MoveTo(p.top, p.left, out);
    // Image 1, placement 1, shown at the scale's size in cells; the cursor stays; no answers.
    std::string keys = "a=T,i=1,p=1,f=24,s=640,v=350,C=1,q=2";
    if (p.scale_x != 1 || p.scale_y != 1) {
      // Rounded up to whole cells: 1280 pixels in cells 9 wide take 143 columns.
      keys += ",c=" + std::to_string((kScreenWidth * p.scale_x + p.cell_width - 1) / p.cell_width);
      keys +=
          ",r=" + std::to_string((kScreenHeight * p.scale_y + p.cell_height - 1) / p.cell_height);
    }
    AppendKittyCommand(keys, RgbBytes(screen, {0, 0, kScreenWidth, kScreenHeight}), out);
    shown_ = screen.pixels;
    return;
  }
  const ChangedBox box = FindChanges(shown_, screen.pixels);
  if (box.width == 0) return;
  // Edits the image's own frame in place: X=1 replaces the pixels instead of blending them.
  const std::string keys = "a=f,i=1,r=1,f=24,X=1,q=2,x=" + std::to_string(box.x) +
                           ",y=" + std::to_string(box.y) + ",s=" + std::to_string(box.width) +
                           ",v=" + std::to_string(box.height);
  AppendKittyCommand(keys, RgbBytes(screen, box), out);
  shown_ = screen.pixels;
}

}  // namespace narrowfont
