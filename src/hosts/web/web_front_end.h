#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/front_end.h"

namespace narrowfont {

// The EGA screen on a web page's 640x350 canvas. The page's script (page/page.js) holds the
// canvas, queues the keydowns and pauses the program; this side converts frames and keys. A page
// gets keys and paints frames only while the program gives control back to the browser, so
// TakeKey waits when no key is waiting, until the moment it is given or until a key comes.
class WebFrontEnd : public FrontEnd {
 public:
  WebFrontEnd();

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, Box changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

  // What the program wrote to its error stream, as the page collected it (the first lines).
  std::u32string ErrorOutput();
  // After the program: `screen`, the text display it ended with, and the page told its status.
  void ShowEnd(const Screen& screen, int status);

 private:
  void Present(const Screen& screen, Box changed);

  std::vector<std::uint32_t> pixels_;  // the converted frame the canvas takes, RGBA
  bool canvas_known_ = false;          // false after the page painted the canvas itself
  bool graphics_ = false;
};

}  // namespace narrowfont
