/*
 * Plays the terminal for a program under test: the test process holds the master end of a pty, and
 * Start forks a child that runs the program on the slave end. What the test reads from the master
 * goes through Take, which adds it to output_ and answers the questions found there by typing
 * replies back, so questions are answered only as far as the test reads. The test process keeps
 * its own slave end open too, so it can still look at the terminal's settings and unread input
 * after the program has ended.
 */
#include "terminal/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "e2e/program_in_x_server.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {

using Clock = std::chrono::steady_clock;

// The sizes are 16-bit in winsize, so 65535 is the largest that arrives unchanged. If no pty can
// be had, both ends stay -1, which ok() reports and the destructor skips.
PtyTerminal::PtyTerminal(int columns, int rows, int width_pixels, int height_pixels) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(width_pixels);
  size.ws_ypixel = static_cast<unsigned short>(height_pixels);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    master_ = slave_ = -1;
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Taken before any program runs here: SettingsFault compares with this.
  tcgetattr(slave_, &before_);
}

PtyTerminal::~PtyTerminal() {
  // The check matters: kill(-1, ...) would signal every process the test may signal. Waiting after
  // the kill leaves no zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyTerminal::Start(
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment) {
  pid_ = fork();
  if (pid_ != 0) return;
  // Only a session leader without a controlling terminal can take one, so setsid comes before
  // TIOCSCTTY. Without both, a typed Ctrl+C could not reach the program as SIGINT.
  setsid();
  ioctl(slave_, TIOCSCTTY, 0);
  dup2(slave_, 0);
  dup2(slave_, 1);
  dup2(slave_, 2);
  close(master_);
  close(slave_);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("TMUX");
  // LC_ALL and LC_CTYPE outrank LANG, so an inherited one would defeat the UTF-8 locale set below.
  // The caller's changes come last and win.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C.UTF-8", 1);
  setenv("TERM", "xterm-256color", 1);
  setenv("COLORTERM", "truecolor", 1);
  for (const auto& [name, value] : environment) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<char*> argv = {const_cast<char*>(kProgram)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(kProgram, argv.data());
  // _exit, not exit: the forked copy must not run the test process's exit handlers or flush its
  // buffers again.
  _exit(127);
}

bool PtyTerminal::ReadUntil(std::string_view wanted, std::chrono::milliseconds limit,
                            std::size_t read_most) {
  const auto deadline = Clock::now() + limit;
  if (read_most != kReadAll) {
    // Searches all output so far, so a match split across reads is found, and one read earlier
    // counts at once. 10 bytes a turn makes at most about 1000 bytes a second.
    while (output_.find(wanted) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      ReadSome(read_most);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  while (output_.find(wanted) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    struct pollfd ready {
      master_, POLLIN, 0
    };
    // A timeout or an interrupted poll goes round again, and the deadline check above ends the
    // loop.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    Take(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void PtyTerminal::ReadSome(std::size_t most) {
  char buffer[65536];
  while (most > 0) {
    struct pollfd ready {
      master_, POLLIN, 0
    };
    // The zero timeout keeps the read below from blocking when nothing waits.
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
    const ssize_t got = read(master_, buffer, std::min(most, sizeof buffer));
    if (got <= 0) return;
    Take(buffer, static_cast<std::size_t>(got));
    most -= static_cast<std::size_t>(got);
  }
}

void PtyTerminal::AnswerQuestions(std::string attributes, bool status_reports) {
  attributes_answer_ = std::move(attributes);
  answer_status_ = status_reports;
  AnswerWhatWasRead();
}

void PtyTerminal::Take(const char* bytes, std::size_t count) {
  output_.append(bytes, count);
  AnswerWhatWasRead();
}

// Stepping back at most 3 bytes at the end suffices, as the longest question has 4. The max there
// prevents a second answer: with ESC [ c as the last 3 of 10 bytes, the search goes on from 10,
// not 7.
void PtyTerminal::AnswerWhatWasRead() {
  // Leaves answered_up_to_ where it is, so questions read before answers are turned on are still
  // found later.
  if (attributes_answer_.empty() && !answer_status_) return;
  // Questions in the order they were read, each answered once, also when a read cut one.
  static constexpr std::string_view kAttributes = "\x1b[c";
  static constexpr std::string_view kStatus = "\x1b[5n";
  for (;;) {
    const std::size_t attributes = output_.find(kAttributes, answered_up_to_);
    const std::size_t status = output_.find(kStatus, answered_up_to_);
    // npos is the largest value, so min gives the earlier question, and npos only if there is
    // neither.
    const std::size_t next = std::min(attributes, status);
    if (next == std::string::npos) break;
    if (next == attributes) {
      // A question whose kind is not answered is passed over for good.
      if (!attributes_answer_.empty()) Type(attributes_answer_);
      answered_up_to_ = next + kAttributes.size();
    } else {
      if (answer_status_) Type("\x1b[0n");
      answered_up_to_ = next + kStatus.size();
    }
  }
  // A question cut by the read is looked for again with the next one.
  answered_up_to_ = std::max(answered_up_to_, output_.size() > 3 ? output_.size() - 3 : 0);
}

std::string PtyTerminal::LeftForTheShell() {
  // Read as the shell would, without waiting and without changing what the test compares: the
  // settings come back as they were.
  struct termios shell {};
  if (tcgetattr(slave_, &shell) != 0) return "cannot read the terminal's settings";
  struct termios reading = shell;
  // In canonical mode read would hold back a line without its end, such as a lone "q". VMIN and
  // VTIME of 0 make read return 0 once the input is empty.
  reading.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  reading.c_cc[VMIN] = 0;
  reading.c_cc[VTIME] = 0;
  // TCSANOW keeps the waiting input; TCSAFLUSH would discard what is to be read.
  tcsetattr(slave_, TCSANOW, &reading);
  std::string left;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(slave_, buffer, sizeof buffer);
    if (got <= 0) break;
    left.append(buffer, static_cast<std::size_t>(got));
  }
  tcsetattr(slave_, TCSANOW, &shell);
  return left;
}

bool PtyTerminal::Type(std::string_view bytes) {
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool PtyTerminal::AwaitStuckWriting(std::chrono::milliseconds limit) {
  const std::string task = "/proc/" + std::to_string(pid_);
  return Eventually(
      [&] {
        // What it wrote waits unread, half of what a pty holds (4 KiB) or more...
        int unread = 0;
        if (ioctl(master_, FIONREAD, &unread) != 0 || unread < 2048) return false;
        // ...and it sleeps ('S' after the name in stat) in a write, or in a wait for room to
        // write (write, writev, poll, ppoll on x86-64; write, writev, ppoll on arm64).
        const std::string stat = FileBytes(task + "/stat");
        // The name may itself contain ')', so the last one ends it.
        const std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos || stat.compare(name_end, 4, ") S ") != 0) return false;
        unsigned long number = 0;
        // The file starts with a number only while the process is blocked; otherwise this look
        // fails.
        if (std::sscanf(FileBytes(task + "/syscall").c_str(), "%lu", &number) != 1) return false;
#if defined(__aarch64__)
        return number == 64 || number == 66 || number == 73;
#else
        return number == 1 || number == 20 || number == 7 || number == 271;
#endif
      },
      limit);
}

std::string PtyTerminal::AwaitEnd(std::chrono::milliseconds limit, std::size_t read_most) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      // Once reaped, the number may go to another process, which the destructor must not kill.
      pid_ = -1;
      // The pty still holds what the program wrote just before it ended.
      ReadSome(kReadAll);
      return DescribeWaitStatus(status);
    }
    if (Clock::now() >= deadline) return "";
    ReadSome(read_most);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string PtyTerminal::SettingsFault() const {
  struct termios after {};
  if (tcgetattr(slave_, &after) != 0) return "cannot read the terminal's settings";
  // Compares whole structures, byte by byte; both start zeroed, so bytes tcgetattr leaves alone
  // match.
  if (std::memcmp(&before_, &after, sizeof after) != 0) return "the terminal's settings changed";
  return "";
}

}  // namespace narrowfont::testing
