#include "hosts/signals/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace narrowfont {
namespace {

constexpr int kSignalStatusBase = 128;

void (*HandlerOf(int signal_number))(int) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

// Stands for a display call that never returns.
[[noreturn]] void BlockForEver() {
  for (;;) pause();
}

TEST(EndSignals, NoteTheFirstSignalInsteadOfDying) {
  {
    EndSignals signals;
    EXPECT_EQ(EndSignals::Received(), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
  }
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGALRM), SIG_DFL);
  // The grace period went with it, its timer and the timer's signal: nothing ends this process
  // later, and alarm() is left to whoever set it.
  EXPECT_EQ(HandlerOf(SIGRTMIN), SIG_DFL);
  EXPECT_EQ(alarm(0), 0U);
  EndSignals again;
  EXPECT_EQ(EndSignals::Received(), 0);
}

TEST(EndSignals, NoteEverySignalThatEndsAProgramFromOutside) {
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    {
      EndSignals signals;
      std::raise(signal_number);
      EXPECT_EQ(EndSignals::Received(), signal_number);
    }
    EXPECT_EQ(HandlerOf(signal_number), SIG_DFL);
  }
}

// A closed pipe and a size limit become failed writes, EPIPE and EFBIG, instead of an end.
TEST(EndSignalsDeathTest, WriteSignalsIgnoredLeaveTheProgramRunning) {
  EXPECT_EXIT(
      {
        IgnoreWriteSignals();
        std::raise(SIGPIPE);
        std::raise(SIGXFSZ);
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(2);
        close(ends[0]);
        const bool broken = write(ends[1], "x", 1) < 0 && errno == EPIPE;
        std::_Exit(broken ? 7 : 3);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(EndSignalsDeathTest, EndAtOnceOnASecondSignalWithItsNumber) {
  EXPECT_EXIT(
      {
        EndSignals signals;
        std::raise(SIGTERM);
        std::raise(SIGINT);
        BlockForEver();
      },
      ::testing::ExitedWithCode(kSignalStatusBase + SIGINT), "");
}

// A terminal front end leaves the terminal as it was even then.
TEST(EndSignalsDeathTest, SayTheLastWordsBeforeEndingAtOnce) {
  EXPECT_EXIT(
      {
        EndSignals signals;
        EndSignals::SetLastWords([] {
          constexpr char kWords[] = "terminal restored\n";
          [[maybe_unused]] const auto written = write(STDERR_FILENO, kWords, sizeof kWords - 1);
        });
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        BlockForEver();
      },
      ::testing::ExitedWithCode(kSignalStatusBase + SIGTERM), "terminal restored");
}

TEST(EndSignalsDeathTest, EndAfterTheGracePeriodWhenStuck) {
  EXPECT_EXIT(
      {
        EndSignals signals;
        std::raise(SIGHUP);
        BlockForEver();
      },
      ::testing::ExitedWithCode(kSignalStatusBase + SIGHUP), "");
}

// SIGALRM as the first signal: the grace period runs on a timer of its own, and still ends it.
TEST(EndSignalsDeathTest, AnAlarmEndsItAsTheOthersDo) {
  EXPECT_EXIT(
      {
        EndSignals signals;
        std::raise(SIGALRM);
        BlockForEver();
      },
      ::testing::ExitedWithCode(kSignalStatusBase + SIGALRM), "");
}

TEST(EndSignals, LeaveASignalIgnoredAtStartIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  {
    EndSignals signals;
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    std::raise(SIGHUP);
    EXPECT_EQ(EndSignals::Received(), 0);
    // Nor does an ignored signal count as the second one.
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
  }
  std::signal(SIGHUP, SIG_DFL);
}

// A wait for input ends when a descriptor is ready, when its deadline passes, or when an end
// signal comes, also one that came just before it began and would otherwise be slept through.
TEST(EndSignals, AWaitForInputEndsAtTheFirstOfInputDeadlineAndSignal) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const auto wait = [&](Clock::duration limit) {
    pollfd input{pipe_ends[0], POLLIN, 0};
    return EndSignals::PollUntil({&input, 1}, Clock::now() + limit);
  };
  {
    EndSignals signals;
    const auto start = Clock::now();
    EXPECT_EQ(wait(20ms), 0);
    EXPECT_GE(Clock::now() - start, 20ms) << "woke before the deadline";

    ASSERT_EQ(write(pipe_ends[1], "k", 1), 1);
    EXPECT_EQ(wait(10s), 1);
    char key;
    ASSERT_EQ(read(pipe_ends[0], &key, 1), 1);

    const pthread_t waiter = pthread_self();
    std::thread sender([waiter] {
      std::this_thread::sleep_for(50ms);
      pthread_kill(waiter, SIGTERM);
    });
    const auto before_signal = Clock::now();
    EXPECT_EQ(wait(10s), -1);
    EXPECT_LT(Clock::now() - before_signal, 5s);
    sender.join();
    // Already noted: the next wait does not begin.
    EXPECT_EQ(wait(10s), -1);
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace narrowfont
