#include "platform/screen/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace narrowfont {
namespace {

// Eight pixels at a time: an idle second compares the whole frame for its few digits.
bool SameEight(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  std::memcpy(&left, a, sizeof left);
  std::memcpy(&right, b, sizeof right);
  return left == right;
}

}  // namespace

ChangedBox FindChanges(FramePixels before, FramePixels after) {
  static_assert(kScreenWidth % 8 == 0, "rows are compared eight pixels at a time");
  int left = kScreenWidth;
  int right = 0;  // one past the last changed column
  int top = kScreenHeight;
  int bottom = 0;  // one past the last changed row
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* was = before.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    const std::uint8_t* now = after.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    int first = 0;
    while (first < kScreenWidth && SameEight(now + first, was + first)) first += 8;
    if (first == kScreenWidth) continue;
    while (now[first] == was[first]) ++first;
    int end = kScreenWidth;
    while (SameEight(now + end - 8, was + end - 8)) end -= 8;
    while (now[end - 1] == was[end - 1]) --end;
    left = std::min(left, first);
    right = std::max(right, end);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom == 0) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace narrowfont
