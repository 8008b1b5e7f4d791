#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/front_end.h"

namespace narrowfont {

// The EGA screen on a web page's 640x350 canvas. The page's script (page/page.js) holds the
// canvas, queues the keydowns and pauses the program; this side converts frames and keys. A page
// gets keys and paints frames only while the program gives control back to the browser, so
// TakeKey pauses for about one display frame when no key is waiting, or until a key comes.
class WebFrontEnd : public FrontEnd {
 public:
  WebFrontEnd();

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, bool changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

  // After the program: the text display with what the program wrote to its error stream and a
  // line with its exit status, as a PC's text screen showed them after a program ended.
  void ShowEnd(int status);

 private:
  void Present(const Screen& screen);

  std::vector<std::uint32_t> pixels_;  // the converted frame the canvas takes, RGBA
  bool graphics_ = false;
};

}  // namespace narrowfont
