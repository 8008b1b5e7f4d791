/*
 * Plays queued key presses back to whoever polls, and counts polls and changed frames instead of
 * drawing.
 */
#include "hosts/headless/headless.h"

namespace narrowfont {

void HeadlessFrontEnd::QueueKey(KeyEvent press, int empty_polls) {
  keys_.push_back({press, empty_polls});
}

void HeadlessFrontEnd::EnterGraphics() { graphics_shown_ = true; }

void HeadlessFrontEnd::LeaveGraphics() { graphics_shown_ = false; }

bool HeadlessFrontEnd::ShowFrame(const Screen&, Box changed) {
  if (!changed.Empty()) ++frames_shown_;
  return true;
}

std::optional<KeyEvent> HeadlessFrontEnd::TakeKey(std::optional<WakeTime>) {
  ++polls_;
  if (keys_.empty()) return std::nullopt;
  // Only the front entry counts down: queued with 2, a press answers the third poll after it
  // reaches the front.
  if (keys_.front().empty_polls > 0) {
    --keys_.front().empty_polls;
    return std::nullopt;
  }
  const KeyEvent press = keys_.front().press;
  keys_.pop_front();
  return press;
}

}  // namespace narrowfont
