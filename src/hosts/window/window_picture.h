#pragma once

#include <string>
#include <utility>

#include "platform/front_end.h"

namespace narrowfont {

// One way of putting the frame into one window: made when the window opens, gone with it, so a
// window opened again starts from nothing it has to forget.
class WindowPicture {
 public:
  virtual ~WindowPicture() = default;
  // Converts, scales and sends the frame pixels of `changed`; with `whole` (the window was
  // uncovered or resized) the whole window. False when the frame did not get into the window:
  // said once through the window's notice, and the caller offers the change again.
  virtual bool Paint(const Screen& screen, Box changed, bool whole) = 0;
  // The graphics device was reset: whatever it held is gone and is made anew.
  virtual void DeviceReset() {}
};

// A fault that lasts is told when it starts, not on every frame; once it has passed, a new one
// is told again.
class FaultOnce {
 public:
  explicit FaultOnce(Notice notice) : notice_(std::move(notice)) {}
  void Tell(const std::string& line) {
    if (!told_) notice_(line);
    told_ = true;
  }
  void Passed() { told_ = false; }

 private:
  Notice notice_;
  bool told_ = false;
};

}  // namespace narrowfont
