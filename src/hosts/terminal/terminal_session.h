#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/signals/end_signals.h"
#include "hosts/terminal/link_pace.h"
#include "platform/front_end.h"

namespace narrowfont {

// The size of the terminal in cells and, where it tells them, in pixels.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int width_pixels = 0;  // 0 when unknown
  int height_pixels = 0;
};

// The program's hold on the terminal: raw keys (no echo, no line editing, no signals from keys,
// since every key is the user's answer), the alternate screen, no cursor, no wrapping while it
// draws, and pastes marked as such. Everything is given back as it was when it ends, whatever
// ends it. While it is held, the ending signals only note that they came (EndSignals), SIGWINCH
// notes that the size changed, and SIGTSTP and SIGCONT note a stop and a continue for the front
// end to act on (Stop, Retake).
//
// Output never blocks: what the terminal does not take at once waits in a queue and goes out
// while the program waits for keys, so that a slow link still hears a key, and a terminal that
// takes nothing at all cannot hold the program. Nor does it run ahead of the terminal: it goes
// out paced to what the terminal has confirmed (LinkPace), so that what is on its way when the
// program ends is at most about a second of the link's worth.
class TerminalSession {
 public:
  // An ending signal's grace before the program ends without the orderly way out: longer than
  // the give-back may wait for the terminal's last answers and for the line to be quiet.
  static constexpr unsigned kEndGraceSeconds = 7;

  TerminalSession() = default;
  ~TerminalSession() { Close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal on standard output; keys from standard input, or from the controlling
  // terminal when standard input is no terminal. False with `why` set when there is none.
  bool Open(std::string& why);
  // Gives the terminal back; nothing happens when it is not held. Output still queued, and
  // whatever the terminal has not shown yet, is dropped first: the give-back must not wait
  // behind a picture nobody will see.
  void Close();
  bool open() const { return open_; }
  // Shows the end at once, before Close: drops what is still queued and gives the main screen,
  // the cursor and wrapping back, where a terminal without an alternate screen sees a cleared
  // screen and the cursor on its bottom line. The keys stay raw (nothing the terminal still
  // sends is echoed) until Close.
  void ShowMainScreen();

  // Queues the bytes and sends what the terminal takes at once; the rest goes out in Wait.
  void Send(std::string_view bytes);
  // The same for a picture, which a whole new picture may replace before it has gone out.
  void SendPicture(std::string_view bytes);
  // Drops what is still queued if it is all picture (a whole new one is to be drawn over it).
  // True when something was dropped: the terminal may then be in the middle of a sequence.
  bool DropUnsentPicture();
  // Some of what was sent has not been taken by the terminal yet.
  bool sending() const { return sent_ < queue_.size(); }
  // The terminal answered a status report (ESC [ 0 n): what went before it has been read.
  void StatusAnswered();
  // A status report asked is still to be answered, and until when at the latest.
  bool StatusAwaited();
  std::optional<WakeTime> StatusAwaitedUntil() const { return pace_.AwaitedUntil(); }
  // Drops what the terminal has not taken yet. True when something was dropped: the terminal
  // may then be in the middle of a sequence.
  bool DropUnsent();

  // Waits for input until `until` (without it, not at all; the wait is to the nanosecond),
  // meanwhile sending queued output as the terminal takes it. Comes back early when input
  // came, when the queue has gone out, or when a signal waits to be acted on (`ending`: the
  // program is on its way out, and the signals already noted no longer matter). What came in.
  std::string Wait(std::optional<WakeTime> until, bool ending = false);

  // Gives the terminal back and stops the program, as SIGTSTP asks; when it is continued, takes
  // the terminal again as it was taken at first. The picture is then to be drawn afresh.
  void Stop();
  // Takes the terminal again after the program was stopped and continued by someone else (a
  // SIGSTOP): whoever ran meanwhile may have changed its settings and screen.
  void Retake();

  // When the terminal last sent something, if it has since it was taken.
  std::optional<WakeTime> last_read_at() const { return last_read_at_; }

  TerminalSize Size() const;
  // The terminal went away: a read or write failed for good, or it hung up.
  bool gone() const { return gone_; }

  // The first end signal that came while the terminal was held, 0 if none.
  static int EndSignal() { return EndSignals::Received(); }
  // Whether the size changed, a stop was asked, the program was continued, since the last call.
  static bool TakeResize();
  static bool TakeStop();
  static bool TakeContinue();

 private:
  // Sends what the terminal takes now; the number of bytes it took.
  std::size_t Flush();
  // Lets the next part of the queue go out, with a question after it, if the pace allows.
  bool Admit();
  // The pace lets something more go out now.
  bool MayWrite();
  // Writes all of `bytes`, waiting a moment at most for a terminal that takes nothing.
  void WriteAll(std::string_view bytes);
  void GiveBack();
  // Closes what the session opened and gives the shared description its flags back.
  void ReleaseDescriptors();
  std::string ReadWaiting();
  void CatchSignals();
  void ReleaseSignals();

  bool open_ = false;
  bool gone_ = false;
  int input_ = -1;
  int output_ = -1;
  bool own_input_ = false;
  bool own_output_ = false;
  int output_flags_ = -1;  // the shared description's flags, when the program set O_NONBLOCK
  struct termios saved_ {};
  struct termios raw_ {};
  std::string queue_;
  std::size_t sent_ = 0;
  std::size_t admitted_ = 0;    // the queue may go out up to here
  std::size_t keep_until_ = 0;  // what is queued up to here is no picture, and must go out
  LinkPace pace_;
  std::uint64_t written_ = 0;            // to the terminal since it was taken
  std::deque<std::uint64_t> questions_;  // where the questions in the queue end, not yet out
  bool main_shown_ = false;
  std::optional<WakeTime> last_read_at_;
  std::optional<EndSignals> end_signals_;
  struct sigaction previous_resize_ {};
  struct sigaction previous_stop_ {};
  struct sigaction previous_continue_ {};
  bool catch_stop_ = false;
};

}  // namespace narrowfont
