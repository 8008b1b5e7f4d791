#pragma once

#include <span>
#include <string>
#include <string_view>

namespace narrowfont {

// A font file the program writes itself from FontBuffer. The build derives the others (PCF,
// OTB, TTF, WOFF2) from these with the tools made for them.
struct FontFileFormat {
  std::string_view name;  // as given to --export
  std::string_view what;  // for --help and messages
  std::string (*write)();
};

std::span<const FontFileFormat> FontFileFormats();

// The format of that name, or nullptr.
const FontFileFormat* FindFontFileFormat(std::string_view name);

// "bdf, psf, fon, header and specimen", for messages.
std::string FontFileFormatNames();

}  // namespace narrowfont
