#include "font_files/fnt_resource.h"

#include <cstdint>

#include "font/font_buffer.h"
#include "font_files/font_identity.h"
#include "font_files/glyph_bits.h"
#include "font_files/little_endian.h"

namespace narrowfont {
namespace {

constexpr std::uint16_t kFormatVersion = 0x0200;
constexpr std::size_t kCopyrightSize = 60;
constexpr std::uint16_t kRasterFont = 0;
constexpr std::uint16_t kNormalWeight = 400;
constexpr std::uint8_t kOemCharset = 255;
// Fixed pitch (the low bit clear) in the family of fixed-pitch faces, FF_MODERN.
constexpr std::uint8_t kFixedPitchModernFamily = 0x30;
// Where the header's fields end that a font directory repeats; the bitmap pointers follow.
constexpr std::size_t kDirectoryFieldsSize = 109;
constexpr std::size_t kHeaderSize = 118;
// Each code's width and the offset of its bits, and one entry more for the blank the format
// keeps after the last code.
constexpr int kCharTableEntries = kLastGlyphCode - kFirstGlyphCode + 2;
constexpr std::size_t kCharEntrySize = 4;

}  // namespace

FntResource MakeFntResource(int scale) {
  const int width = kGlyphWidth * scale;
  const int height = kGlyphHeight * scale;
  // The format stores a glyph as columns of bytes, each eight pixels wide and the glyph's height;
  // the glyphs are at most eight pixels wide (kLargestRowScale), so each is one column.
  constexpr int byte_columns = 1;
  const std::size_t glyph_size = static_cast<std::size_t>(height);
  const std::size_t bits_offset = kHeaderSize + kCharTableEntries * kCharEntrySize;
  const std::size_t face_offset = bits_offset + kCharTableEntries * glyph_size;
  const std::string face_name = std::string(kFontFamily) + '\0';
  const std::size_t size = face_offset + face_name.size();

  std::string header;
  AppendUint16(header, kFormatVersion);
  AppendUint32(header, size);
  std::string copyright(kFontCopyright);
  copyright.resize(kCopyrightSize, '\0');
  header += copyright;
  AppendUint16(header, kRasterFont);
  AppendUint16(header, static_cast<std::uint64_t>(FntPointSize(scale)));
  AppendUint16(header, kFntResolution);  // vertical
  AppendUint16(header, kFntResolution);  // horizontal
  AppendUint16(header, static_cast<std::uint64_t>(kGlyphAscent * scale));
  AppendUint16(header, 0);  // internal leading: the accents lie within the cell
  AppendUint16(header, 0);  // external leading: lines touch, so the box glyphs join
  AppendUint8(header, 0);   // italic
  AppendUint8(header, 0);   // underline
  AppendUint8(header, 0);   // strike-out
  AppendUint16(header, kNormalWeight);
  AppendUint8(header, kOemCharset);
  AppendUint16(header, static_cast<std::uint64_t>(width));  // every glyph's width
  AppendUint16(header, static_cast<std::uint64_t>(height));
  AppendUint8(header, kFixedPitchModernFamily);
  AppendUint16(header, static_cast<std::uint64_t>(width));  // average width
  AppendUint16(header, static_cast<std::uint64_t>(width));  // largest width
  AppendUint8(header, kFirstGlyphCode);
  AppendUint8(header, kLastGlyphCode);
  // The default and the break character count from the first code: both are the blank.
  AppendUint8(header, ' ' - kFirstGlyphCode);
  AppendUint8(header, ' ' - kFirstGlyphCode);
  // The bytes of one row of all the glyphs side by side, as the format's single-bitmap ancestor
  // laid them out, rounded up to whole words.
  AppendUint16(header, static_cast<std::uint64_t>((kCharTableEntries * byte_columns + 1) / 2 * 2));
  AppendUint32(header, 0);  // no device name: the font is for any screen
  AppendUint32(header, face_offset);

  FntResource resource;
  resource.directory_entry = header.substr(0, kDirectoryFieldsSize);
  AppendUint32(resource.directory_entry, 0);  // reserved
  resource.directory_entry += '\0';           // the device name, empty
  resource.directory_entry += face_name;

  std::string& bytes = resource.bytes;
  bytes = header;
  AppendUint32(bytes, 0);  // where the bits are in memory, for Windows to fill in
  AppendUint32(bytes, bits_offset);
  AppendUint8(bytes, 0);  // reserved
  for (int entry = 0; entry < kCharTableEntries; ++entry) {
    AppendUint16(bytes, static_cast<std::uint64_t>(width));
    AppendUint16(bytes, bits_offset + static_cast<std::size_t>(entry) * glyph_size);
  }
  for (int entry = 0; entry < kCharTableEntries; ++entry) {
    const int code = kFirstGlyphCode + entry;
    for (int row = 0; row < height; ++row) {
      // The entry after the last code is the blank.
      bytes += static_cast<char>(code <= kLastGlyphCode ? GlyphRowByte(code, row, scale) : 0);
    }
  }
  bytes += face_name;
  return resource;
}

}  // namespace narrowfont
