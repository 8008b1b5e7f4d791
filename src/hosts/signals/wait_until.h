#pragma once

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <span>

namespace narrowfont {

// ppoll(2) with a deadline instead of a timeout: waits until one of `descriptors` is ready, a
// signal that `mask` lets in comes (mask as ppoll's, nullptr for the thread's own) or `deadline`
// passes. A relative timeout may end late by a thousandth of itself, the kernel's slack for
// sleeping processes (1 ms on a one-second wait); the deadline here is an absolute timer on the
// wall clock in the same poll, which has none, so a wait for the clock's next second ends on it.
// A wall clock set meanwhile (a step by the time service, by hand) ends the wait too, so that the
// caller reckons the next second anew. The result is ppoll's for `descriptors`: how many are
// ready, 0 when the deadline passed, -1 with errno (EINTR after a signal).
int WaitUntil(std::span<pollfd> descriptors, std::chrono::steady_clock::time_point deadline,
              const sigset_t* mask);

}  // namespace narrowfont
