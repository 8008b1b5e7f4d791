#include "hosts/signals/wait_until.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace narrowfont {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// One timer for the program's waits, which are one at a time on its one thread; -1 when the
// system gives none (no descriptor left), and the waits then take a relative timeout.
int DeadlineTimer() {
  static const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  return timer;
}

timespec AsTimespec(std::int64_t nanoseconds) {
  return {static_cast<time_t>(nanoseconds / kNanosecondsPerSecond),
          static_cast<long>(nanoseconds % kNanosecondsPerSecond)};
}

// The wall-clock moment of `deadline`: both clocks read now, and the time left added.
bool ArmAt(int timer, std::chrono::steady_clock::duration left) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond +
                          now.tv_nsec +
                          std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const itimerspec setting{{0, 0}, AsTimespec(at)};
  return timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) ==
         0;
}

}  // namespace

int WaitUntil(std::span<pollfd> descriptors, std::chrono::steady_clock::time_point deadline,
              const sigset_t* mask) {
  // Compared first: a deadline long past (time_point::min()) would overflow the difference.
  const auto now = std::chrono::steady_clock::now();
  const auto left = deadline > now ? deadline - now : std::chrono::steady_clock::duration::zero();
  constexpr std::size_t kMost = 7;  // the waits here watch one or two descriptors
  const int timer = DeadlineTimer();
  if (left <= std::chrono::steady_clock::duration::zero() || timer < 0 ||
      descriptors.size() > kMost || !ArmAt(timer, left)) {
    const auto rest = std::max(left, std::chrono::steady_clock::duration::zero());
    const timespec timeout =
        AsTimespec(std::chrono::duration_cast<std::chrono::nanoseconds>(rest).count());
    return ppoll(descriptors.data(), descriptors.size(), &timeout, mask);
  }
  std::array<pollfd, kMost + 1> all{};
  std::copy(descriptors.begin(), descriptors.end(), all.begin());
  all[descriptors.size()] = {timer, POLLIN, 0};
  const int count = ppoll(all.data(), descriptors.size() + 1, nullptr, mask);
  if (count < 0) return count;
  int ready = 0;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    descriptors[i].revents = all[i].revents;
    if (all[i].revents != 0) ++ready;
  }
  if (all[descriptors.size()].revents != 0) {
    // Expired, or the wall clock was set (ECANCELED): either way the wait is over.
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = read(timer, &expirations, sizeof expirations);
  }
  return ready;
}

}  // namespace narrowfont
