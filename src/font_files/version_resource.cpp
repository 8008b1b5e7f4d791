/*
 * Builds the bytes of a version resource as a tree of nested blocks held in strings. The build's
 * version text is parsed into two 32-bit words for the fixed binary part and also repeated as text
 * among the named strings. Blocks are made from the innermost outwards, since a parent copies its
 * finished children and its length covers them. A malformed version throws std::invalid_argument
 * before anything is assembled.
 */
#include "font_files/version_resource.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "font_files/font_identity.h"
#include "font_files/little_endian.h"

#ifndef NARROWFONT_VERSION
#error "NARROWFONT_VERSION must be defined by the build (the CMake project version)"
#endif

namespace narrowfont {
namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoVersion = 0x00010000;
constexpr std::uint32_t kKnownFlags = 0x3F;
constexpr std::uint32_t kForWindowsOnDos = 0x00010001;  // VOS_DOS_WINDOWS16
constexpr std::uint32_t kFontFile = 4;                  // VFT_FONT
constexpr std::uint32_t kRasterFont = 1;                // VFT2_FONT_RASTER
// US English in the Windows ANSI code page, the language and code page of the strings.
constexpr std::string_view kLanguageAndCodePage = "040904E4";
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::uint16_t kWindowsAnsi = 1252;

void PadToWord(std::string& bytes) {
  while (bytes.size() % 4 != 0) bytes += '\0';
}

// A block of the resource: its length, its value's length, its key, then its value and its
// children, each on a 4-byte boundary.
std::string Block(std::string_view key, const std::string& value,
                  const std::vector<std::string>& children = {}) {
  // Room for the two 16-bit lengths, which are filled in last, once the sizes are known.
  std::string block(4, '\0');
  block += key;
  block += '\0';
  PadToWord(block);
  block += value;
  for (const std::string& child : children) {
    PadToWord(block);
    block += child;
  }
  // The length counts padding between the parts but none after the last child; the parent adds
  // that. "Translation" with its 4-byte value gives 4 + 11 + 1 + 4 = 20, and a value length of 4.
  PutLittleEndian(block, 0, block.size(), 2);
  PutLittleEndian(block, 2, value.size(), 2);
  return block;
}

// The closing zero is part of the value, so Block counts it in the value's length.
std::string Text(std::string_view text) { return std::string(text) + '\0'; }

// "1.2.3" as the two words of a binary version: major and minor, then patch and build.
std::pair<std::uint32_t, std::uint32_t> BinaryVersion(std::string_view text) {
  // Numbers not given stay 0, so "1.2" reads as 1.2.0.0.
  std::uint32_t parts[4] = {};
  int count = 0;
  std::uint32_t value = 0;
  bool digits = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9' && value < 0xFFFF) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      digits = true;
    } else if (c == '.' && digits && count < 3) {
      parts[count++] = value;
      value = 0;
      digits = false;
    } else {
      throw std::invalid_argument("the version '" + std::string(text) + "' is not N.N.N");
    }
  }
  // The last number has no dot after it to store it; empty text or a trailing dot leaves `digits`
  // false.
  if (!digits || value > 0xFFFF) {
    throw std::invalid_argument("the version '" + std::string(text) + "' is not N.N.N");
  }
  parts[count] = value;
  // "1.2.3" becomes 0x00010002 and 0x00030000.
  return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

}  // namespace

std::string MakeVersionResource() {
  const std::string_view version = NARROWFONT_VERSION;
  const auto [version_high, version_low] = BinaryVersion(version);
  std::string fixed;
  // The field order of VS_FIXEDFILEINFO, 13 words or 52 bytes; the version pair stands twice, for
  // file and product.
  for (const std::uint32_t word :
       {kFixedInfoSignature, kFixedInfoVersion, version_high, version_low, version_high,
        version_low, kKnownFlags, 0u, kForWindowsOnDos, kFontFile, kRasterFont, 0u, 0u}) {
    AppendUint32(fixed, word);
  }
  const std::string family(kFontFamily);
  const std::pair<std::string_view, std::string> strings[] = {
      {"CompanyName", "The narrowfont developers"},
      {"FileDescription", family + " bitmap font, 8 and 16 pixels"},
      {"FileVersion", std::string(version)},
      {"InternalName", family},
      {"LegalCopyright", std::string(kFontCopyright)},
      {"Comments", std::string(kFontLicence)},
      {"OriginalFilename", family + ".fon"},
      {"ProductName", family},
      {"ProductVersion", std::string(version)},
  };
  std::vector<std::string> string_blocks;
  for (const auto& [name, value] : strings) string_blocks.push_back(Block(name, Text(value)));
  std::string translation;
  // Must name the same pair as kLanguageAndCodePage: 1252 is 0x04E4.
  AppendUint16(translation, kUsEnglish);
  AppendUint16(translation, kWindowsAnsi);
  std::string resource =
      Block("VS_VERSION_INFO", fixed,
            {Block("StringFileInfo", "", {Block(kLanguageAndCodePage, "", string_blocks)}),
             Block("VarFileInfo", "", {Block("Translation", translation)})});
  PadToWord(resource);
  return resource;
}

}  // namespace narrowfont
