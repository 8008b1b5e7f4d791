#include "hosts/window/surface_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace narrowfont {
namespace {

constexpr std::uint32_t kFullWeight = 256;

// `first` and `second` mixed byte by byte, `weight` 256ths of the second, rounded to nearest.
// Two bytes at a time: each 16-bit half holds one byte's sum, which cannot carry into the next.
inline std::uint32_t Blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight) {
  const std::uint32_t keep = kFullWeight - weight;
  const std::uint32_t even =
      ((first & 0x00FF00FFU) * keep + (second & 0x00FF00FFU) * weight + 0x00800080U) >> 8;
  const std::uint32_t odd =
      ((first >> 8 & 0x00FF00FFU) * keep + (second >> 8 & 0x00FF00FFU) * weight + 0x00800080U);
  return (even & 0x00FF00FFU) | (odd & 0xFF00FF00U);
}

std::uint32_t* RowAt(const PixelRows& target, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * target.pitch);
}

// Stores `count` pixels of 0xRRGGBB at `out` in the target's encoding.
void StoreEncoded(const std::uint32_t* line, int count, unsigned char* out,
                  const PixelEncoding& encoding) {
  if (encoding.bytes_per_pixel == 2) {
    auto* pixel = reinterpret_cast<std::uint16_t*>(out);
    for (int x = 0; x < count; ++x) pixel[x] = static_cast<std::uint16_t>(encoding.Encode(line[x]));
  } else {
    auto* pixel = reinterpret_cast<std::uint32_t*>(out);
    for (int x = 0; x < count; ++x) pixel[x] = encoding.Encode(line[x]);
  }
}

// The channel's 256 levels rounded to the nearest of those `mask` holds, in their place.
std::array<std::uint32_t, 256> ChannelLevels(std::uint32_t mask) {
  std::array<std::uint32_t, 256> levels{};
  if (mask == 0) return levels;
  const int shift = std::countr_zero(mask);
  const std::uint32_t top = mask >> shift;  // the largest level, all ones
  for (std::uint32_t value = 0; value < levels.size(); ++value) {
    levels[value] = ((value * top + 127) / 255) << shift;
  }
  return levels;
}

}  // namespace

SurfacePicture::SurfacePicture(Size surface, bool integer_scale)
    : surface_(surface), box_(integer_scale ? IntegerPictureBox(surface) : PictureBox(surface)) {
  const Size scaled = ScaledFrameSize(box_);
  columns_ = TapsAlong(box_.width, scaled.width, kScreenWidth);
  rows_ = TapsAlong(box_.height, scaled.height, kScreenHeight);
}

// Linear sampling at the centre of each screen pixel, as the GPU samples: screen pixel i of n
// lies at (i + 1/2) * scaled / n - 1/2 in the scaled frame, between two of its pixels, each of
// which is a frame pixel repeated `scaled / frame` times. Exact integers, so every window size
// gives the same taps on every machine; the weight is rounded to 256ths, as the GPU keeps it.
std::vector<SurfacePicture::Tap> SurfacePicture::TapsAlong(int screen_extent, int scaled_extent,
                                                           int frame_extent) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(screen_extent, 0)));
  const std::int64_t n = screen_extent;
  const std::int64_t scaled = scaled_extent;
  const std::int64_t factor = scaled_extent / frame_extent;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t numerator = (2 * i + 1) * scaled - n;  // position times 2n
    std::int64_t texel = 0;
    std::int64_t weight = 0;
    if (numerator > 0) {
      texel = numerator / (2 * n);
      weight = (numerator % (2 * n) * 512 + 2 * n) / (4 * n);
    }
    if (texel >= scaled - 1) {
      texel = scaled - 1;
      weight = 0;
    }
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = static_cast<std::uint16_t>(texel / factor);
    tap.second = static_cast<std::uint16_t>((texel + (weight > 0 ? 1 : 0)) / factor);
    tap.weight = static_cast<std::uint16_t>(weight);
    if (weight == kFullWeight) tap.first = tap.second;
    if (tap.first == tap.second) tap.weight = 0;
  }
  return taps;
}

std::pair<int, int> SurfacePicture::Reaching(const std::vector<Tap>& taps, int first, int last) {
  int from = 0;
  const int count = static_cast<int>(taps.size());
  while (from < count && taps[static_cast<std::size_t>(from)].second < first) ++from;
  int to = from - 1;
  while (to + 1 < count && taps[static_cast<std::size_t>(to + 1)].first <= last) ++to;
  return {from, to};
}

