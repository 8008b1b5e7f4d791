/*
 * Keeps one table that pairs each export name with its description and the function that builds
 * the file's bytes. Lookup, listing and the text for messages all read that table, so a new entry
 * shows up in all three.
 */
#include "font_files/font_file_formats.h"

#include <array>

#include "font_files/bdf_writer.h"
#include "font_files/c_header_writer.h"
#include "font_files/fon_writer.h"
#include "font_files/psf_writer.h"
#include "font_files/specimen_writer.h"

namespace narrowfont {
namespace {

// The writer pointer takes no arguments, so captureless lambdas fix the scale at 1 where a writer
// needs one.
constexpr std::array kFormats{
    FontFileFormat{"bdf", "BDF 2.1 bitmap font (X11, xterm, font editors)",
                   [] { return WriteBdfFont(1); }},
    FontFileFormat{"psf", "PSF2 console font with a Unicode table (setfont)",
                   [] { return WritePsfFont(1); }},
    FontFileFormat{"fon", "Windows bitmap font, 4x8 and 8x16 (GDI applications)", WriteFonFont},
    FontFileFormat{"header", "C header for microcontrollers and small displays", WriteCHeader},
    FontFileFormat{"specimen", "PNG specimen sheet of all 224 glyphs", WriteSpecimenPng},
};

}  // namespace

std::span<const FontFileFormat> FontFileFormats() { return kFormats; }

// The match is exact and case-sensitive; the pointer refers to static storage and stays valid.
const FontFileFormat* FindFontFileFormat(std::string_view name) {
  for (const FontFileFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::string FontFileFormatNames() {
  std::string names;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (i > 0) names += i + 1 == kFormats.size() ? " and " : ", ";
    names += kFormats[i].name;
  }
  return names;
}

}  // namespace narrowfont
