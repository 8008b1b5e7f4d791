#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_setup.h"
#include "demo/demonstration.h"
#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

// The whole demonstration screen, from the mode switch to the clock box, flood fill included.
void BM_BuildDemonstrationScreen(benchmark::State& state) {
  bench::HeadlessRun run;
  for (auto _ : state) {
    BuildDemonstrationScreen();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildDemonstrationScreen);

// The baseline: putting the finished picture in place as one copy of the framebuffer, the least
// that showing a new screen of 640x350 pixels costs.
void BM_BuildDemonstrationScreenBaseline(benchmark::State& state) {
  bench::HeadlessRun run;
  BuildDemonstrationScreen();
  const std::vector<std::uint8_t> finished(EgaScreen.pixels.begin(), EgaScreen.pixels.end());
  for (auto _ : state) {
    std::memcpy(EgaScreen.pixels.data(), finished.data(), finished.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildDemonstrationScreenBaseline);

}  // namespace
}  // namespace narrowfont
