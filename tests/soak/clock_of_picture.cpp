// Prints the time the clock shows in a PrintScreen picture, as HH:MM:SS.
// Usage: soak_clock_reader PICTURE.png   Exit status 1, and why on stderr, if there is none.

#include <cstdio>

#include "support/clock_reader.h"
#include "support/png_frame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PICTURE.png\n", argv[0]);
    return 2;
  }
  const narrowfont::testing::PngFrame frame = narrowfont::testing::ReadPngFrame(argv[1]);
  if (!frame.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], frame.error.c_str());
    return 1;
  }
  const auto clock = narrowfont::testing::ReadClockText(frame.pixels);
  if (!clock) {
    std::fprintf(stderr, "%s: the clock cannot be read\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", clock->c_str());
  return 0;
}
