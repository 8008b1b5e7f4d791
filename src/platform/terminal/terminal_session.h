#pragma once

#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/end_signals.h"

namespace narrowfont {

// The size of the terminal in cells and, where it tells them, in pixels.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int width_pixels = 0;  // 0 when unknown
  int height_pixels = 0;
};

// The program's hold on the terminal: raw keys (no echo, no line editing, no signals from keys,
// since every key is the user's answer), the alternate screen, no cursor and no wrapping while it
// draws. Everything is given back as it was when it ends, whatever ends it. While it is held,
// SIGINT, SIGTERM and SIGHUP only note that they came (EndSignals), and SIGWINCH notes that the
// size changed.
class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { Close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal on standard output; keys from standard input, or from the controlling
  // terminal when standard input is no terminal. False with `why` set when there is none.
  bool Open(std::string& why);
  // Gives the terminal back; nothing happens when it is not held.
  void Close();
  bool open() const { return open_; }

  // Sends it all (on a terminal that went away, nothing, and gone() says so).
  void Write(std::string_view bytes);
  // What the terminal has sent, waiting up to `timeout_ms` for the first byte (0: not at all).
  std::string Read(int timeout_ms);

  TerminalSize Size() const;
  // The terminal went away: a read or write failed for good, or it hung up.
  bool gone() const { return gone_; }

  // The first end signal that came while the terminal was held, 0 if none.
  static int EndSignal() { return EndSignals::Received(); }
  // Whether the size changed since the last call.
  static bool TakeResize();

 private:
  void CatchResize();
  void ReleaseResize();

  bool open_ = false;
  bool gone_ = false;
  int input_ = -1;
  int output_ = -1;
  bool own_input_ = false;
  struct termios saved_ {};
  std::optional<EndSignals> end_signals_;
  struct sigaction previous_resize_ {};
};

}  // namespace narrowfont
