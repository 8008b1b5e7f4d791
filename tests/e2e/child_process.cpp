/*
 * Starts a program with fork and exec and follows it until it is reaped. The constructor prepares
 * the arguments and environment in the parent, forks and puts the environment back, while the
 * child sets up its directory, output and descriptor 3 before the exec. WaitFor alone calls
 * waitpid and keeps the status, and the other methods and RunTool rely on it.
 */
#include "e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace narrowfont::testing {
namespace {

// Between fork and exec only async-signal-safe calls: everything is prepared beforehand.
[[noreturn]] void BecomeChild(const Launch& launch, char* const* argv, pid_t parent) {
  // Even a test killed outright, say by a time limit, must not leave a server or a program behind.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
  if (!launch.output.empty()) {
    // The descriptor opened here closes at the exec, but the copies dup2 makes do not inherit
    // O_CLOEXEC and stay open.
    const int fd = open(launch.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
  }
  if (launch.descriptor_3 >= 0) {
    // dup2 of 3 onto itself would change nothing and leave a close-on-exec flag set, so the flag
    // is cleared directly.
    if (launch.descriptor_3 == 3) {
      fcntl(3, F_SETFD, 0);
    } else if (dup2(launch.descriptor_3, 3) < 0) {
      _exit(126);
    }
  }
  execvp(argv[0], argv);
  // Reached only when execvp fails; 127 tells that apart from 126, a failed step of the setup.
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
  std::vector<char*> argv;
  for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // setenv is not safe after fork, so the child inherits a parent environment changed for the
  // moment of the fork only.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& [name, value] : launch.environment) {
    const char* old = std::getenv(name.c_str());
    // An empty optional marks a variable that was not set, so it is removed afterwards, not left
    // as an empty string.
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Taken before the fork: if the parent dies before the child's prctl, getppid no longer matches
  // and the child exits.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) BecomeChild(launch, argv.data(), parent);
  for (const auto& [name, old] : saved) {
    if (old) {
      setenv(name.c_str(), old->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() { return started() && !WaitFor(std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  // A reaped child cannot be waited for again, so later calls answer from the kept status.
  if (!started() || status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      status_ = status;
      return status_;
    }
    // Tested after waitpid, so even a limit of 0, as Running passes, looks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::Stop() {
  if (!started() || status_) return;
  kill(pid_, SIGTERM);
  if (WaitFor(std::chrono::seconds(1))) return;
  kill(pid_, SIGKILL);
  WaitFor(std::chrono::seconds(5));
}

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

bool RunTool(const Launch& launch, std::chrono::milliseconds limit) {
  ChildProcess tool(launch);
  const auto status = tool.WaitFor(limit);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace narrowfont::testing
