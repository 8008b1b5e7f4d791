#include "platform/clock.h"

#include <time.h>

#include <utility>

namespace narrowfont {
namespace {

std::function<ClockTime()> time_source;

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

void SetTimeSource(std::function<ClockTime()> source) { time_source = std::move(source); }

// The fine realtime clock, not the coarse one: the coarse one moves in scheduler ticks, which
// would show each new second up to a tick late.
ClockTime CurrentClockTime() {
  if (time_source) return time_source();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalClockTime(now.tv_sec);
}

}  // namespace narrowfont
