#pragma once

#include <string>
#include <vector>

#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_session.h"

namespace narrowfont {

// What a terminal said about itself when asked.
struct TerminalAbilities {
  bool answered = false;     // it answered the device attributes, the last question
  bool sixel = false;        // attribute 4 among them
  int colour_registers = 0;  // 0 when it did not say
  int sixel_max_width = 0;   // 0 when it did not say
  int sixel_max_height = 0;
  bool kitty_graphics = false;
  // Paints a sixel image's last band to its end, past the image's height; none says so when
  // asked, but Konsole does and names itself in its children's environment.
  bool sixel_whole_bands = false;
  int window_width_pixels = 0;  // the text area, from a window report; 0 when unknown
  int window_height_pixels = 0;
  int cell_width_pixels = 0;
  int cell_height_pixels = 0;
};

// Whether a multiplexer (tmux, GNU screen) stands between the program and the terminal. They take
// an APC string, the kitty graphics query's form, for a window title and keep it after the program
// has gone, so it is not sent through them (nor do they pass kitty graphics on).
bool BehindMultiplexer();

// The questions, the device attributes last: every terminal answers those, and answers in order,
// so their answer means that every question before it has been answered, or never will be.
std::string AbilityQuestions(bool behind_multiplexer);
// Those whose answers change with the window's size, asked again when it changes.
extern const char* const kSizeQuestions;

// Takes in one answer.
void NoteReply(const TerminalReply& reply, TerminalAbilities& abilities);

// Asks and waits for the answers, at most `timeout_ms`. What else comes meanwhile (keys) is left in
// `input` for later.
TerminalAbilities AskTerminal(TerminalSession& session, TerminalInput& input, int timeout_ms,
                              std::vector<KeyEvent>& keys);

}  // namespace narrowfont
