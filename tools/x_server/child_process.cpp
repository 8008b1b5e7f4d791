/*
 * Starts a program by fork and exec as a Launch describes, follows it and collects how it ended.
 * The constructor builds the strings and pointer arrays first; BecomeChild then applies the launch
 * in the child and ends in the program, or in exit status 126 when a step it checks fails and 127
 * when exec fails. In the parent WaitFor is the one place that reaps, and the status it keeps
 * tells Running, Signal and Stop that the pid is no longer theirs to use.
 */
#include "x_server/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace narrowfont::testing {
namespace {

// The parent's environment with the launch's changes, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const Launch& launch) {
  const auto named = [](const std::string& entry, const std::string& name) {
    // The size test keeps the index in range, and the '=' keeps a name from matching a longer one:
    // PATH matches PATH=/bin but not PATHS=/bin.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const auto& name : launch.unset) replaced = replaced || named(text, name);
    for (const auto& [name, value] : launch.environment) replaced = replaced || named(text, name);
    if (!replaced) result.push_back(text);
  }
  for (const auto& [name, value] : launch.environment) result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into `texts`, which must stay alive and unchanged until exec; the null marks
// the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool RedirectTo(const std::filesystem::path& path, int descriptor) {
  // Stdout and stderr may open the same file separately, and appending keeps each from overwriting
  // the other. The copy made by dup2 survives exec, while the close-on-exec original goes.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd >= 0 && dup2(fd, descriptor) >= 0;
}

// A test run by a script, by ctest or under nohup may itself have signals ignored or blocked,
// and a child would inherit that; a program under test must meet the signals as a user's shell
// delivers them.
void DefaultSignals(const Launch& launch) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number = 1; number < NSIG; ++number) sigaction(number, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (const int number : launch.ignored_signals) sigaction(number, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Between fork and exec only async-signal-safe calls: everything is prepared beforehand.
[[noreturn]] void BecomeChild(const Launch& launch, char* const* argv, char* const* envp,
                              pid_t parent) {
  // Even a test killed outright, say by a time limit, must not leave a server or a program behind.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
  // Comes before the redirections, so relative `output`, `input` and `errors` paths are resolved
  // in the new directory.
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
  if (!launch.output.empty() &&
      (!RedirectTo(launch.output, STDOUT_FILENO) || !RedirectTo(launch.output, STDERR_FILENO))) {
    _exit(126);
  }
  if (launch.output_descriptor >= 0 && dup2(launch.output_descriptor, STDOUT_FILENO) < 0) {
    _exit(126);
  }
  if (!launch.input.empty()) {
    const int fd = open(launch.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(126);
  }
  if (launch.input_descriptor >= 0 && dup2(launch.input_descriptor, STDIN_FILENO) < 0) _exit(126);
  if (!launch.errors.empty() && !RedirectTo(launch.errors, STDERR_FILENO)) _exit(126);
  if (launch.descriptor_3 >= 0) {
    if (launch.descriptor_3 == 3) {
      // dup2 of 3 onto itself would do nothing and leave a close-on-exec flag set, so the flag is
      // cleared by hand.
      fcntl(3, F_SETFD, 0);
    } else if (dup2(launch.descriptor_3, 3) < 0) {
      _exit(126);
    }
  }
  for (const int descriptor : launch.closed) close(descriptor);
  DefaultSignals(launch);
  if (launch.address_space != 0) {
    const rlimit space{launch.address_space, launch.address_space};
    if (setrlimit(RLIMIT_AS, &space) != 0) _exit(126);
  }
  // Set after the files above are opened, as a low limit would make those opens fail: with 3, no
  // descriptor beyond 2 could be had.
  if (launch.open_files != 0) {
    const auto files = static_cast<rlim_t>(launch.open_files);
    const rlimit open_files{files, files};
    if (setrlimit(RLIMIT_NOFILE, &open_files) != 0) _exit(126);
  }
  if (launch.file_size != 0) {
    const rlimit file_size{launch.file_size, launch.file_size};
    if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(126);
  }
  if (launch.core_files) {
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = core.rlim_max;
      setrlimit(RLIMIT_CORE, &core);
    }
  }
  // Returns only on failure. The program is looked up on the PATH of this process, not on one set
  // in `envp`.
  execvpe(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
  std::vector<std::string> arguments = launch.arguments;
  std::vector<std::string> environment = ChildEnvironment(launch);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(environment);
  // Taken before the fork, so the child can tell by getppid whether its parent died before the
  // death signal was arranged.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) BecomeChild(launch, argv.data(), envp.data(), parent);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() { return started() && !WaitFor(std::chrono::milliseconds(0)); }

bool ChildProcess::Signal(int signal_number) {
  // Once the child is reaped its pid may belong to another process, so it is no longer signalled.
  return started() && !status_ && kill(pid_, signal_number) == 0;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  if (!started() || status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t ended = wait4(pid_, &status, WNOHANG, &usage);
    if (ended == pid_) {
      status_ = status;
      peak_kilobytes_ = usage.ru_maxrss;
      return status_;
    }
    // Tested after the poll, so a limit of 0 still looks once; a limit of 25 ms looks at about 0,
    // 10, 20 and 30 ms.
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

std::optional<std::chrono::milliseconds> ChildProcess::CpuTime() {
  if (!Running()) return std::nullopt;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields after it are plain numbers:
  // state is the 3rd field, utime and stime the 14th and 15th.
  const std::size_t name_end = text.rfind(')');
  // The last parenthesis is sought because the name may contain one itself. Text left empty by a
  // failed read has none and ends here.
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stoll(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + (WCOREDUMP(status) ? ", core dumped)" : ")");
  }
  return "wait status " + std::to_string(status);
}

bool RunTool(const Launch& launch, std::chrono::milliseconds limit) {
  ChildProcess tool(launch);
  const auto status = tool.WaitFor(limit);
  // After a timeout `status` is empty and the result false; the destructor of `tool` then stops
  // the child.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace narrowfont::testing
