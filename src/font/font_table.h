#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace narrowfont {

inline constexpr std::size_t kFontRecordCount = 45;
inline constexpr std::size_t kFontRecordLength = 59;  // 20 values "HH", blank-separated
inline constexpr std::size_t kValuesPerRecord = 20;
inline constexpr int kFirstFontRecordLabel = 1090;

// One text record of the built-in font and the label the record cursor is placed by.
struct FontRecord {
  int label;
  std::string_view text;
};

extern const std::array<FontRecord, kFontRecordCount> FontTable;

// Reads FontTable in order, one record at a time, from the record it was placed on.
class FontRecordCursor {
 public:
  // Places the cursor on the record with this label; an unknown label leaves it past the end.
  void PlaceOn(int label);
  // The text of the record under the cursor (empty past the end); moves on to the next record.
  std::string_view TakeRecord();

 private:
  std::size_t next_ = 0;
};

}  // namespace narrowfont
