// The harness's X server for shell scripts (the benchmarks, the package check, the soak):
//
//   private_x_server FIRST LAST
//
// Starts Xvfb as the tests do, on the first display from :FIRST to :LAST that no other server
// holds, prints its name (":N") on a line of its own once the server takes connections, and keeps
// it until SIGTERM, SIGINT or SIGHUP comes, or the script that started it ends. The server's own
// messages go to stderr. Exits 1 when no display could be had.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x_server/virtual_x_server.h"

int main(int argc, char** argv) {
  using narrowfont::testing::DisplayRange;
  using narrowfont::testing::VirtualXServer;
  if (argc != 3) {
    std::fprintf(stderr, "usage: private_x_server FIRST LAST\n");
    return 2;
  }
  // The ending signals are waited for, not handled, so the server is always stopped and reaped.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, number);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  // A script killed outright still takes its server with it.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 1;

  VirtualXServer server("/dev/stderr", DisplayRange{std::atoi(argv[1]), std::atoi(argv[2])});
  if (!server.ready()) {
    std::fprintf(stderr, "private_x_server: no display from :%s to :%s could be had\n", argv[1],
                 argv[2]);
    return 1;
  }
  std::printf("%s\n", server.display_name().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&ending, &received);
  return 0;
}
