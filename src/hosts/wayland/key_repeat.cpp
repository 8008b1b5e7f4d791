/*
 * Keeps one held key and the time of its next repeat: Pressed sets both, and TakeDue hands the key
 * out and moves the time on.
 */
#include "hosts/wayland/key_repeat.h"

namespace narrowfont {

void KeyRepeat::SetRate(std::int32_t rate, std::int32_t delay_ms) {
  rate_ = rate > 0 ? rate : 0;
  delay_ = std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
  // TakeDue divides by the rate, so no key may stay held at rate 0.
  if (rate_ == 0) held_.reset();
}

void KeyRepeat::Pressed(std::uint32_t code, Clock::time_point now) {
  if (rate_ == 0) return;
  held_ = code;
  next_ = now + delay_;
}

void KeyRepeat::Released(std::uint32_t code) {
  if (held_ == code) held_.reset();
}

std::optional<KeyRepeat::Clock::time_point> KeyRepeat::NextAt() const {
  if (!held_) return std::nullopt;
  return next_;
}

std::optional<std::uint32_t> KeyRepeat::TakeDue(Clock::time_point now) {
  if (!held_ || now < next_) return std::nullopt;
  const auto interval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate_;
  next_ += interval;
  // At 25 a second, a repeat due at 600 ms but taken at 1000 moves to 1040, not 640.
  if (next_ <= now) next_ = now + interval;
  return held_;
}

}  // namespace narrowfont
