/*
 * Forks a child whose stdout and stderr go to two files in a scratch directory, waits for it to
 * end, then reads both files back into the result. Files rather than pipes mean the child can't
 * stall on a full pipe while the parent only waits. The argument array and paths are built before
 * the fork, so the child has little left to do but system calls.
 */
#include "font_files/run_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace narrowfont::testing {

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

CommandResult RunCommand(const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory) {
  ScratchDirectory capture;
  const std::string output_path = (capture.path() / "out").string();
  const std::string errors_path = (capture.path() / "err").string();
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || errors < 0) _exit(127);
    dup2(input, 0);
    dup2(output, 1);
    dup2(errors, 2);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves without flushing the stdio buffers copied from
    // the parent, which would otherwise be written twice.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  CommandResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadFileBytes(output_path);
  result.errors = ReadFileBytes(errors_path);
  return result;
}

}  // namespace narrowfont::testing
