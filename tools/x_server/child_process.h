#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace narrowfont::testing {

// How a child is started: the program is looked up on PATH unless it names a path. Whatever the
// test itself inherited, the child starts as from an interactive shell: every signal at its
// default action and none blocked, unless `ignored_signals` says otherwise.
struct Launch {
  std::vector<std::string> arguments;                            // the program first
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
  std::vector<std::string> unset;                                // taken out of ours
  std::filesystem::path directory;                               // empty: ours
  std::filesystem::path output;      // stdout, and stderr unless `errors` is given; empty: ours
  std::filesystem::path errors;      // stderr alone
  int output_descriptor = -1;        // stdout instead of `output`, such as a pipe's end
  std::filesystem::path input;       // stdin; empty: ours
  int input_descriptor = -1;         // stdin instead of `input`, such as a pipe's end
  int descriptor_3 = -1;             // handed to the child as its descriptor 3
  std::vector<int> closed;           // closed in the child, as some launchers start programs
  std::vector<int> ignored_signals;  // as nohup or a script's background job leaves them
  std::uint64_t address_space = 0;   // bytes, as ulimit -v sets it; 0: ours
  int open_files = 0;                // at most this many descriptors, as ulimit -n; 0: ours
  std::uint64_t file_size = 0;       // bytes a file may grow to, as ulimit -f sets it; 0: ours
  bool core_files = false;  // may dump core as far as the hard limit allows, so a crash shows
};

// A child process that never outlives its owner: whatever is still running when the object goes
// away is stopped as Stop does and reaped, so a failed test leaves no orphans behind.
class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool Running();
  // Sends `signal_number` if the child has not been reaped yet; true if it was sent.
  bool Signal(int signal_number);
  // The wait status once the child has ended within `limit`; empty if it is still running.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  // The most memory it held at once (its peak resident set), once it has ended and been reaped.
  std::optional<long> PeakMemoryKilobytes() const { return peak_kilobytes_; }
  // SIGTERM, then SIGKILL if it has not gone within a second.
  void Stop();
  // The CPU time it has used so far, all its threads together; empty once it has ended.
  std::optional<std::chrono::milliseconds> CpuTime();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<long> peak_kilobytes_;
};

// "exit status 0", "killed by signal 11 (core dumped)", ... for messages.
std::string DescribeWaitStatus(int status);

// Runs a short-lived tool to its end; true when it exits 0 within `limit`.
bool RunTool(const Launch& launch, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace narrowfont::testing
