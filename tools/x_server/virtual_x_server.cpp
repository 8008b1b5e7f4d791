#include "x_server/virtual_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace narrowfont::testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);
// How long to wait for a display of the range to come free.
constexpr auto kFreeDisplayLimit = std::chrono::seconds(40);
constexpr auto kKillLimit = std::chrono::seconds(5);

// Built by appending: GCC 12 warns falsely about ":" + std::to_string(...).
std::string DisplayName(int display) {
  std::string name(1, ':');
  name += std::to_string(display);
  return name;
}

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

VirtualXServer::VirtualXServer(const std::filesystem::path& log, DisplayRange range,
                               const std::string& screen, const std::vector<std::string>& options) {
  const auto deadline = std::chrono::steady_clock::now() + kFreeDisplayLimit;
  do {
    for (int display = range.first; display <= range.last; ++display) {
      if (StartOn(display, log, screen, options)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
}

bool VirtualXServer::StartOn(int display, const std::filesystem::path& log,
                             const std::string& screen, const std::vector<std::string>& options) {
  int announcements[2];
  if (pipe2(announcements, O_CLOEXEC) != 0) return false;
  const std::string name = DisplayName(display);
  Launch launch;
  launch.arguments = {"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp", "-displayfd", "3"};
  launch.arguments.insert(launch.arguments.end(), options.begin(), options.end());
  launch.output = log;
  launch.descriptor_3 = announcements[1];
  auto server = std::make_unique<ChildProcess>(launch);
  close(announcements[1]);
  const bool ready = server->started() && AnnouncesReadiness(announcements[0], *server);
  close(announcements[0]);
  if (!ready) return false;
  server_ = std::move(server);
  display_name_ = name;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
  struct stat file {};
  if (stat(path.c_str(), &file) == 0) socket_file_ = SocketFile{path, file.st_ino};
  return true;
}

bool VirtualXServer::Kill(int signal_number) {
  if (server_ == nullptr) return false;
  server_->Signal(signal_number);
  if (!server_->WaitFor(kKillLimit)) return false;
  // A server killed outright leaves its socket file behind. It is ours to clear while it is still
  // the one our server made, not one that a server started since has put in its place.
  struct stat now {};
  if (socket_file_ && stat(socket_file_->path.c_str(), &now) == 0 &&
      now.st_ino == socket_file_->inode) {
    unlink(socket_file_->path.c_str());
  }
  return true;
}

bool VirtualXServer::Freeze() {
  frozen_ = server_ != nullptr && server_->Signal(SIGSTOP);
  return frozen_;
}

bool VirtualXServer::Thaw() {
  if (server_ == nullptr || !server_->Signal(SIGCONT)) return false;
  frozen_ = false;
  return true;
}

VirtualXServer::~VirtualXServer() {
  if (frozen_) Thaw();
}

UnservedDisplay::UnservedDisplay(DisplayRange range) {
  const auto deadline = std::chrono::steady_clock::now() + kFreeDisplayLimit;
  do {
    for (int display = range.first; display <= range.last; ++display) {
      if (HoldOn(display)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
}

bool UnservedDisplay::HoldOn(int display) {
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
  // A server may also listen on the file alone; a socket file left by a dead one is harmless,
  // but there is no telling the two apart from here.
  if (std::filesystem::exists(name)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract: the name starts with a zero byte and is not zero-terminated.
  name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    close(fd);
    return false;
  }
  socket_ = fd;
  display_name_ = DisplayName(display);
  return true;
}

UnservedDisplay::~UnservedDisplay() {
  if (held()) close(socket_);
}

}  // namespace narrowfont::testing
