// The page's type tester ("Try the font", page/try_font.js) draws through here: the text the
// visitor typed, drawn by the font sample that --render writes, on a picture of its own, so the
// demonstration running beside it is left as it is.
#include <emscripten.h>

#include <algorithm>
#include <string>

#include "font/load_font.h"
#include "platform/screen/ega_palette.h"
#include "render/font_sample.h"

namespace narrowfont {
namespace {

// The page's side, which page.js hands each instance of the program as Module.tryFont; these
// bodies are JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(int, SampleTextBytes, (), { return lengthBytesUTF8(Module.tryFont.text()); });
EM_JS(void, SampleText, (char* text, int size), {
  stringToUTF8(Module.tryFont.text(), text, size);
});
EM_JS(void, ShowSample, (const std::uint8_t* pixels, int width, int height, int replaced,
                         int cut, const std::uint8_t* palette_rgb), {
  Module.tryFont.show(HEAPU8.slice(pixels, pixels + width * height), width, height, replaced,
                      cut !== 0, HEAPU8.slice(palette_rgb, palette_rgb + 48));
});
// clang-format on

}  // namespace
}  // namespace narrowfont

// Draws the page's text at this pitch in these colours and hands the picture to the page.
extern "C" EMSCRIPTEN_KEEPALIVE void narrowfont_draw_sample(int pitch, int ink, int paper) {
  using namespace narrowfont;
  // The font as the program decodes it, whether or not its main sequence has got that far.
  static const bool font_loaded = (LoadFont(), true);
  (void)font_loaded;
  if (pitch < kSmallestSamplePitch || pitch > kLargestSamplePitch) return;
  // The page hands on no more than the sample can show; this holds whatever a script put there.
  constexpr int kMostBytes = kMostSampleLines * (kLongestSampleLine * 4 + 2);
  std::string text(static_cast<std::size_t>(std::min(SampleTextBytes(), kMostBytes)) + 1, '\0');
  SampleText(text.data(), static_cast<int>(text.size()));
  text.resize(std::char_traits<char>::length(text.c_str()));  // a text cut short ends earlier
  const FontSample sample = DrawFontSample(text, {pitch, ink & 0x0F, paper & 0x0F});
  static_assert(sizeof(kEgaPalette) == 48, "the page reads the palette as 16 packed RGB colours");
  ShowSample(sample.pixels.data(), sample.width, sample.height, sample.replaced, sample.cut ? 1 : 0,
             &kEgaPalette[0].red);
}
