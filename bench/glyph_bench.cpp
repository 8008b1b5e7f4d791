#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_setup.h"
#include "platform/screen/screen.h"
#include "platform/services.h"
#include "render/drawing_values.h"
#include "render/font_sample.h"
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

// The type tester redraws its whole sample at every key typed: a line of 40 characters, and the
// largest sample there is, 43 lines of 160 at pitch 4 (the whole 640x344 picture).
void BM_DrawFontSample(benchmark::State& state) {
  bench::HeadlessRun run;
  const auto lines = static_cast<int>(state.range(0));
  const auto characters = static_cast<std::size_t>(state.range(1));
  std::string text;
  for (int line = 0; line < lines; ++line) {
    for (std::size_t k = 0; k < characters; ++k) text.push_back(static_cast<char>('A' + k % 26));
    text.push_back('\n');
  }
  for (auto _ : state) benchmark::DoNotOptimize(DrawFontSample(text, {4, 15, 0}));
}
BENCHMARK(BM_DrawFontSample)->Args({1, 40})->Args({43, 160});

}  // namespace
}  // namespace narrowfont
