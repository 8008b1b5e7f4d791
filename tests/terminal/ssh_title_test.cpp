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
#include <optional>
#include <ostream>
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
  static constexpr const char* kRemoteLogin = NARROWFONT_REMOTE_LOGIN;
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

// How the program is reached over the slow link: ssh -t to an sshd of the test's own, where one
// is installed, or a remote login of the test's own that does what ssh -t does for it (a
// terminal of its own on the far side, of the near terminal's size and TERM, the near one raw).
enum class Login { kSsh, kOwn };
void PrintTo(Login value, std::ostream* out) { *out << (value == Login::kSsh ? "ssh" : "own"); }

class ProgramOverASlowLink : public ProgramOverSsh, public ::testing::WithParamInterface<Login> {
 protected:
  // Starts the far side for `remote` (its exit status as `$?`), and gives the near side's shell
  // line through the link to `port` of it; "" when it could not start.
  std::string FarSide(const std::string& remote, int& port) {
    if (GetParam() == Login::kSsh) {
      if (!StartSshd()) return "";
      port = port_;
      return "ssh";
    }
    const std::filesystem::path port_file = scratch_ / "remote.port";
    Launch serve;
    serve.arguments = {kRemoteLogin, "serve", port_file.native(), remote};
    // As sshd passes on no locale unless told to.
    serve.unset = {"LANG", "LC_ALL", "LC_CTYPE", "DISPLAY", "TMUX", "STY"};
    serve.output = scratch_ / "remote.log";
    login_ = std::make_unique<ChildProcess>(serve);
    if (!login_->started() || !Eventually([&] { return !FileBytes(port_file).empty(); }, 10s)) {
      return "";
    }
    port = std::atoi(FileBytes(port_file).c_str());
    return "own";
  }
  std::string NearLine(int link_port, const std::string& remote) {
    if (GetParam() == Login::kSsh) return SshLine(link_port, remote);
    return std::string("'") + kRemoteLogin + "' connect " + std::to_string(link_port) + " 2> '" +
           (scratch_ / "ssh.err").native() + "'";
  }
  void TearDown() override {
    run_.reset();
    link_.reset();
    login_.reset();
    ProgramOverSsh::TearDown();
  }

  // Runs the program as a user runs it over a link of 200 ms each way at `bytes_per_second`,
  // from xterm: chosen on its own, where the far side has no LANG (ssh passes none unless told
  // to). False when it could not start.
  bool StartOverTheLink(std::size_t bytes_per_second) {
    // Through ssh the line is in double quotes once more.
    const std::string status = GetParam() == Login::kSsh ? "\\$?" : "$?";
    const std::string remote = "cd '" + scratch_.native() +
                               "' && env -u LANG -u LC_ALL -u LC_CTYPE '" + kProgram +
                               "' 2> errors; echo " + status + " > status";
    int far_port = -1;
    if (FarSide(remote, far_port).empty()) return false;
    link_ = std::make_unique<SlowRelay>(far_port, kDelay, bytes_per_second);
    run_ = std::make_unique<TerminalInX>("xterm-slow-link");
    if (link_->port() <= 0 || !run_->ready()) return false;
    TerminalCommand xterm = SixelXterm();
    xterm.arguments.insert(
        xterm.arguments.end(),
        {"-xrm", "XTerm*printerCommand: cat > '" + Printed().native() + "'", "-xrm",
         "XTerm*printAttributes: 0", "-xrm", "XTerm*printerAutoClose: true"});
    return run_->StartLine(xterm, NearLine(link_->port(), remote),
                           "printf 'prompt>'\nprintf '\\033[i'\nexec sleep 600\n");
  }
  // xterm prints its screen's text here once the program has ended.
  std::filesystem::path Printed() const { return scratch_ / "printed"; }
  std::string Messages() const {
    return FileBytes(scratch_ / "sshd.log") + FileBytes(scratch_ / "remote.log") +
           FileBytes(scratch_ / "ssh.err") + FileBytes(scratch_ / "errors") +
           (run_ ? run_->Messages() : "");
  }

