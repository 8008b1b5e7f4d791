/*
 * Remembers when the last frame went out; Due and TimeUntilDue measure from that, so the caller
 * must report each present through Presented.
 */
#include "platform/window/present_schedule.h"

namespace narrowfont {

void PresentSchedule::SetRefreshRate(int hertz) {
  interval_ = std::chrono::nanoseconds(1'000'000'000 / (hertz > 0 ? hertz : 60));
}

bool PresentSchedule::Due(Clock::time_point now) const {
  return !presented_ || now - last_ >= interval_;
}

PresentSchedule::Clock::duration PresentSchedule::TimeUntilDue(Clock::time_point now) const {
  // Until the first present, `last_` holds no real time.
  if (!presented_) return Clock::duration::zero();
  return last_ + interval_ - now;
}

void PresentSchedule::Presented(Clock::time_point now) {
  last_ = now;
  presented_ = true;
}

}  // namespace narrowfont
