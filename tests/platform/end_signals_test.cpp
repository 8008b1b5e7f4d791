#include "platform/end_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace narrowfont {
namespace {

void (*HandlerOf(int signal_number))(int) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

TEST(EndSignals, NoteTheFirstSignalInsteadOfDying) {
  {
    EndSignals signals;
    EXPECT_EQ(EndSignals::Received(), 0);
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
  }
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
  EndSignals again;
  EXPECT_EQ(EndSignals::Received(), 0);
}

TEST(EndSignals, LeaveASignalIgnoredAtStartIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  {
    EndSignals signals;
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    std::raise(SIGHUP);
    EXPECT_EQ(EndSignals::Received(), 0);
  }
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace narrowfont