  // Presses q and waits for the picture to go; how long that took (recorded), or nullopt if it
  // stayed.
  std::optional<std::chrono::milliseconds> KeyUntilThePictureIsGone() {
    const auto pressed = std::chrono::steady_clock::now();
    if (!run_->PressKey("q") || !Eventually([&] { return PicturePixels(*run_) == 0; }, 15s)) {
      return std::nullopt;
    }
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    RecordProperty("picture_gone_ms", std::to_string(gone.count()));
    return gone;
  }

  // The shell's next line is clean, with none of the answers in it, and the terminal as before.
  void ExpectACleanShellLine() {
    ASSERT_TRUE(
        Eventually([&] { return FileBytes(Printed()).find("prompt>") != std::string::npos; }, 15s))
        << "no shell line";
    EXPECT_EQ(ShellLineFaults(FileBytes(Printed()), "prompt>"), "");
    EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n") << Messages();
    EXPECT_EQ(FileBytes(run_->scratch() / "before"), FileBytes(run_->scratch() / "after"));
  }

  static constexpr std::chrono::milliseconds kDelay{200};
  // What the user sees stops within about the round trip; the bound leaves a busy machine a
  // few seconds more, where a picture unpaced would take as long as the link's buffers hold.
  static constexpr std::chrono::milliseconds kStopsWithin = 2 * kDelay + std::chrono::seconds(3);
  std::unique_ptr<ChildProcess> login_;
  std::unique_ptr<SlowRelay> link_;
  std::unique_ptr<TerminalInX> run_;
};

// The sixel terminal answers late, and still gets its exact picture; a key ends it within about
// the link's round trip, as the picture on its way is held to what the terminal has read.
TEST_P(ProgramOverASlowLink, ShowsTheExactPictureAndEndsAtOnce) {
  if (GetParam() == Login::kSsh) {
    if (const std::string why = WhySshCannotRun(); !why.empty()) GTEST_SKIP() << why;
  }
  ASSERT_TRUE(StartOverTheLink(4000)) << Messages();
  // The link is slow: the key exchange, the answers and the picture take seconds.
  ASSERT_TRUE(Eventually([&] { return PicturePixels(*run_) > 1000; }, 30s)) << Messages();
  const ShownPicture shown = run_->WaitForPicture(1, 1, 24);
  ASSERT_EQ(shown.faults, "") << Messages();
  run_->SaveWindow("terminal-slow-link.png");
  const auto gone = KeyUntilThePictureIsGone();
  ASSERT_TRUE(gone.has_value()) << "the picture stayed";
  EXPECT_LT(*gone, kStopsWithin) << gone->count() << " ms";
  ASSERT_NO_FATAL_FAILURE(ExpectACleanShellLine());
}

// At 1000 bytes a second the first picture takes some 15 s: a key in the middle of it stops what
// the user sees within about a round trip all the same.
TEST_P(ProgramOverASlowLink, AKeyDuringTheFirstPictureStopsIt) {
  if (GetParam() == Login::kSsh) {
    if (const std::string why = WhySshCannotRun(); !why.empty()) GTEST_SKIP() << why;
  }
  ASSERT_TRUE(StartOverTheLink(1000)) << Messages();
  ASSERT_TRUE(Eventually([&] { return PicturePixels(*run_) > 1000; }, 40s)) << Messages();
  const auto gone = KeyUntilThePictureIsGone();
  ASSERT_TRUE(gone.has_value()) << "the picture stayed";
  EXPECT_LT(*gone, kStopsWithin) << gone->count() << " ms";
  ASSERT_NO_FATAL_FAILURE(ExpectACleanShellLine());
}

INSTANTIATE_TEST_SUITE_P(Terminal, ProgramOverASlowLink,
                         ::testing::Values(Login::kSsh, Login::kOwn), [](const auto& info) {
                           return std::string(info.param == Login::kSsh ? "Ssh" : "OwnLogin");
                         });

}  // namespace
}  // namespace narrowfont::testing
