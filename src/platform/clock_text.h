#pragma once

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace narrowfont {

// "HH:MM:SS" with leading zeros.
std::string FormatClockTime(const ClockTime& time);

// The local time of day of a moment, in the time zone the C library is set to (TZ), seconds cut.
ClockTime LocalClockTime(std::time_t moment);

}  // namespace narrowfont
