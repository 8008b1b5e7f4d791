#pragma once

#include <deque>
#include <optional>

#include "platform/front_end.h"

namespace narrowfont {

// A front end without a display, for tests, benchmarks and pictures made without a desktop:
// keys come from a script, and "showing" the screen only counts the frames a display would get.
// It never waits.
class HeadlessFrontEnd : public FrontEnd {
 public:
  // The press is handed out after `empty_polls` further polls that find nothing.
  void QueueKey(KeyEvent press, int empty_polls = 0);

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, Box changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

  bool graphics_shown() const { return graphics_shown_; }
  long polls() const { return polls_; }
  // Polls at which the screen had changed since the poll before: what a window would present.
  long frames_shown() const { return frames_shown_; }

 private:
  struct ScriptedKey {
    KeyEvent press;
    int empty_polls;
  };
  std::deque<ScriptedKey> keys_;
  bool graphics_shown_ = false;
  long polls_ = 0;
  long frames_shown_ = 0;
};

}  // namespace narrowfont
