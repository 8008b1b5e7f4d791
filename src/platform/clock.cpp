#include "platform/clock.h"

#include <time.h>

#include <utility>

#include "platform/services.h"

namespace narrowfont {
namespace {

std::function<ClockTime()> time_source;

}  // namespace

std::string FormatClockTime(const ClockTime& time) {
  std::string text = "00:00:00";
  const int fields[] = {time.hours, time.minutes, time.seconds};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    text[3 * i] = static_cast<char>('0' + (fields[i] / 10) % 10);
    text[3 * i + 1] = static_cast<char>('0' + fields[i] % 10);
  }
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
std::string TimeOfDay() {
  if (time_source) return FormatClockTime(time_source());
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FormatClockTime(LocalClockTime(now.tv_sec));
}

// Both clocks are read back to back; the steady one carries the wait, so that a wait begun
// before the system clock is set still ends.
std::chrono::steady_clock::time_point NextTimeOfDayChange() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto steady_now = std::chrono::steady_clock::now();
  return steady_now + std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec);
}

}  // namespace narrowfont
