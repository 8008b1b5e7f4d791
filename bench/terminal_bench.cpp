// What the terminal front end sends: the first picture, and then each second of the clock, for
// every way it shows the screen. Over ssh the second should cost at most about 1 KB. And what
// drawing one second costs in a small terminal and in a large one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "demo/demonstration.h"
#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/graphics_picture.h"
#include "hosts/terminal/terminal_front_end.h"
#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

// The screen at each second of a minute, 12:34:00 to 12:35:00.
const std::vector<Screen>& MinuteOfFrames() {
  static const std::vector<Screen> frames = [] {
    bench::HeadlessRun run;
    BuildDemonstrationScreen();
    std::vector<Screen> result;
    for (int second = 0; second <= 60; ++second) {
      char text[16];
      std::snprintf(text, sizeof text, "12:%02d:%02d", 34 + second / 60, second % 60);
      DrawClock(text);
      result.push_back(EgaScreen);  // with the box that changed since the frame before
      EgaScreen.changed = {};
    }
    return result;
  }();
  return frames;
}

enum class Way {
  kExactTrue,
  kExact256,
  kFittedTrue,
  kFitted256,
  kSixel,
  kKitty,
  kSixelWholeBands,  // Konsole's 8x17 cells, the last band of each image sent whole
  kKittyScaled,      // 2x3 in kitty's 9x19 cells
};

std::unique_ptr<TerminalPicture> Make(Way way) {
  // 1:1 in a 120x32 terminal of 6x13 cells.
  const PixelPlacement pixels{
      .left = 6, .top = 2, .cell_width = 6, .cell_height = 13, .columns = 120, .rows = 32};
  const CellArea exact{0, 0, kExactColumns, kExactRows};
  const CellArea fitted = FitCells(120, 40, 2.0);
  switch (way) {
    case Way::kExactTrue:
      return std::make_unique<CellPicture>(exact, CellColours::kTrueColour);
    case Way::kExact256:
      return std::make_unique<CellPicture>(exact, CellColours::k256);
    case Way::kFittedTrue:
      return std::make_unique<CellPicture>(fitted, CellColours::kTrueColour);
    case Way::kFitted256:
      return std::make_unique<CellPicture>(fitted, CellColours::k256);
    case Way::kSixel:
      return std::make_unique<SixelPicture>(pixels);
    case Way::kKitty:
      return std::make_unique<KittyPicture>(pixels);
    case Way::kSixelWholeBands:
      return std::make_unique<SixelPicture>(PixelPlacement{.left = 20,
                                                           .top = 9,
                                                           .cell_width = 8,
                                                           .cell_height = 17,
                                                           .columns = 120,
                                                           .rows = 40,
                                                           .whole_sixel_bands = true});
    case Way::kKittyScaled:
      return std::make_unique<KittyPicture>(PixelPlacement{
          .scale_x = 2, .scale_y = 3, .left = 6, .top = 3, .cell_width = 9, .cell_height = 19});
  }
  return nullptr;
}

// One iteration: the first picture and the 60 seconds after it. The counters tell the bytes.
void BM_TerminalMinute(benchmark::State& state) {
  const auto way = static_cast<Way>(state.range(0));
  const std::vector<Screen>& frames = MinuteOfFrames();
  std::size_t first_bytes = 0;
  std::size_t second_bytes = 0;
  std::size_t largest_second = 0;
  for (auto _ : state) {
    const auto picture = Make(way);
    std::string out;
    picture->Draw(frames[0], {}, true, out);
    first_bytes = out.size();
    second_bytes = 0;
    largest_second = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      out.clear();
      picture->Draw(frames[i], frames[i].changed, false, out);
      second_bytes += out.size();
      largest_second = std::max(largest_second, out.size());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["first_picture_bytes"] = static_cast<double>(first_bytes);
  state.counters["clock_second_bytes"] = static_cast<double>(second_bytes) / 60.0;
  state.counters["largest_second_bytes"] = static_cast<double>(largest_second);
}
BENCHMARK(BM_TerminalMinute)
    ->ArgName("way")
    ->Arg(static_cast<int>(Way::kExactTrue))
    ->Arg(static_cast<int>(Way::kExact256))
    ->Arg(static_cast<int>(Way::kFittedTrue))
    ->Arg(static_cast<int>(Way::kFitted256))
    ->Arg(static_cast<int>(Way::kSixel))
    ->Arg(static_cast<int>(Way::kKitty))
    ->Arg(static_cast<int>(Way::kSixelWholeBands))
    ->Arg(static_cast<int>(Way::kKittyScaled))
    ->Unit(benchmark::kMillisecond);

// The picture the front end chooses in a terminal of `columns` x `rows` cells of 8x16 pixels that
// shows block characters only (0), sixel (1) or kitty graphics (2).
std::unique_ptr<TerminalPicture> Chosen(int kind, int columns, int rows) {
  TerminalAbilities abilities{.answered = true,
                              .sixel = kind == 1,
                              .colour_registers = kind == 1 ? 256 : 0,
                              .kitty_graphics = kind == 2,
                              .cell_width_pixels = 8,
                              .cell_height_pixels = 16};
  const TerminalSize size{columns, rows, columns * 8, rows * 16};
  return ChooseTerminalPicture(abilities, size, true);
}

// One iteration: one second of the clock, the box that changed in it, drawn after the first
// picture. What the terminal's idle clock adds to its waking up, at either size.
void BM_ClockSecondAtSize(benchmark::State& state) {
  const std::vector<Screen>& frames = MinuteOfFrames();
  const auto picture = Chosen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)));
  std::string out;
  picture->Draw(frames[0], {}, true, out);
  std::size_t i = 1;
  for (auto _ : state) {
    out.clear();
    picture->Draw(frames[i], frames[i].changed, false, out);
    benchmark::DoNotOptimize(out.data());
    i = i + 1 < frames.size() ? i + 1 : 1;
  }
}
BENCHMARK(BM_ClockSecondAtSize)
    ->ArgNames({"picture", "columns", "rows"})
    ->Args({0, 120, 40})
    ->Args({0, 300, 90})
    ->Args({1, 120, 40})
    ->Args({1, 300, 90})
    ->Args({2, 120, 40})
    ->Args({2, 300, 90})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace narrowfont
