#include "hosts/signals/end_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "hosts/signals/wait_until.h"

namespace narrowfont {
namespace {

constexpr int kSignalStatusBase = 128;

volatile std::sig_atomic_t received = 0;
volatile unsigned grace_seconds = EndSignals::kGraceSeconds;
void (*volatile last_words)() = nullptr;
// The grace period's own timer, so that SIGALRM stays free to end the program as it ends others:
// it rings with a real-time signal no one sends by hand.
timer_t grace_timer;
volatile std::sig_atomic_t grace_timer_made = 0;

int GraceSignal() { return SIGRTMIN; }

// Only async-signal-safe calls below: they run inside signal handlers.
[[noreturn]] void EndAtOnce(int signal_number) {
  if (last_words != nullptr) last_words();
  _exit(kSignalStatusBase + signal_number);
}

void NoteSignal(int signal_number) {
  if (received != 0) EndAtOnce(signal_number);
  received = signal_number;
  // timer_settime is async-signal-safe. Without a timer (none could be made) a signal that
  // finds the program stuck in a display call still ends it on its second coming.
  if (grace_timer_made != 0) {
    const itimerspec once{{0, 0}, {static_cast<time_t>(grace_seconds), 0}};
    timer_settime(grace_timer, 0, &once, nullptr);
  }
}

// The grace period is over and the program is still here: it is stuck.
void GraceOver(int) {
  if (received != 0) EndAtOnce(received);
}

}  // namespace

EndSignals::EndSignals(unsigned grace) {
  received = 0;
  grace_seconds = grace;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // A note is all the first signal makes; nothing should see EINTR for it.
  action.sa_flags = SA_RESTART;
  action.sa_handler = GraceOver;
  sigaction(GraceSignal(), &action, &previous_grace_);
  sigevent ring{};
  ring.sigev_notify = SIGEV_SIGNAL;
  ring.sigev_signo = GraceSignal();
  has_grace_timer_ = timer_create(CLOCK_MONOTONIC, &ring, &grace_timer_) == 0;
  grace_timer = grace_timer_;
  grace_timer_made = has_grace_timer_ ? 1 : 0;
  action.sa_handler = NoteSignal;
  for (const int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  grace_timer_made = 0;
  if (has_grace_timer_) timer_delete(grace_timer_);
  sigaction(GraceSignal(), &previous_grace_, nullptr);
}

int EndSignals::Received() { return received; }

int EndSignals::PollUntil(std::span<pollfd> descriptors,
                          std::chrono::steady_clock::time_point deadline) {
  sigset_t ends;
  sigset_t before;
  sigemptyset(&ends);
  for (const int signal_number : kSignals) sigaddset(&ends, signal_number);
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  int result = -1;
  errno = EINTR;
  if (received == 0) result = WaitUntil(descriptors, deadline, &before);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

void EndSignals::SetLastWords(void (*words)()) { last_words = words; }

void EndSignals::SayLastWords() {
  if (last_words != nullptr) last_words();
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace narrowfont
