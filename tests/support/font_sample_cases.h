#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/font_sample.h"

namespace narrowfont::testing {

// The texts the type tester is checked with, on the command line and on the web page alike.
struct SampleCase {
  std::string name;
  std::string text;  // UTF-8
  SampleStyle style;
  int replaced;  // characters the font lacks in the lines shown
};

const std::vector<SampleCase>& SampleCases();

// The picture a sample must give, drawn without the program's renderers, its table decoding or
// its code page: the glyph bits read straight from the font's text records, the characters
// converted by glibc's IBM437 converter (anything it cannot convert, or converts below 32, is
// the question mark).
struct ExpectedSample {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

ExpectedSample DrawExpectedSample(const SampleCase& sample);

}  // namespace narrowfont::testing
