// A remote login of the tests' own, for machines without an sshd: what `ssh -t` does for the
// program, without the encryption. The near side puts its terminal in raw mode and sends the
// far side its TERM and size; the far side runs a shell line on a terminal of its own of that
// size, in the environment it was started with (as sshd passes on no LANG), and the two hand
// on each other's bytes over one TCP connection until the line ends.
//
//   remote_login serve PORT_FILE 'SHELL LINE'   listens on loopback, writes its port to PORT_FILE
//   remote_login connect PORT                   from the terminal, as ssh -t

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

bool WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Hands on what either side sends until `lasting` ends (the connection, or the far side's
// terminal); the other side ending first only stops its own way.
void Relay(int near_in, int near_out, int lasting) {
  char buffer[16384];
  bool near_open = true;
  for (;;) {
    struct pollfd ready[2] = {{lasting, POLLIN, 0}, {near_in, POLLIN, 0}};
    if (poll(ready, near_open ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(lasting, buffer, sizeof buffer);
      if (got <= 0) return;
      if (!WriteAll(near_out, buffer, static_cast<std::size_t>(got))) return;
    }
    if (near_open && (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(near_in, buffer, sizeof buffer);
      if (got <= 0 || !WriteAll(lasting, buffer, static_cast<std::size_t>(got))) near_open = false;
    }
  }
}

int Serve(const char* port_file, const char* line) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("remote_login: listen");
    return 1;
  }
  // Whole or not at all, for a reader that waits for it.
  const std::string written = std::string(port_file) + ".new";
  std::ofstream(written) << ntohs(address.sin_port) << "\n";
  std::rename(written.c_str(), port_file);
  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (connection < 0) return 1;
  // The near side's TERM and size, one line before its bytes.
  std::string header;
  for (char c = 0; c != '\n';) {
    if (::read(connection, &c, 1) != 1) return 1;
    header += c;
  }
  std::istringstream fields(header);
  std::string term;
  struct winsize window {};
  fields >> term >> window.ws_col >> window.ws_row >> window.ws_xpixel >> window.ws_ypixel;
  int controller = -1;
  const pid_t child = forkpty(&controller, nullptr, nullptr, &window);
  if (child < 0) return 1;
  if (child == 0) {
    setenv("TERM", term.c_str(), 1);
    execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the line has ended and its terminal has nothing more to read (EIO).
  Relay(connection, connection, controller);
  waitpid(child, nullptr, 0);
  ::close(controller);
  ::close(connection);
  return 0;
}

int Connect(int port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  if (connection < 0 ||
      ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("remote_login: connect");
    return 255;
  }
  struct termios saved {};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  struct winsize window {};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &window);
  const char* term = std::getenv("TERM");
  const std::string header = std::string(term != nullptr && *term != '\0' ? term : "dumb") + " " +
                             std::to_string(window.ws_col) + " " + std::to_string(window.ws_row) +
                             " " + std::to_string(window.ws_xpixel) + " " +
                             std::to_string(window.ws_ypixel) + "\n";
  if (WriteAll(connection, header.data(), header.size())) {
    Relay(STDIN_FILENO, STDOUT_FILENO, connection);
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  ::close(connection);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string role = argc > 1 ? argv[1] : "";
  if (role == "serve" && argc == 4) return Serve(argv[2], argv[3]);
  if (role == "connect" && argc == 3) return Connect(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: remote_login serve PORT_FILE LINE | remote_login connect PORT\n");
  return 2;
}
