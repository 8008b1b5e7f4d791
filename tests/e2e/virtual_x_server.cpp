#include "e2e/virtual_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace narrowfont::testing {
namespace {

constexpr int kFirstDisplay = 60;
constexpr int kLastDisplay = 69;
constexpr auto kStartLimit = std::chrono::seconds(10);

// Xvfb writes its display number to the descriptor given by -displayfd once it accepts
// connections; a server that cannot take the display ends without writing it. Waiting for that
// line, rather than for a connection to succeed, cannot mistake someone else's server for ours.
bool AnnouncesReadiness(int announcements, ChildProcess& server) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{announcements, POLLIN, 0};
    if (poll(&waiting, 1, 100) > 0) {
      char buffer[16];
      const ssize_t got = read(announcements, buffer, sizeof buffer);
      if (got <= 0) return false;
      line.append(buffer, static_cast<std::size_t>(got));
      if (line.find('\n') != std::string::npos) return true;
    } else if (!server.Running()) {
      return false;
    }
  }
  return false;
}

}  // namespace

VirtualXServer::VirtualXServer(const std::filesystem::path& log) {
  for (int display = kFirstDisplay; display <= kLastDisplay; ++display) {
    int announcements[2];
    if (pipe2(announcements, O_CLOEXEC) != 0) return;
    std::string name(1, ':');
    name += std::to_string(display);
    Launch launch;
    launch.arguments = {"Xvfb",      name,  "-screen",    "0", "1280x1024x24",
                        "-nolisten", "tcp", "-displayfd", "3"};
    launch.output = log;
    launch.descriptor_3 = announcements[1];
    auto server = std::make_unique<ChildProcess>(launch);
    close(announcements[1]);
    const bool ready = server->started() && AnnouncesReadiness(announcements[0], *server);
    close(announcements[0]);
    if (ready) {
      server_ = std::move(server);
      display_name_ = name;
      return;
    }
  }
}

}  // namespace narrowfont::testing
