// The program over `ssh -t` from a tmux pane, through an sshd of the test's own on loopback:
// ssh passes on tmux's TERM but not its TMUX variable, and the pane's title must still be the
// same while the program runs and after.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/program_in_x_server.h"
#include "terminal/tmux_pane.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

// A loopback port nobody holds at the moment.
int FreePort() {
  const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(socket_fd);
  return port;
}

bool Accepts(int port) {
  const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      ::connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(socket_fd);
  return connected;
}

// Whether a new pseudo-terminal is in group tty already, as devpts's gid=5 makes it. sshd sets
// that group on a session's terminal, which only root may do otherwise.
bool NewTerminalsBelongToTty() {
  const group* tty = getgrnam("tty");
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (tty == nullptr || controller < 0 || grantpt(controller) != 0) {
    if (controller >= 0) close(controller);
    return false;
  }
  struct stat status {};
  const char* name = ptsname(controller);
  const bool in_tty = name != nullptr && stat(name, &status) == 0 && status.st_gid == tty->gr_gid;
  close(controller);
  return in_tty;
}

class ProgramOverSsh : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ =
        std::filesystem::temp_directory_path() / ("narrowfont-ssh-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    pane_.reset();
    sshd_.reset();
    if (!HasFailure()) std::filesystem::remove_all(scratch_);
  }

  // Keys of the test's own, an sshd that takes only them, on loopback only.
  bool StartSshd() {
    for (const char* key : {"host_key", "user_key"}) {
      Launch keygen;
      keygen.arguments = {"ssh-keygen", "-q", "-t", "ed25519",
                          "-N",         "",   "-f", (scratch_ / key).native()};
      if (!RunTool(keygen)) return false;
    }
    std::filesystem::copy_file(scratch_ / "user_key.pub", scratch_ / "authorized_keys");
    // sshd started by root separates privileges into this empty folder, which its service makes
    // at each boot. It stays: another run of the suite at the same time may be using it.
    if (geteuid() == 0 && !std::filesystem::exists(kPrivilegeFolder)) {
      std::filesystem::create_directory(kPrivilegeFolder);
      ::chmod(kPrivilegeFolder, 0755);
    }
    port_ = FreePort();
    std::ofstream(scratch_ / "sshd_config")
        << "ListenAddress 127.0.0.1\nPort " << port_ << "\nHostKey "
        << (scratch_ / "host_key").native() << "\nPidFile " << (scratch_ / "sshd.pid").native()
        << "\nAuthorizedKeysFile " << (scratch_ / "authorized_keys").native()
        << "\nStrictModes no\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
           "KbdInteractiveAuthentication no\nUsePAM no\nPrintMotd no\nPrintLastLog no\n";
    Launch sshd;
    sshd.arguments = {"/usr/sbin/sshd", "-D", "-e", "-f", (scratch_ / "sshd_config").native()};
    sshd.output = scratch_ / "sshd.log";
    sshd_ = std::make_unique<ChildProcess>(sshd);
    return sshd_->started() && Eventually([&] { return Accepts(port_); }, 10s);
  }

  static constexpr const char* kPrivilegeFolder = "/run/sshd";
  std::filesystem::path scratch_;
  std::unique_ptr<ChildProcess> sshd_;
  std::unique_ptr<TmuxPane> pane_;
  int port_ = -1;
};

TEST_F(ProgramOverSsh, KeepsThePaneTitle) {
  // The server is not installed for the tests: on a developer's machine it would be a service
  // listening for logins. Where it is there, the test runs.
  if (!std::filesystem::exists("/usr/sbin/sshd")) GTEST_SKIP() << "no sshd (openssh-server)";
  if (geteuid() != 0 && !NewTerminalsBelongToTty()) {
    GTEST_SKIP() << "an sshd not started by root cannot give a session a terminal here: a new "
                    "terminal is not in group tty (devpts mounted without gid=5), and only root "
                    "may change that";
  }
  ASSERT_TRUE(StartSshd()) << FileBytes(scratch_ / "sshd.log");
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::string remote =
      "cd '" + scratch_.native() + "' && '" + kProgram + "' --terminal 2> errors; echo $? > status";
  const std::string command =
      "ssh -t -F /dev/null -p " + std::to_string(port_) + " -i '" +
      (scratch_ / "user_key").native() +
      "' -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null"
      " -o LogLevel=ERROR " +
      user->pw_name + "@127.0.0.1 \"" + remote + "\" 2> '" + (scratch_ / "ssh.err").native() +
      "'; exec sleep 600";
  pane_ = std::make_unique<TmuxPane>(120, 40, command,
                                     std::vector<std::pair<std::string, std::string>>{}, scratch_);
  ASSERT_TRUE(pane_->started());
  ASSERT_TRUE(Eventually(
      [&] {
        return pane_->Format("#{alternate_on}") == "1" &&
               pane_->Capture().find("\x1b[") != std::string::npos;
      },
      15s))
      << FileBytes(scratch_ / "ssh.err") << FileBytes(scratch_ / "sshd.log");
  const std::string host = pane_->Format("#{host}");
  EXPECT_EQ(pane_->Format("#{pane_title}"), host);
  ASSERT_TRUE(pane_->SendKeys({"q"}));
  ASSERT_TRUE(Eventually([&] { return !FileBytes(scratch_ / "status").empty(); }, 10s));
  EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n") << FileBytes(scratch_ / "errors");
  EXPECT_TRUE(Eventually([&] { return pane_->Format("#{alternate_on}") == "0"; }, 5s));
  EXPECT_EQ(pane_->Format("#{pane_title}"), host);
}

}  // namespace
}  // namespace narrowfont::testing
