#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace narrowfont {

// A key held down repeats on Wayland only as the client makes it: after the compositor's delay,
// at its rate (wl_keyboard.repeat_info), the last key pressed, until it is let go or another is
// pressed. Pure, on a clock it is handed, so it is checked without a compositor.
class KeyRepeat {
 public:
  using Clock = std::chrono::steady_clock;

  // `rate` repeats a second (0: none at all), after `delay_ms`.
  void SetRate(std::int32_t rate, std::int32_t delay_ms);
  // A press of a key that repeats (not a modifier, not a key the window keeps for itself).
  void Pressed(std::uint32_t code, Clock::time_point now);
  void Released(std::uint32_t code);
  // The window lost the keyboard: nothing is held any more as far as it knows.
  void Stop() { held_.reset(); }

  // When the next repeat is due, if a key repeats.
  std::optional<Clock::time_point> NextAt() const;
  // The key of a repeat due by `now`, if one is; one at a time, each moving the next on by the
  // rate, so that a window that slept long gives one repeat, not a burst.
  std::optional<std::uint32_t> TakeDue(Clock::time_point now);

 private:
  std::int32_t rate_ = 25;  // the compositor's defaults until it says otherwise
  std::chrono::milliseconds delay_{600};
  std::optional<std::uint32_t> held_;
  Clock::time_point next_;
};

}  // namespace narrowfont
