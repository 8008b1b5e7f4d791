#pragma once

#include <string>
#include <vector>

#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_session.h"

namespace narrowfont {

// What a terminal said about itself when asked.
struct TerminalAbilities {
  bool answered = false;     // it answered the device attributes, the last question
  bool sixel = false;        // attribute 4 among them
  int colour_registers = 0;  // 0 when it did not say
  int sixel_max_width = 0;   // 0 when it did not say
  int sixel_max_height = 0;
  bool kitty_graphics = false;
  int window_width_pixels = 0;  // the text area, from a window report; 0 when unknown
  int window_height_pixels = 0;
  int cell_width_pixels = 0;
  int cell_height_pixels = 0;
};

// The questions, the device attributes last: every terminal answers those, and answers in order,
// so their answer means that every question before it has been answered, or never will be.
extern const char* const kAbilityQuestions;

// Takes in one answer.
void NoteReply(const TerminalReply& reply, TerminalAbilities& abilities);

// Asks and waits for the answers, at most `timeout_ms`. What else comes meanwhile (keys) is left in
// `input` for later.
TerminalAbilities AskTerminal(TerminalSession& session, TerminalInput& input, int timeout_ms,
                              std::vector<KeyEvent>& keys);

}  // namespace narrowfont
