#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "font/font_buffer.h"
#include "font/font_table.h"
#include "font/load_font.h"

namespace narrowfont {
namespace {

void BM_LoadFont(benchmark::State& state) {
  for (auto _ : state) {
    LoadFont();
    benchmark::DoNotOptimize(FontBuffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadFont);

// The baseline: the same 900 values read from the same records with a plain digit table, the
// least any decoder of the text records has to do.
void BM_LoadFontBaseline(benchmark::State& state) {
  std::array<std::uint8_t, 256> digit{};
  for (int i = 0; i < 10; ++i) digit['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) digit['A' + i] = static_cast<std::uint8_t>(10 + i);
  std::array<std::uint8_t, kFontBufferSize> buffer{};
  for (auto _ : state) {
    std::size_t at = 0;
    for (const FontRecord& record : FontTable) {
      for (std::size_t b = 0; b < kValuesPerRecord; ++b) {
        const auto high = static_cast<unsigned char>(record.text[3 * b]);
        const auto low = static_cast<unsigned char>(record.text[3 * b + 1]);
        buffer[at++] = static_cast<std::uint8_t>(digit[high] * 16 + digit[low]);
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadFontBaseline);

}  // namespace
}  // namespace narrowfont
