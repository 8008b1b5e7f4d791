#include "platform/terminal/sixel_image.h"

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
  // P1 9: square pixels; P2 1: pixels no register paints keep what was there (there are none).
  out += "\x1bP9;1;0q\"1;1;";
  AppendNumber(area.width, out);
  out += ';';
  AppendNumber(area.height, out);
  for (std::size_t colour = 0; colour < kEgaPalette.size(); ++colour) {
    out += '#';
    AppendNumber(static_cast<int>(colour), out);
    out += ";2;";
    AppendNumber(Percent(kEgaPalette[colour].red), out);
    out += ';';
    AppendNumber(Percent(kEgaPalette[colour].green), out);
    out += ';';
    AppendNumber(Percent(kEgaPalette[colour].blue), out);
  }

  // The source column of each output column, worked out once.
  std::vector<int> source_x(static_cast<std::size_t>(area.width));
  for (int i = 0; i < area.width; ++i) {
    source_x[static_cast<std::size_t>(i)] = (area.x + i) / area.scale_x;
  }
  std::vector<std::array<std::uint8_t, 16>> bits(static_cast<std::size_t>(area.width));
  for (int band = 0; band < area.height; band += kBandHeight) {
    for (auto& column : bits) column.fill(0);
    std::array<bool, 16> used{};
    for (int row = 0; row < kBandHeight && band + row < area.height; ++row) {
      const int y = (area.y + band + row) / area.scale_y;
      const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(y * kScreenWidth)];
      for (int i = 0; i < area.width; ++i) {
        const std::uint8_t colour = line[source_x[static_cast<std::size_t>(i)]] & 0x0F;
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
    if (band + kBandHeight < area.height) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace narrowfont
