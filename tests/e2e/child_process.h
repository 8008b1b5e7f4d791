#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace narrowfont::testing {

// How a child is started: the program is looked up on PATH unless it names a path.
struct Launch {
  std::vector<std::string> arguments;                            // the program first
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
  std::filesystem::path directory;                               // empty: ours
  std::filesystem::path output;                                  // stdout and stderr; empty: ours
  int descriptor_3 = -1;  // handed to the child as its descriptor 3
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
  bool Running();
  // The wait status once the child has ended within `limit`; empty if it is still running.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  // SIGTERM, then SIGKILL if it has not gone within a second.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// "exit status 0", "killed by signal 11", ... for messages.
std::string DescribeWaitStatus(int status);

// Runs a short-lived tool to its end; true when it exits 0 within `limit`.
bool RunTool(const Launch& launch, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace narrowfont::testing
