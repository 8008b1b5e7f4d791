#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <chrono>
#include <span>

namespace narrowfont {

// While one lives, the signals that end a program from outside (kSignals) at first only note
// that they came. A front end that holds a display (a window, a terminal in raw mode) sees the
// note on its next poll and ends the program itself, so the display is given back properly instead
// of dying in the middle of a frame. A display that does not answer (a stopped X server, a stalled
// link) can hold the program inside a display call for ever, where no poll comes; so the first
// signal also starts a short grace period, after which the program ends at once, and a second
// signal ends it at once without waiting. Either way it ends with 128 + the signal's number, as a
// shell reports a program killed by it. A signal the program was started with ignored stays
// ignored, as Unix programs do (nohup, a background job of a script). The previous handlers come
// back when it goes, and a grace period still running is called off.
class EndSignals {
 public:
  // How long the orderly way out may take before the program ends without it.
  static constexpr unsigned kGraceSeconds = 1;

  // `grace_seconds`: longer for a way out that has to wait for something (the terminal's last
  // answers).
  explicit EndSignals(unsigned grace_seconds = kGraceSeconds);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The first of these signals that came, 0 if none.
  static int Received();

  // Waits until one of `descriptors` is ready, `deadline` passes or one of these signals comes,
  // whichever is first, to well under a millisecond. A signal that came just before the wait
  // began ends it as well: it is let in only while the wait runs. As poll(2): the number of
  // ready descriptors, 0 when the deadline passed, -1 with errno EINTR after a signal.
  static int PollUntil(std::span<pollfd> descriptors,
                       std::chrono::steady_clock::time_point deadline);

  // Runs just before the program ends at once, inside a signal handler: so only
  // async-signal-safe calls (a terminal front end's tcsetattr and write, to leave the terminal as
  // it was). nullptr for none, the default.
  static void SetLastWords(void (*last_words)());
  // Runs them now, for a program about to end at once some other way; async-signal-safe.
  static void SayLastWords();

  // The signals that end a program from outside: those a user or a session sends, the timers'
  // (`timeout -s ALRM` and supervisors count on SIGALRM's ending) and the CPU time limit's. Not
  // those of its own faults (SIGSEGV, SIGABRT...), nor SIGKILL, which cannot be caught, nor
  // SIGPIPE and SIGXFSZ, which IgnoreWriteSignals turns into failed writes.
  static constexpr std::array<int, 10> kSignals{SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM,
                                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

 private:
  std::array<struct sigaction, kSignals.size()> previous_{};
  struct sigaction previous_grace_ {};
  timer_t grace_timer_{};
  bool has_grace_timer_ = false;
};

// A reader gone from a pipe (SIGPIPE) and a file-size limit reached (SIGXFSZ) end a program by
// default, with no word and a file cut short. Ignored, they make the write fail with EPIPE or
// EFBIG, which the program reports and survives like a full disk. For the whole run, once.
void IgnoreWriteSignals();

}  // namespace narrowfont
