#pragma once

#include <chrono>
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

// The moment, on the monotonic clock, when TimeOfDay's text can next change: the system clock's
// next whole second. A program with nothing else to do can sleep until then. With a source of
// its own in place, the same moment: such a source is read when the program wakes anyway.
std::chrono::steady_clock::time_point NextTimeOfDayChange();

}  // namespace narrowfont
