#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keyboard.h"

namespace narrowfont {

// An answer of the terminal to one of the program's questions, told apart from keys so that a
// late answer never ends the demonstration as if it were a key press.
struct TerminalReply {
  enum class Kind {
    kDeviceAttributes,   // CSI ? Ps ; ... c
    kGraphicsAttribute,  // CSI ? Pi ; Ps ; Pv ... S (XTSMGRAPHICS)
    kWindowReport,       // CSI Ps ; ... t (XTWINOPS reports)
    kKittyGraphics,      // APC G ... ST
    kStatusReport,       // CSI Ps n, the answer to a device status report
    kOther,              // any other string or report a terminal sends unasked, e.g. OSC
  };
  Kind kind = Kind::kOther;
  std::vector<int> numbers;  // the numeric parameters, in order
  std::string text;          // the payload of a string reply (APC, DCS, OSC)
};

// What one sequence of input bytes stands for.
struct TerminalToken {
  std::optional<KeyEvent> key;
  std::optional<TerminalReply> reply;
};

// Turns the bytes a terminal sends into key presses and replies: UTF-8 characters, control
// codes, and the escape sequences of cursor, editing, keypad and function keys as xterm, the
// Linux console and their followers send them. A sequence it does not know still counts as a
// key (PcKey::kOther): every key a terminal can send ends the demonstration. A bracketed paste
// is one press (PcKey::kOther), its text none: nothing of it is typing. Nothing that opens like
// an answer is ever a key, whole or cut short.
class TerminalInput {
 public:
  // What an unfinished sequence waiting in the input may still become.
  enum class Unfinished {
    kNothing,     // nothing waits, or what waits is whole
    kEscape,      // a lone Esc: the Esc key, or the first byte of anything
    kAnswerLike,  // a control sequence or string begun (an answer, a paste's marker, a key)
    kKeyLike,     // the start of what only a key sends (SS3, the Linux console's F keys, UTF-8)
  };

  void Feed(std::string_view bytes) { pending_.append(bytes); }

  // The next token. `more_may_follow` says the bytes of the current burst may not all have come:
  // an unfinished sequence (a lone Esc among them) then waits for more instead of being taken as
  // it stands.
  std::optional<TerminalToken> Next(bool more_may_follow);

  bool empty() const { return pending_.empty(); }
  // Outside a paste: what the bytes left over by Next(true) may still become.
  Unfinished unfinished() const;
  // Drops what waits (an unfinished sequence that will never be whole).
  void Drop() { pending_.clear(); }
  // Inside a bracketed paste whose end has not come yet.
  bool in_paste() const { return in_paste_; }

 private:
  std::optional<TerminalToken> SkipPaste(bool more_may_follow);

  std::string pending_;
  bool in_paste_ = false;
};

}  // namespace narrowfont
