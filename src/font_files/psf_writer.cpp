#include "font_files/psf_writer.h"

#include <cstdint>

#include "font_files/glyph_bits.h"
#include "font_files/unicode_mapping.h"
#include "platform/utf8.h"

namespace narrowfont {
namespace {

constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kHasUnicodeTable = 0x01;
constexpr int kSlots = 256;
constexpr char kEndOfSlot = '\xFF';

// PSF2 stores its header as little-endian 32-bit words.
void AppendWord(std::string& bytes, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(word >> shift & 0xFF);
}

}  // namespace

std::string WritePsfFont(int scale) {
  // Every row of a glyph is one byte up to the largest scale.
  const auto height = static_cast<std::uint32_t>(kGlyphHeight * scale);
  std::string bytes;
  for (const std::uint32_t word :
       {kPsf2Magic, 0u, kHeaderSize, kHasUnicodeTable, static_cast<std::uint32_t>(kSlots), height,
        height, static_cast<std::uint32_t>(kGlyphWidth * scale)}) {
    AppendWord(bytes, word);
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    for (int row = 0; row < kGlyphHeight * scale; ++row) {
      bytes += static_cast<char>(slot < kFirstGlyphCode ? 0 : GlyphRowByte(slot, row, scale));
    }
  }
  // The Unicode table: for each slot the characters it shows, in UTF-8, then 0xFF.
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot >= kFirstGlyphCode) {
      bytes += Utf8(GlyphCharacter(slot));
      for (const char32_t extra : ExtraGlyphCharacters(slot)) bytes += Utf8(extra);
    }
    bytes += kEndOfSlot;
  }
  return bytes;
}

}  // namespace narrowfont
