#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// One way of showing the screen in a terminal. It remembers what it sent, so that after the
// first picture only what changed goes out: over ssh the clock's second costs a few hundred bytes.
class TerminalPicture {
 public:
  virtual ~TerminalPicture() = default;
  // Appends what makes the terminal show `screen`: all of it when `whole` (the terminal was
  // cleared), else what differs from the last picture.
  virtual void Draw(const Screen& screen, bool whole, std::string& out) = 0;
};

}  // namespace narrowfont
