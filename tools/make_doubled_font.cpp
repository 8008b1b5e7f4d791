// Writes the console or X11 font doubled, each pixel a 2x2 block, for screens whose pixels are
// too small for the 4x8 cell. A build tool: the program's --export writes the font's own size.
//
//   narrowfont_doubled_font psf FILE
//   narrowfont_doubled_font bdf FILE

#include <cstdio>
#include <string>
#include <string_view>

#include "font/load_font.h"
#include "font_files/bdf_writer.h"
#include "font_files/psf_writer.h"
#include "hosts/files/whole_file.h"

int main(int argc, char** argv) {
  constexpr int kScale = 2;
  const std::string_view format = argc == 3 ? argv[1] : "";
  if (format != "psf" && format != "bdf") {
    std::fputs("usage: narrowfont_doubled_font psf|bdf FILE\n", stderr);
    return 2;
  }
  narrowfont::LoadFont();
  const std::string bytes =
      format == "psf" ? narrowfont::WritePsfFont(kScale) : narrowfont::WriteBdfFont(kScale);
  // A build step: the file of the build before is replaced.
  if (const auto failure =
          narrowfont::WriteWholeFile(argv[2], bytes, narrowfont::ExistingFile::kReplace)) {
    std::fprintf(stderr, "narrowfont_doubled_font: cannot write '%s': %s\n", argv[2],
                 failure->reason.c_str());
    return 1;
  }
  return 0;
}
