#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "platform/front_end.h"
#include "platform/terminal/terminal_abilities.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_picture.h"
#include "platform/terminal/terminal_session.h"

namespace narrowfont {

// How long the terminal has to answer the questions about its graphics before the program takes
// it for one that shows only characters. Over a slow ssh link the answers may come later; they
// are then told from keys and passed over.
inline constexpr int kTerminalAnswerTimeoutMs = 400;

// The EGA screen in the terminal the program runs in: as sixel or kitty graphics where the
// terminal has them, else in block characters, exact at 640x175 cells and fitted to 4:3 below
// that. Keys come as the terminal sends them; after the first picture only changes are sent.
class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd() = default;
  ~TerminalFrontEnd() override = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  bool ShowFrame(const Screen& screen, bool changed) override;
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override;

 private:
  void ChoosePicture();
  void ReadKeys(int timeout_ms);
  [[noreturn]] void EndBy(int signal_number);

  TerminalSession session_;
  TerminalInput input_;
  TerminalAbilities abilities_;
  std::unique_ptr<TerminalPicture> picture_;
  std::deque<KeyEvent> keys_;
  bool whole_ = false;
};

// The way a terminal of this size and these abilities shows the screen.
std::unique_ptr<TerminalPicture> ChooseTerminalPicture(const TerminalAbilities& abilities,
                                                       const TerminalSize& size, bool true_colour);

}  // namespace narrowfont
