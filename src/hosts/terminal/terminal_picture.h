#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// One way of showing the screen in a terminal. After the first picture only the part under the
// box that changed is drawn again and sent: over ssh the clock's second costs a few hundred bytes.
class TerminalPicture {
 public:
  virtual ~TerminalPicture() = default;
  // Appends what makes the terminal show `screen`: all of it when `whole` (the terminal was
  // cleared), else the part that shows the pixels of `changed`, the box of those that changed
  // since the last picture.
  virtual void Draw(const Screen& screen, Box changed, bool whole, std::string& out) = 0;
};

}  // namespace narrowfont
