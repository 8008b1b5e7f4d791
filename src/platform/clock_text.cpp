#include "platform/clock_text.h"

namespace narrowfont {
namespace {

void PutTwoDigits(std::string& text, std::size_t at, int value) {
  text[at] = static_cast<char>('0' + (value / 10) % 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string FormatClockTime(const ClockTime& time) {
  std::string text = "00:00:00";
  PutTwoDigits(text, 0, time.hours);
  PutTwoDigits(text, 3, time.minutes);
  PutTwoDigits(text, 6, time.seconds);
  return text;
}

ClockTime LocalClockTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  // A leap second shows as :60 in some zones' data; the clock has 60 seconds a minute.
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec};
}

}  // namespace narrowfont
