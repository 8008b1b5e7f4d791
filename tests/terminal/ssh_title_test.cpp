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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/program_in_x_server.h"
#include "terminal/shell_line.h"
#include "terminal/slow_relay.h"
#include "terminal/terminal_in_x.h"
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

  // The shell line that runs `remote` over ssh -t to the test's sshd through `port`, its own
  // messages in ssh.err.
  std::string SshLine(int port, const std::string& remote) {
    const passwd* user = getpwuid(geteuid());
    return "ssh -t -F /dev/null -p " + std::to_string(port) + " -i '" +
           (scratch_ / "user_key").native() +
           "' -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null"
           " -o LogLevel=ERROR " +
           (user != nullptr ? user->pw_name : "root") + "@127.0.0.1 \"" + remote + "\" 2> '" +
           (scratch_ / "ssh.err").native() + "'";
  }

  static constexpr const char* kPrivilegeFolder = "/run/sshd";
  std::filesystem::path scratch_;
  std::unique_ptr<ChildProcess> sshd_;
  std::unique_ptr<TmuxPane> pane_;
  int port_ = -1;
};

// Why the ssh tests cannot run here, "" when they can.
std::string WhySshCannotRun() {
  // The server is not installed for the tests: on a developer's machine it would be a service
  // listening for logins. Where it is there, the tests run.
  if (!std::filesystem::exists("/usr/sbin/sshd")) return "no sshd (openssh-server)";
  if (geteuid() != 0 && !NewTerminalsBelongToTty()) {
    return "an sshd not started by root cannot give a session a terminal here: a new terminal is "
           "not in group tty (devpts mounted without gid=5), and only root may change that";
  }
  return "";
}

TEST_F(ProgramOverSsh, KeepsThePaneTitle) {
  if (const std::string why = WhySshCannotRun(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(StartSshd()) << FileBytes(scratch_ / "sshd.log");
  const std::string remote =
      "cd '" + scratch_.native() + "' && '" + kProgram + "' --terminal 2> errors; echo $? > status";
  const std::string command = SshLine(port_, remote) + "; exec sleep 600";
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

// The pixels of the picture in the terminal's window: any but xterm's own black and white.
int PicturePixels(TerminalInX& run) {
  const auto screen = run.x().GrabScreen();
  const auto box = run.WindowBox();
  if (!screen || !box) return -1;
  int pixels = 0;
  for (int y = std::max(box->y, 0); y < std::min(box->y + box->height, screen->height); ++y) {
    for (int x = std::max(box->x, 0); x < std::min(box->x + box->width, screen->width); ++x) {
      const std::uint32_t rgb = screen->At(x, y) & 0xFFFFFF;
      if (rgb != 0 && rgb != 0xFFFFFF) ++pixels;
    }
  }
  return pixels;
}

// Over ssh -t through a slow link (200 ms each way, 4000 bytes a second), run as a user runs it:
// chosen on its own, where the far side has no LANG (ssh passes none unless told to). The sixel
// terminal answers late, and still gets its exact picture; a key ends it within about the link's
// round trip, as the picture on its way is held to what the terminal has read; and the shell's
// next line is clean, with none of the answers in it.
TEST_F(ProgramOverSsh, OverASlowLinkShowsTheExactPictureAndEndsAtOnce) {
  if (const std::string why = WhySshCannotRun(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(StartSshd()) << FileBytes(scratch_ / "sshd.log");
  constexpr auto kDelay = std::chrono::milliseconds(200);
  SlowRelay link(port_, kDelay, 4000);
  ASSERT_GT(link.port(), 0);
  TerminalInX run("xterm-ssh");
  ASSERT_TRUE(run.ready());
  const std::filesystem::path printed = run.scratch() / "printed";
  TerminalCommand xterm = SixelXterm();
  xterm.arguments.insert(xterm.arguments.end(),
                         {"-xrm", "XTerm*printerCommand: cat > '" + printed.native() + "'", "-xrm",
                          "XTerm*printAttributes: 0", "-xrm", "XTerm*printerAutoClose: true"});
  const std::string remote = "cd '" + scratch_.native() +
                             "' && env -u LANG -u LC_ALL -u LC_CTYPE '" + kProgram +
                             "' 2> errors; echo \\$? > status";
  ASSERT_TRUE(run.StartLine(xterm, SshLine(link.port(), remote),
                            "printf 'prompt>'\nprintf '\\033[i'\nexec sleep 600\n"))
      << run.Messages();
  // The link is slow: the key exchange, the answers and the picture take seconds.
  ASSERT_TRUE(Eventually([&] { return PicturePixels(run) > 1000; }, 30s))
      << FileBytes(scratch_ / "ssh.err") << FileBytes(scratch_ / "errors");
  const ShownPicture shown = run.WaitForPicture(1, 1, 24);
  ASSERT_EQ(shown.faults, "") << FileBytes(scratch_ / "errors");
  // xdotool types into the window under the pointer.
  const auto box = run.WindowBox();
  ASSERT_TRUE(box.has_value());
  Launch key;
  key.arguments = {"xdotool",
                   "mousemove",
                   std::to_string(box->x + box->width / 2),
                   std::to_string(box->y + box->height / 2),
                   "key",
                   "q"};
  key.environment = {{"DISPLAY", run.display_name()}};
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunTool(key));
  ASSERT_TRUE(Eventually([&] { return PicturePixels(run) == 0; }, 10s)) << "the picture stayed";
  const auto gone = std::chrono::steady_clock::now() - pressed;
  RecordProperty(
      "picture_gone_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(gone).count()));
  // The key's way there and the give-back's way back, and what was on its way.
  EXPECT_LT(gone, 2 * kDelay + 1500ms)
      << std::chrono::duration_cast<std::chrono::milliseconds>(gone).count() << " ms";
  ASSERT_TRUE(
      Eventually([&] { return FileBytes(printed).find("prompt>") != std::string::npos; }, 15s))
      << "no shell line";
  EXPECT_EQ(ShellLineFaults(FileBytes(printed), "prompt>"), "");
  EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n") << FileBytes(scratch_ / "errors");
  EXPECT_EQ(FileBytes(run.scratch() / "before"), FileBytes(run.scratch() / "after"));
}

}  // namespace
}  // namespace narrowfont::testing
