/*
 * Plays queued keys back one poll at a time; each poll also takes the pending screen change,
 * counted before any key is returned.
 */
#include "platform/headless.h"

#include <utility>

#include "platform/screen.h"

namespace narrowfont {

void HeadlessPlatform::QueueKey(std::string key, int empty_polls) {
  keys_.push_back({std::move(key), empty_polls});
}

void HeadlessPlatform::SetTime(ClockTime time) {
  fixed_time_ = time;
  // LocalTime prefers a source, so one left set would hide the fixed time.
  time_source_ = nullptr;
}

void HeadlessPlatform::SetTimeSource(std::function<ClockTime()> source) {
  time_source_ = std::move(source);
}

void HeadlessPlatform::ShowGraphics() { graphics_shown_ = true; }

void HeadlessPlatform::ShowText() { graphics_shown_ = false; }

std::string HeadlessPlatform::TakeKey() {
  ++polls_;
  if (EgaScreen.changed) {
    EgaScreen.changed = false;
    ++frames_shown_;
  }
  if (keys_.empty()) return {};
  // Only the front key counts down: with 2 it comes on the third poll.
  if (keys_.front().empty_polls > 0) {
    --keys_.front().empty_polls;
    return {};
  }
  std::string key = std::move(keys_.front().text);
  keys_.pop_front();
  return key;
}

ClockTime HeadlessPlatform::LocalTime() { return time_source_ ? time_source_() : fixed_time_; }

}  // namespace narrowfont
