// Writes what the page must show and save at given times of day: for each HH:MM:SS argument,
// DIR/HHMMSS.attributes (the headless frame, one colour attribute a pixel, row by row) and
// DIR/HHMMSS.png (that frame as the desktop's PrintScreen writes it).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/headless_frame.h"
#include "hosts/picture/ega_png.h"
#include "platform/screen/screen.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR HH:MM:SS...\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string time_text = argv[i];
    if (time_text.size() != 8) {
      std::fprintf(stderr, "%s: not HH:MM:SS\n", argv[i]);
      return 2;
    }
    const std::string stem =
        directory + "/" + time_text.substr(0, 2) + time_text.substr(3, 2) + time_text.substr(6, 2);
    const std::vector<std::uint8_t> frame = narrowfont::testing::HeadlessFrame(time_text);
    std::ofstream(stem + ".attributes", std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()),
               static_cast<std::streamsize>(frame.size()));
    const std::vector<std::uint8_t> png =
        narrowfont::EncodeEgaPng(frame.data(), narrowfont::kScreenWidth, narrowfont::kScreenHeight,
                                 narrowfont::PixelShape::kEgaMonitor);
    std::ofstream file(stem + ".png", std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file.flush()) {
      std::fprintf(stderr, "%s.png: not written\n", stem.c_str());
      return 1;
    }
  }
  return 0;
}
