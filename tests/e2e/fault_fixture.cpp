/*
 * Turns how a child process ended, and any core files it left, into results that are empty when
 * nothing went wrong.
 */
#include "e2e/fault_fixture.h"

#include <sys/wait.h>

namespace narrowfont::testing {

Launch FaultInXServer::ProgramLaunch() {
  Launch launch = ProgramInXServer::ProgramLaunch();
  launch.core_files = true;
  return launch;
}

std::string ExitFaults(const std::optional<int>& status, int expected) {
  if (!status) return "still running";
  // A child killed by signal 15 has not exited, so it does not pass for exit status 143.
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == expected) return "";
  return DescribeWaitStatus(*status) + " instead of exit status " + std::to_string(expected);
}

std::vector<std::string> CoreFiles(const std::filesystem::path& directory) {
  std::vector<std::string> cores;
  // With the error code, a directory that cannot be opened gives an empty list, not an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name == "core" || name.starts_with("core.")) cores.push_back(name);
  }
  return cores;
}

}  // namespace narrowfont::testing