void SurfacePicture::DrawRow(const Screen& screen, int frame_row, int from, int to,
                             std::uint32_t* out, const PixelRows& target) const {
  const std::uint8_t* row =
      screen.pixels.data() + static_cast<std::ptrdiff_t>(frame_row) * kScreenWidth;
  for (int x = from; x <= to; ++x) {
    const Tap& tap = columns_[static_cast<std::size_t>(x)];
    const std::uint32_t colour = target.colours[row[tap.first] & 0x0F];
    *out++ = tap.weight == 0 ? colour
                             : Blend(colour, target.colours[row[tap.second] & 0x0F], tap.weight);
  }
}

PixelEncoding::PixelEncoding(int bytes, std::uint32_t red_mask, std::uint32_t green_mask,
                             std::uint32_t blue_mask)
    : bytes_per_pixel(bytes),
      red(ChannelLevels(red_mask)),
      green(ChannelLevels(green_mask)),
      blue(ChannelLevels(blue_mask)) {}

Box SurfacePicture::DrawAll(const Screen& screen, const PixelRows& target) const {
  if (target.encoding != nullptr) {
    const std::vector<std::uint32_t> bars(static_cast<std::size_t>(surface_.width), target.black);
    for (int y = 0; y < surface_.height; ++y) {
      StoreEncoded(bars.data(), surface_.width, reinterpret_cast<unsigned char*>(RowAt(target, y)),
                   *target.encoding);
    }
  }
  for (int y = 0; target.encoding == nullptr && y < surface_.height; ++y) {
    std::fill_n(RowAt(target, y), surface_.width, target.black);
  }
  DrawPart(screen, {0, 0, kScreenWidth, kScreenHeight}, target);
  return {0, 0, surface_.width, surface_.height};
}

Box SurfacePicture::DrawPart(const Screen& screen, Box part, const PixelRows& target) const {
  const auto [left, right] = Reaching(columns_, part.x, part.x + part.width - 1);
  const auto [top, bottom] = Reaching(rows_, part.y, part.y + part.height - 1);
  if (right < left || bottom < top) return {};
  const int width = right - left + 1;
  // The frame rows last scaled across, two at a time: a screen row mixes at most two of them, and
  // the rows below mostly mix the same ones.
  std::vector<std::uint32_t> lines[2] = {std::vector<std::uint32_t>(width),
                                         std::vector<std::uint32_t>(width)};
  int line_row[2] = {-1, -1};
  const auto line_of = [&](int frame_row, int keep) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (line_row[i] == frame_row) return lines[i].data();
    }
    // Rows only go down the screen: the one kept for this row's other tap stays, else the
    // higher one, which the next row may still use.
    const int slot = line_row[0] == keep         ? 1
                     : line_row[1] == keep       ? 0
                     : line_row[0] < line_row[1] ? 0
                                                 : 1;
    DrawRow(screen, frame_row, left, right, lines[slot].data(), target);
    line_row[slot] = frame_row;
    return lines[slot].data();
  };
  // Pixels of another encoding are blended here first, then stored.
  std::vector<std::uint32_t> blended(target.encoding != nullptr ? width : 0);
  const int bytes = target.encoding != nullptr ? target.encoding->bytes_per_pixel : 4;
  for (int y = top; y <= bottom; ++y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    unsigned char* row = reinterpret_cast<unsigned char*>(RowAt(target, box_.y + y)) +
                         static_cast<std::ptrdiff_t>(box_.x + left) * bytes;
    std::uint32_t* out =
        target.encoding != nullptr ? blended.data() : reinterpret_cast<std::uint32_t*>(row);
    const std::uint32_t* upper = line_of(tap.first, -1);
    if (tap.weight == 0) {
      std::memcpy(out, upper, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    } else {
      const std::uint32_t* lower = line_of(tap.second, tap.first);
      for (int x = 0; x < width; ++x) out[x] = Blend(upper[x], lower[x], tap.weight);
    }
    if (target.encoding != nullptr) StoreEncoded(out, width, row, *target.encoding);
  }
  return {box_.x + left, box_.y + top, width, bottom - top + 1};
}

}  // namespace narrowfont
