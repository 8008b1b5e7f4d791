// The terminal session on a pty of the test's own, put in place of standard input and output for
// the while it is held.

#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace narrowfont {
namespace {

// Keys typed after the one the program took (or a late answer) are not left for the shell that
// reads the terminal next: the give-back drops what came in unread.
TEST(TerminalSession, GivingTheTerminalBackDropsUnreadInput) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  ASSERT_TRUE(saved_in >= 0 && saved_out >= 0);
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDOUT_FILENO);
  int unread = -1;
  {
    TerminalSession session;
    std::string why;
    const bool opened = session.Open(why);
    ASSERT_TRUE(write(master, "echo typed too late\r", 20) == 20);
    // The bytes reach the terminal's input before it is given back.
    pollfd ready{terminal, POLLIN, 0};
    poll(&ready, 1, 2000);
    session.Close();
    ioctl(terminal, FIONREAD, &unread);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    ASSERT_TRUE(opened) << why;
  }
  close(saved_in);
  close(saved_out);
  close(terminal);
  close(master);
  EXPECT_EQ(unread, 0);
}

}  // namespace
}  // namespace narrowfont
