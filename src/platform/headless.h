#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace narrowfont {

// A platform without a window, for tests and benchmarks: keys come from a script, the time from
// a settable source, and "showing" the screen only counts how often it changed between polls.
class HeadlessPlatform : public Platform {
 public:
  // The key is handed out after `empty_polls` further polls that find nothing.
  void QueueKey(std::string key, int empty_polls = 0);
  // A clock standing still at this time.
  void SetTime(ClockTime time);
  // A clock asked afresh on every reading, e.g. one that steps on each call.
  void SetTimeSource(std::function<ClockTime()> source);

  void ShowGraphics() override;
  void ShowText() override;
  std::string TakeKey() override;
  ClockTime LocalTime() override;

  bool graphics_shown() const { return graphics_shown_; }
  long polls() const { return polls_; }
  // Polls at which the screen had changed since the poll before: what a window would present.
  long frames_shown() const { return frames_shown_; }

 private:
  struct ScriptedKey {
    std::string text;
    int empty_polls;
  };
  std::deque<ScriptedKey> keys_;
  std::function<ClockTime()> time_source_;
  ClockTime fixed_time_{12, 0, 0};
  bool graphics_shown_ = false;
  long polls_ = 0;
  long frames_shown_ = 0;
};

}  // namespace narrowfont
