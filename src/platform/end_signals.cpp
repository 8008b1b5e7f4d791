#include "platform/end_signals.h"

#include <csignal>

namespace narrowfont {
namespace {

volatile std::sig_atomic_t received = 0;

void NoteSignal(int signal_number) {
  if (received == 0) received = signal_number;
}

}  // namespace

EndSignals::EndSignals() {
  received = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // A note is all the handler makes; nothing should see EINTR for it.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int EndSignals::Received() { return received; }

}  // namespace narrowfont
