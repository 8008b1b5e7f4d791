#include "hosts/signals/wait_until.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace narrowfont {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  int reader() const { return ends_[0]; }
  void Write() const { ASSERT_EQ(write(ends_[1], "x", 1), 1); }

 private:
  int ends_[2] = {-1, -1};
};

TEST(WaitUntil, EndsAtTheDeadlineNotBeforeWithNothingReady) {
  const Pipe pipe;
  pollfd watched{pipe.reader(), POLLIN, 0};
  const auto deadline = Clock::now() + 30ms;
  EXPECT_EQ(WaitUntil({&watched, 1}, deadline, nullptr), 0);
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_EQ(watched.revents, 0);
  // Again with the same timer: a wait that ended on it leaves nothing behind for the next.
  const auto next = Clock::now() + 20ms;
  EXPECT_EQ(WaitUntil({&watched, 1}, next, nullptr), 0);
  EXPECT_GE(Clock::now(), next);
}

TEST(WaitUntil, EndsAtOnceForADescriptorThatIsReady) {
  const Pipe pipe;
  pipe.Write();
  pollfd watched{pipe.reader(), POLLIN, 0};
  const auto started = Clock::now();
  EXPECT_EQ(WaitUntil({&watched, 1}, started + 10s, nullptr), 1);
  EXPECT_NE(watched.revents & POLLIN, 0);
  EXPECT_LT(Clock::now() - started, 5s);
}

// A frame due at once is told as the earliest moment there is; its distance from now does not
// fit the clock's count and must not read as a wait of centuries.
TEST(WaitUntil, ADeadlineLongPastEndsAtOnce) {
  const Pipe pipe;
  pollfd watched{pipe.reader(), POLLIN, 0};
  const auto started = Clock::now();
  EXPECT_EQ(WaitUntil({&watched, 1}, Clock::time_point::min(), nullptr), 0);
  EXPECT_EQ(WaitUntil({&watched, 1}, started - 1s, nullptr), 0);
  EXPECT_LT(Clock::now() - started, 5s);
}

}  // namespace
}  // namespace narrowfont
