#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_setup.h"
#include "platform/screen/screen.h"
#include "platform/services.h"
#include "render/drawing_values.h"
#include "render/glyph_renderers.h"

namespace narrowfont {
namespace {

// One chart glyph ("A") in the chart's colours and pitches, drawn by each renderer in turn; the
// ratio of the two is what drawing a glyph as four patterned lines costs over pixel by pixel.
void SetUpChartGlyph() {
  SetScreenMode(kGraphicsMode);
  BackColour = 0;
  ForeColour = 14;
  LinePitch = 10;
  CharPitch = 6;
}

constexpr std::int16_t kGlyph = 'A';
constexpr std::int16_t kRow = 3;
constexpr std::int16_t kPosition = 20;

void BM_DrawGlyphByPixels(benchmark::State& state) {
  bench::HeadlessRun run;
  SetUpChartGlyph();
  for (auto _ : state) {
    DrawGlyphByPixels(kGlyph, kRow, kPosition);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlyphByPixels);

void BM_DrawGlyphByLines(benchmark::State& state) {
  bench::HeadlessRun run;
  SetUpChartGlyph();
  for (auto _ : state) {
    DrawGlyphByLines(kGlyph, kRow, kPosition);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlyphByLines);

}  // namespace
}  // namespace narrowfont
