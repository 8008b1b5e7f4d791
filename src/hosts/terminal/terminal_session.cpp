#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <span>

#include "hosts/signals/wait_until.h"

namespace narrowfont {
namespace {

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t continued = 0;

void NoteResize(int) { resized = 1; }
void NoteStop(int) { stop_asked = 1; }
void NoteContinue(int) { continued = 1; }

bool SignalWaiting() {
  return EndSignals::Received() != 0 || resized != 0 || stop_asked != 0 || continued != 0;
}

// Alternate screen, cursor hidden, no wrapping at the right margin (a cell in the last column
// must not scroll the picture), pastes bracketed (so that a paste is told from typing and none
// of it is left for the shell); back in the reverse order, with the colours reset first.
constexpr std::string_view kTake = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h\x1b[0m\x1b[H\x1b[2J";
// CAN first: it ends any sequence cut short (by a signal, or by the rest of a picture dropped),
// so what follows is read as meant. A terminal that keeps no alternate screen (GNU screen's
// default, altscreen off) would leave the picture standing and the shell's next line in its
// middle: the screen is cleared and the cursor put on its bottom line first, as a full-screen
// program does there; where the alternate screen is kept this happens on it and is not seen.
constexpr std::string_view kShowMain = "\x18\x1b[0m\x1b[2J\x1b[999;1H\x1b[?7h\x1b[?25h\x1b[?1049l";
// Pastes stay bracketed until the last, so that one pasted while the program waits for the line
// to be quiet is still told whole.
constexpr std::string_view kEndPastes = "\x1b[?2004l";

// The give-back waits this long at most for a terminal to take it; the queue was emptied first,
// so only a terminal that takes nothing at all waits this long.
constexpr int kGiveBackWaitMs = 200;

// What the terminal is given back when the program ends at once from a signal handler (a second
// signal, or a first that found the program stuck): the settings first, then the screen, never
// waiting for a terminal that does not drain.
struct termios give_back_settings {};
volatile int give_back_input = -1;
volatile int give_back_output = -1;

// Only async-signal-safe calls: it runs inside a signal handler.
void GiveBackAtOnce() {
  if (give_back_input >= 0) {
    tcsetattr(give_back_input, TCSANOW, &give_back_settings);
    tcflush(give_back_input, TCIFLUSH);
  }
  if (give_back_output < 0) return;
  // What is stuck in the queue would stand before the give-back, and it would not get through.
  tcflush(give_back_output, TCOFLUSH);
  [[maybe_unused]] const ssize_t shown =
      ::write(give_back_output, kShowMain.data(), kShowMain.size());
  [[maybe_unused]] const ssize_t ended =
      ::write(give_back_output, kEndPastes.data(), kEndPastes.size());
}

// A description of the terminal of its own, so that O_NONBLOCK on it leaves the shell's alone;
// -1 when the terminal has no name to open it by.
int OpenOwnDescription(int descriptor) {
  char name[256];
  if (ttyname_r(descriptor, name, sizeof name) != 0) return -1;
  return ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool Writable(int descriptor) {
  struct pollfd ready {
    descriptor, POLLOUT, 0
  };
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLOUT) != 0;
}

void SetHandler(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, previous);
}

}  // namespace

bool TerminalSession::Open(std::string& why) {
  if (open_) return true;
  if (isatty(STDOUT_FILENO) == 0) {
    why = "standard output is not a terminal (over ssh, ssh -t gives the program one)";
    return false;
  }
  output_ = OpenOwnDescription(STDOUT_FILENO);
  own_output_ = output_ >= 0;
  if (!own_output_) {
    // The shared description then; its flags come back as they were in Close.
    output_ = STDOUT_FILENO;
    output_flags_ = fcntl(output_, F_GETFL);
    if (output_flags_ >= 0) fcntl(output_, F_SETFL, output_flags_ | O_NONBLOCK);
  }
  if (isatty(STDIN_FILENO) != 0) {
    input_ = STDIN_FILENO;
  } else {
    input_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    own_input_ = input_ >= 0;
  }
  const bool readable = input_ >= 0 && tcgetattr(input_, &saved_) == 0;
  if (!readable) {
    why = input_ < 0 ? "no terminal to read keys from (standard input is not one, nor is there "
                       "/dev/tty)"
                     : "cannot read the terminal's settings";
    ReleaseDescriptors();
    return false;
  }
  raw_ = saved_;
  raw_.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
  end_signals_.emplace(kEndGraceSeconds);
  give_back_settings = saved_;
  give_back_input = input_;
  give_back_output = output_;
  EndSignals::SetLastWords(GiveBackAtOnce);
  CatchSignals();
  open_ = true;
  gone_ = false;
  Retake();
  return true;
}

void TerminalSession::Retake() {
  main_shown_ = false;
  tcsetattr(input_, TCSANOW, &raw_);
  Send(kTake);
}

void TerminalSession::Close() {
  if (!open_) return;
  open_ = false;
  GiveBack();
  ReleaseDescriptors();
  ReleaseSignals();
  EndSignals::SetLastWords(nullptr);
  give_back_input = -1;
  give_back_output = -1;
  end_signals_.reset();
}

void TerminalSession::ReleaseDescriptors() {
  if (own_input_) ::close(input_);
  own_input_ = false;
  input_ = -1;
  if (own_output_) ::close(output_);
  if (output_flags_ >= 0) fcntl(output_, F_SETFL, output_flags_);
  own_output_ = false;
  output_flags_ = -1;
  output_ = -1;
}

void TerminalSession::ShowMainScreen() {
  if (!open_ || main_shown_) return;
  main_shown_ = true;
  // A picture still going out is dropped, and CAN ends whatever sequence that cut. What the
  // terminal has been given stays: paced, it is little, and the questions in it are awaited (a
  // flush would take them away unanswered). Only a terminal that takes nothing more has its
  // output flushed, so that the give-back gets through; what it was asked is then not awaited.
  DropUnsent();
  if (gone_) return;
  if (!Writable(output_)) {
    tcflush(output_, TCOFLUSH);
    pace_.Forget();
  }
  WriteAll(kShowMain);
}

void TerminalSession::GiveBack() {
  ShowMainScreen();
  main_shown_ = false;
  if (!gone_) WriteAll(kEndPastes);
  // What came in unread (late answers, keys after the first) goes, so none of it reaches the
  // shell; dropped before the settings come back too, so that none of it is echoed.
  tcflush(input_, TCIFLUSH);
  tcsetattr(input_, TCSANOW, &saved_);
  tcflush(input_, TCIFLUSH);
}

void TerminalSession::WriteAll(std::string_view bytes) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveBackWaitMs);
  while (!bytes.empty()) {
    const ssize_t written = ::write(output_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    struct pollfd ready {
      output_, POLLOUT, 0
    };
    poll(&ready, 1, static_cast<int>(left));
  }
}

void TerminalSession::Send(std::string_view bytes) {
  if (gone_) return;
  queue_.append(bytes);
  keep_until_ = queue_.size();
  Flush();
}

void TerminalSession::SendPicture(std::string_view bytes) {
  if (gone_) return;
  queue_.append(bytes);
  Flush();
}

bool TerminalSession::DropUnsentPicture() {
  if (!sending() || sent_ < keep_until_) return false;
  return DropUnsent();
}

bool TerminalSession::DropUnsent() {
  const bool dropped = sending();
  queue_.clear();
  sent_ = 0;
  admitted_ = 0;
  keep_until_ = 0;
  questions_.clear();
  return dropped;
}

void TerminalSession::StatusAnswered() { pace_.Answered(WakeTime::clock::now()); }

bool TerminalSession::StatusAwaited() { return pace_.Awaited(WakeTime::clock::now()); }

bool TerminalSession::MayWrite() {
  if (sent_ < admitted_ || !pace_.paced()) return true;
  // Gives up on a terminal that does not answer.
  const bool awaited = pace_.Awaited(WakeTime::clock::now());
  return !pace_.paced() || written_ - pace_.confirmed() < pace_.Window() || !awaited;
}

bool TerminalSession::Admit() {
  if (!MayWrite()) return false;
  if (!pace_.paced()) {
    admitted_ = queue_.size();
    return true;
  }
  const std::uint64_t outstanding = written_ - pace_.confirmed();
  const std::size_t window = pace_.Window();
  // Held up with nothing asked (the window shrank): a question alone, to hear where it stands.
  const std::size_t cut =
      outstanding >= window ? sent_ : SafeCut(queue_, sent_, sent_ + pace_.PartBytes());
  // A question where what is outstanding is worth it, so that the window never fills without
  // one on its way; before the link is measured, after every part.
  if (outstanding + (cut - sent_) >= window / 4 || !pace_.measured()) {
    queue_.insert(cut, kStatusQuestion);
    if (cut < keep_until_) keep_until_ += kStatusQuestion.size();
    admitted_ = cut + kStatusQuestion.size();
    questions_.push_back(written_ + (admitted_ - sent_));
  } else {
    admitted_ = cut;
  }
  return true;
}

std::size_t TerminalSession::Flush() {
  std::size_t written_now = 0;
  while (sending() && !gone_) {
    if (sent_ >= admitted_ && !Admit()) return written_now;
    const std::size_t end = std::min(admitted_, queue_.size());
    const ssize_t written = ::write(output_, queue_.data() + sent_, end - sent_);
    if (written > 0) {
      sent_ += static_cast<std::size_t>(written);
      written_now += static_cast<std::size_t>(written);
      written_ += static_cast<std::uint64_t>(written);
      const auto now = WakeTime::clock::now();
      pace_.Wrote(written_, now);
      while (!questions_.empty() && questions_.front() <= written_) {
        pace_.Asked(questions_.front(), now);
        questions_.pop_front();
      }
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      return written_now;
    } else {
      gone_ = true;
    }
  }
  queue_.clear();
  sent_ = 0;
  admitted_ = 0;
  keep_until_ = 0;
  return written_now;
}

std::string TerminalSession::Wait(std::optional<WakeTime> until, bool ending) {
  std::string bytes;
  if (gone_ || input_ < 0) return bytes;
  Flush();
  const bool was_sending = sending();
  for (;;) {
    // Every signal held off from the check until the wait: one that comes in between still ends
    // the wait at once instead of after it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // Held up by the pace, the queue waits for an answer, not for room in the terminal, and no
    // longer than the answer is awaited.
    const bool writing = sending() && MayWrite();
    std::optional<WakeTime> wake = until;
    if (sending() && !writing && wake) {
      if (const auto bound = pace_.AwaitedUntil(); bound && *bound < *wake) wake = bound;
    }
    const WakeTime deadline = wake && (ending || !SignalWaiting()) ? *wake : WakeTime::min();
    struct pollfd ready[2] = {{input_, POLLIN, 0}, {output_, POLLOUT, 0}};
    const int count = WaitUntil(std::span(ready, writing ? 2 : 1), deadline, &previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (count <= 0) return bytes;
    if ((ready[0].revents & POLLIN) != 0) return ReadWaiting();
    if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone_ = true;
      return bytes;
    }
    if ((ready[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone_ = true;
      return bytes;
    }
    // A terminal that says it has room and takes nothing would have this wait spin.
    if (Flush() == 0) return bytes;
    // The picture is out: the next one may be offered now rather than at the deadline.
    if (was_sending && !sending()) return bytes;
  }
}

std::string TerminalSession::ReadWaiting() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(input_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) break;
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
    // A terminal that was readable and gives nothing, or an error: it is gone (a closed pty).
    if (bytes.empty()) gone_ = true;
    break;
  }
  if (!bytes.empty()) last_read_at_ = WakeTime::clock::now();
  return bytes;
}

void TerminalSession::Stop() {
  GiveBack();
  // Stopped the ordinary way, by the signal's own action, so that the shell sees a stopped job.
  struct sigaction mine {};
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGTSTP, &plain, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued. The settings the shell had meanwhile are what the user has now: they are given
  // back at the end.
  sigaction(SIGTSTP, &mine, nullptr);
  stop_asked = 0;
  continued = 0;
  if (tcgetattr(input_, &saved_) == 0) give_back_settings = saved_;
  Retake();
}

TerminalSize TerminalSession::Size() const {
  struct winsize size {};
  if (ioctl(output_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

bool TerminalSession::TakeResize() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

bool TerminalSession::TakeStop() {
  const bool was = stop_asked != 0;
  stop_asked = 0;
  return was;
}

bool TerminalSession::TakeContinue() {
  const bool was = continued != 0;
  continued = 0;
  return was;
}

void TerminalSession::CatchSignals() {
  resized = 0;
  stop_asked = 0;
  continued = 0;
  SetHandler(SIGWINCH, NoteResize, &previous_resize_);
  // A program started with stops ignored (by a shell without job control) is not to be stopped.
  sigaction(SIGTSTP, nullptr, &previous_stop_);
  catch_stop_ = previous_stop_.sa_handler != SIG_IGN;
  if (catch_stop_) SetHandler(SIGTSTP, NoteStop, nullptr);
  SetHandler(SIGCONT, NoteContinue, &previous_continue_);
}

void TerminalSession::ReleaseSignals() {
  sigaction(SIGWINCH, &previous_resize_, nullptr);
  if (catch_stop_) sigaction(SIGTSTP, &previous_stop_, nullptr);
  sigaction(SIGCONT, &previous_continue_, nullptr);
  catch_stop_ = false;
}

}  // namespace narrowfont
