#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace narrowfont {
namespace {

volatile std::sig_atomic_t resized = 0;

void NoteResize(int) { resized = 1; }

// Alternate screen, cursor hidden, no wrapping at the right margin (a cell in the last column
// must not scroll the picture); back in the reverse order, with the colours reset first.
constexpr std::string_view kTake = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// CAN first: it ends any sequence a signal cut short, so what follows is read as meant.
constexpr std::string_view kGiveBack = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What the terminal is given back when the program ends at once from a signal handler (a second
// signal, or a first that found the program stuck): the settings first, then the screen, never
// waiting for a terminal that does not drain.
struct termios give_back_settings {};
volatile int give_back_input = -1;
volatile int give_back_output = -1;

void GiveBackAtOnce() {
  if (give_back_input >= 0) tcsetattr(give_back_input, TCSANOW, &give_back_settings);
  if (give_back_output < 0) return;
  const int flags = fcntl(give_back_output, F_GETFL);
  if (flags < 0) return;
  fcntl(give_back_output, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] const ssize_t written =
      ::write(give_back_output, kGiveBack.data(), kGiveBack.size());
  // The shell shares this file description: it must get it back as it was.
  fcntl(give_back_output, F_SETFL, flags);
}

}  // namespace

bool TerminalSession::Open(std::string& why) {
  if (open_) return true;
  if (isatty(STDOUT_FILENO) == 0) {
    why = "standard output is not a terminal";
    return false;
  }
  output_ = STDOUT_FILENO;
  if (isatty(STDIN_FILENO) != 0) {
    input_ = STDIN_FILENO;
  } else {
    input_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (input_ < 0) {
      why = "no terminal to read keys from (standard input is not one, nor is there /dev/tty)";
      return false;
    }
    own_input_ = true;
  }
  if (tcgetattr(input_, &saved_) != 0) {
    why = "cannot read the terminal's settings";
    if (own_input_) ::close(input_);
    own_input_ = false;
    return false;
  }
  struct termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  end_signals_.emplace();
  give_back_settings = saved_;
  give_back_input = input_;
  give_back_output = output_;
  EndSignals::SetLastWords(GiveBackAtOnce);
  CatchResize();
  tcsetattr(input_, TCSANOW, &raw);
  open_ = true;
  gone_ = false;
  Write(kTake);
  return true;
}

void TerminalSession::Close() {
  if (!open_) return;
  open_ = false;
  if (!gone_) Write(kGiveBack);
  // Drains what was written and drops what came in unread (late answers, keys after the first),
  // so nothing of it reaches the shell.
  tcsetattr(input_, TCSAFLUSH, &saved_);
  if (own_input_) ::close(input_);
  own_input_ = false;
  input_ = -1;
  ReleaseResize();
  EndSignals::SetLastWords(nullptr);
  give_back_input = -1;
  give_back_output = -1;
  end_signals_.reset();
}

void TerminalSession::Write(std::string_view bytes) {
  while (!bytes.empty() && !gone_) {
    const ssize_t written = ::write(output_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      // The end comes first; the picture no longer matters.
      if (EndSignals::Received() != 0) return;
    } else if (written < 0 && errno == EAGAIN) {
      struct pollfd ready {
        output_, POLLOUT, 0
      };
      poll(&ready, 1, 100);
    } else {
      gone_ = true;
    }
  }
}

std::string TerminalSession::Read(int timeout_ms) {
  std::string bytes;
  if (gone_ || input_ < 0) return bytes;
  struct pollfd ready {
    input_, POLLIN, 0
  };
  const int count = poll(&ready, 1, timeout_ms);
  if (count <= 0) return bytes;
  if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (ready.revents & POLLIN) == 0) {
    gone_ = true;
    return bytes;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(input_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) break;
      continue;
    }
    if (got < 0 && errno == EINTR) break;
    if (got < 0 && errno == EAGAIN) break;
    // A terminal that was readable and gives nothing, or an error: it is gone (a closed pty).
    if (bytes.empty()) gone_ = true;
    break;
  }
  return bytes;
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

void TerminalSession::CatchResize() {
  resized = 0;
  struct sigaction resize {};
  resize.sa_handler = NoteResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, &previous_resize_);
}

void TerminalSession::ReleaseResize() { sigaction(SIGWINCH, &previous_resize_, nullptr); }

}  // namespace narrowfont
