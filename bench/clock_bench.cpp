#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench_setup.h"
#include "demo/demonstration.h"
#include "platform/screen/screen.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

// The ten clock cells: character positions 122..131 at pitch 4, row position 6 at pitch 8.
constexpr int kClockLeft = 122 * 4 + 1;
constexpr int kClockTop = 6 * 8;
constexpr int kClockCells = 10;
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 8;
constexpr int kClockPixels = kClockCells * kCellWidth * kCellHeight;

// One pass of the clock loop as the program runs it, on a finished screen and a clock that
// stands still, so the pass finds no key and changes no pixel: the loop's usual case.
void BM_ClockPass(benchmark::State& state) {
  bench::HeadlessRun run;
  narrowfont::SetTimeSource([] { return narrowfont::ClockTime{12, 34, 56}; });
  BuildDemonstrationScreen();
  for (auto _ : state) {
    DrawClock(TimeOfDay());
    benchmark::DoNotOptimize(PollKey());
  }
  state.SetItemsProcessed(state.iterations() * kClockPixels);
}
BENCHMARK(BM_ClockPass);

// The baseline: the pass's 320 pixels stored straight into the framebuffer, one byte store per
// pixel at the positions and in the colours of the drawn clock, in the order the renderer visits
// them (each glyph column top to bottom). Nothing is looked up, tested or clipped: this is the
// part of a pass that no way of drawing the clock can leave out.
void BM_ClockPassBaseline(benchmark::State& state) {
  bench::HeadlessRun run;
  narrowfont::SetTimeSource([] { return narrowfont::ClockTime{12, 34, 56}; });
  BuildDemonstrationScreen();
  DrawClock(TimeOfDay());
  std::array<std::uint32_t, kClockPixels> offsets{};
  std::array<std::uint8_t, kClockPixels> colours{};
  std::size_t n = 0;
  for (int x = kClockLeft; x < kClockLeft + kClockCells * kCellWidth; ++x) {
    for (int y = kClockTop; y < kClockTop + kCellHeight; ++y) {
      offsets[n] = static_cast<std::uint32_t>(y * kScreenWidth + x);
      colours[n] = EgaScreen.pixels[offsets[n]];
      ++n;
    }
  }
  benchmark::DoNotOptimize(offsets.data());
  benchmark::DoNotOptimize(colours.data());
  for (auto _ : state) {
    for (std::size_t i = 0; i < kClockPixels; ++i) EgaScreen.pixels[offsets[i]] = colours[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kClockPixels);
}
BENCHMARK(BM_ClockPassBaseline);

}  // namespace
}  // namespace narrowfont
