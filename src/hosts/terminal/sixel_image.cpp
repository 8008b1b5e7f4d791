#include "hosts/terminal/sixel_image.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen/ega_palette.h"

namespace narrowfont {
namespace {

constexpr int kBandHeight = 6;  // a sixel is six pixels of a column

int Percent(std::uint8_t channel) { return (channel * 100 + 127) / 255; }

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

// One sixel character `count` times, repeated with ! where that is shorter.
void AppendRun(char sixel, int count, std::string& out) {
  if (count >= 4) {
    out += '!';
    AppendNumber(count, out);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

void AppendSixelImage(const Screen& screen, const ScaledArea& area, std::string& out) {
  if (area.width <= 0 || area.height <= 0) return;
  const int shown_width = kScreenWidth * area.scale_x;
  const int shown_height = kScreenHeight * area.scale_y;
  // The source pixel of each output column and row, worked out once; -1 past the screen's edge.
  auto source = [](int from, int count, int scale, int shown) {
    std::vector<int> index(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      index[static_cast<std::size_t>(i)] = from + i < shown ? (from + i) / scale : -1;
    }
    return index;
  };
  const std::vector<int> source_x = source(area.x, area.width, area.scale_x, shown_width);
  const int data_height =
      area.whole_bands ? (area.height + kBandHeight - 1) / kBandHeight * kBandHeight : area.height;
  const std::vector<int> source_y = source(area.y, data_height, area.scale_y, shown_height);

  // Registers only for the colours the area shows: a clock second's image needs three or four.
  auto last_source = [](const std::vector<int>& index, int size) {
    return index.back() >= 0 ? index.back() : size - 1;
  };
  std::array<bool, 16> shown{};
  if (source_x.back() < 0 || source_y.back() < 0) shown[0] = true;
  if (source_x.front() >= 0 && source_y.front() >= 0) {
    for (int y = source_y.front(); y <= last_source(source_y, kScreenHeight); ++y) {
      const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(y * kScreenWidth)];
      for (int x = source_x.front(); x <= last_source(source_x, kScreenWidth); ++x) {
        shown[line[x] & 0x0F] = true;
      }
    }
  }
  // P1 9: square pixels; P2 1: pixels no register paints keep what was there (there are none).
  out += "\x1bP9;1;0q\"1;1;";
  AppendNumber(area.width, out);
  out += ';';
  AppendNumber(area.height, out);
  for (std::size_t colour = 0; colour < kEgaPalette.size(); ++colour) {
    if (!shown[colour]) continue;
    out += '#';
    AppendNumber(static_cast<int>(colour), out);
    out += ";2;";
    AppendNumber(Percent(kEgaPalette[colour].red), out);
    out += ';';
    AppendNumber(Percent(kEgaPalette[colour].green), out);
    out += ';';
    AppendNumber(Percent(kEgaPalette[colour].blue), out);
  }

  std::vector<std::array<std::uint8_t, 16>> bits(static_cast<std::size_t>(area.width));
  for (int band = 0; band < data_height; band += kBandHeight) {
    for (auto& column : bits) column.fill(0);
    std::array<bool, 16> used{};
    for (int row = 0; row < kBandHeight && band + row < data_height; ++row) {
      const int y = source_y[static_cast<std::size_t>(band + row)];
      const std::uint8_t* line =
          y < 0 ? nullptr : &screen.pixels[static_cast<std::size_t>(y * kScreenWidth)];
      for (int i = 0; i < area.width; ++i) {
        const int x = source_x[static_cast<std::size_t>(i)];
        const std::uint8_t colour = line == nullptr || x < 0 ? 0 : line[x] & 0x0F;
        bits[static_cast<std::size_t>(i)][colour] |= static_cast<std::uint8_t>(1 << row);
        used[colour] = true;
      }
    }
    bool first_colour = true;
    for (std::size_t colour = 0; colour < used.size(); ++colour) {
      if (!used[colour]) continue;
      if (!first_colour) out += '$';  // back to the band's start for the next colour
      first_colour = false;
      out += '#';
      AppendNumber(static_cast<int>(colour), out);
      // The colour's columns as runs; what is left of the band after its last pixel is skipped.
      int last = area.width - 1;
      while (last >= 0 && bits[static_cast<std::size_t>(last)][colour] == 0) --last;
      char run_char = 0;
      int run = 0;
      for (int i = 0; i <= last; ++i) {
        const char sixel = static_cast<char>('?' + bits[static_cast<std::size_t>(i)][colour]);
        if (sixel == run_char) {
          ++run;
          continue;
        }
        if (run > 0) AppendRun(run_char, run, out);
        run_char = sixel;
        run = 1;
      }
      if (run > 0) AppendRun(run_char, run, out);
    }
    if (band + kBandHeight < data_height) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace narrowfont
