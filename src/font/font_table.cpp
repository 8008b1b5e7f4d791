/*
 * Holds the font as hexadecimal text and hands it out one record at a time through a cursor.
 * LoadFont places the cursor on the first label and then takes 45 records in a row, so array
 * order, not the labels, decides which byte lands where. Because one value comes before the first
 * glyph, glyphs run across record ends: the four bytes of code 36 are the last three values of
 * record 1090 and the first value of record 1091.
 */
#include "font/font_table.h"

namespace narrowfont {

// The font as the program carries it: 45 records of 20 two-digit hexadecimal values, decoded
// afresh at every start. The first value (0x41) and the last three (0) belong to no glyph, so the
// glyph of code c starts at value 4*(c-32)+2 of the whole table.
const std::array<FontRecord, kFontRecordCount> FontTable = {{
    {1090, "41 00 00 00 00 00 FA 00 00 E0 00 E0 00 FF 24 FF 00 24 D6 48"},
    {1091, "00 86 38 C2 00 FE CC 14 00 20 40 80 00 38 44 82 00 82 44 38"},
    {1092, "00 54 38 54 00 10 7C 10 00 05 06 00 00 10 10 10 00 06 06 00"},
    {1093, "00 06 38 C0 00 7C 82 7C 00 20 40 FE 00 CE 92 72 00 44 92 6C"},
    {1094, "00 1E 62 87 00 E2 A2 9C 00 7C 92 8C 00 86 88 F0 00 6C 92 6C"},
    {1095, "00 62 92 7C 00 00 24 00 00 05 16 00 00 10 28 44 00 28 28 28"},
    {1096, "00 44 28 10 00 40 8A 70 00 3A EE B8 00 7E 90 7E 00 FE 92 6C"},
    {1097, "00 7C 82 82 00 FE 82 7C 00 FE 92 82 00 FE 90 80 00 7C 92 5C"},
    {1098, "00 FE 10 FE 00 82 FE 82 00 02 01 FE 00 FE 10 EE 00 FE 02 02"},
    {1099, "00 FE 60 FE 00 FE 38 FE 00 FE 82 FE 00 FE 90 60 00 7C 86 7A"},
    {1100, "00 FE 90 6E 00 64 92 4C 00 80 FE 80 00 FE 02 FE 00 FC 02 FC"},
    {1101, "00 FE 0C FE 00 EE 10 EE 00 F0 0E F0 00 8E 92 E2 00 00 FE 82"},
    {1102, "00 C0 38 06 00 82 FE 00 00 40 80 40 00 02 02 02 00 80 40 20"},
    {1103, "00 2E 2A 1E 00 FE 22 1C 00 1C 22 22 00 1C 22 FE 00 1C 2A 1A"},
    {1104, "00 10 7E 90 00 19 25 3E 00 FE 20 1E 00 10 5E 00 00 02 11 5E"},
    {1105, "00 FE 08 16 00 80 FE 00 00 3E 38 1E 00 3E 1E 00 00 1C 22 1C"},
    {1106, "00 3F 24 18 00 18 24 3F 00 3E 20 10 00 12 2A 24 00 FC 22 22"},
    {1107, "00 3E 02 3E 00 3C 02 3C 00 3E 0C 3E 00 36 08 36 00 39 05 3E"},
    {1108, "00 26 2A 32 00 10 6C 82 00 00 EE 00 00 82 6C 10 00 18 10 30"},
    {1109, "00 0E 12 12 0E 7C 82 83 00 5E 02 5E 00 1C 2A 5A 80 6E AA 5E"},
    {1110, "00 AE 2A 9E 00 AE AA 1E 00 2E EA 1E 00 1C 22 23 00 5C AA 5A"},
    {1111, "00 5C 2A 5A 00 5C 6A 1A 00 50 1E 40 00 50 9E 40 00 90 5E 00"},
    {1112, "00 BE 50 BE 00 1E A8 1E 00 3E 6A A2 00 3A 1C 2E 00 3E 50 7E"},
    {1113, "52 5C A2 5C 00 9C 22 9C 00 9C 62 1C 00 5E 82 5E 00 9E 42 1E"},
    {1114, "00 B9 05 BE 00 BE 22 BE 00 BE 02 BE 00 3C E7 24 00 FE D2 06"},
    {1115, "00 D4 3E D4 00 FE A0 5E 0A 11 FF 90 00 2E 6A 9E 00 10 5E 80"},
    {1116, "00 1C 62 9C 00 1E 42 9E 00 BE 9E 00 00 BE 9C BE 00 E8 E8 28"},
    {1117, "00 E8 A8 E8 00 0C B2 04 00 1C 10 10 00 10 10 1C 00 66 38 CC"},
    {1118, "04 66 38 E2 06 00 BE 00 00 28 10 28 10 10 28 10 28 AA 55 AA"},
    {1119, "55 AA AA 55 55 FF 55 FF 55 00 FF 00 00 08 FF 00 00 18 FF 00"},
    {1120, "00 08 FF FF 00 08 0F 0F 00 18 1F 00 00 18 FF FF 00 00 FF FF"},
    {1121, "00 18 1F 1F 00 18 F8 F8 00 08 F8 F8 00 18 F8 00 00 08 0F 00"},
    {1122, "00 00 F8 08 08 08 F8 08 08 08 0F 08 08 00 FF 08 08 08 08 08"},
    {1123, "08 08 FF 08 08 00 FF 18 18 00 FF FF 08 00 F8 F8 18 00 1F 1F"},
    {1124, "18 18 F8 F8 18 18 1F 1F 18 00 FF FF 18 18 18 18 18 18 FF FF"},
    {1125, "18 18 F8 18 18 08 F8 F8 08 18 1F 18 18 08 0F 0F 08 00 F8 F8"},
    {1126, "08 00 F8 18 18 00 1F 18 18 00 0F 0F 08 08 FF FF 08 18 FF 18"},
    {1127, "18 08 F8 00 00 00 0F 08 08 FF FF FF FF 0F 0F 0F 0F FF FF 00"},
    {1128, "00 00 00 FF FF F0 F0 F0 F0 3E 3E 1C 22 3F 54 28 00 7E 40 60"},
    {1129, "00 3E 20 3E 20 C6 BA 92 00 1C 22 3C 20 3F 08 38 00 20 1E 20"},
    {1130, "00 BA C6 BA 00 7C 92 7C 00 F6 88 F6 00 CE AA 9E 00 0C 0C 0C"},
    {1131, "00 1D 36 5C 00 7C 92 82 00 7C 40 7C 00 54 54 54 00 24 74 24"},
    {1132, "00 54 24 24 00 24 24 54 00 00 7F 60 00 06 FE 00 00 08 2A 08"},
    {1133, "00 14 28 14 28 40 A0 40 00 00 18 00 00 00 08 00 00 18 0E F0"},
    {1134, "80 F0 80 70 00 B0 90 50 00 00 18 18 00 00 00 00 00 00 00 00"},
}};

// Searches from the front, so the first record with the label wins. The labels are compared, not
// computed with: 1090 is found at index 0 and 1134 at index 44.
void FontRecordCursor::PlaceOn(int label) {
  for (std::size_t i = 0; i < FontTable.size(); ++i) {
    if (FontTable[i].label == label) {
      next_ = i;
      return;
    }
  }
  // One past the last index is the exhausted state that TakeRecord tests for. After a failed
  // search LoadFont would get empty text, and its substr at offset 3 for the second value would
  // throw std::out_of_range.
  next_ = FontTable.size();
}

// The view points into the string literals of FontTable, which last for the whole run, so it stays
// valid after the cursor moves on or is gone.
std::string_view FontRecordCursor::TakeRecord() {
  // The index stops at the table size, so repeated calls at the end keep returning empty text.
  if (next_ >= FontTable.size()) return {};
  return FontTable[next_++].text;
}

}  // namespace narrowfont
