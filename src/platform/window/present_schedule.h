#pragma once

#include <chrono>

namespace narrowfont {

// Paces presentation to the display: a frame may go out at once, but no sooner than one refresh
// interval after the one before. The caller skips a present that is not due rather than wait, so
// polling never blocks; the changed frame simply goes out on a later poll.
class PresentSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // The display's refresh rate in Hz; 0 or less when the display does not say, taken as 60.
  void SetRefreshRate(int hertz);
  bool Due(Clock::time_point now) const;
  // How long from `now` until a frame is due; zero or less when it is.
  Clock::duration TimeUntilDue(Clock::time_point now) const;
  void Presented(Clock::time_point now);

 private:
  Clock::duration interval_ = std::chrono::nanoseconds(1'000'000'000 / 60);
  Clock::time_point last_{};
  bool presented_ = false;
};

}  // namespace narrowfont
