#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace narrowfont {

// A time of day on the 24-hour clock.
struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// "HH:MM:SS" with leading zeros.
std::string FormatClockTime(const ClockTime& time);

// The local time of day of a moment, in the time zone the C library is set to (TZ), seconds cut.
ClockTime LocalClockTime(std::time_t moment);

// The time TimeOfDay tells: the system's local time, unless a test or benchmark puts a source of
// its own in its place. nullptr goes back to the system's.
void SetTimeSource(std::function<ClockTime()> source);

}  // namespace narrowfont
