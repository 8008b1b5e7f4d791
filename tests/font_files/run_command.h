#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace narrowfont::testing {

struct CommandResult {
  int exit_status = -1;  // -1 when it could not run or did not exit normally
  std::string output;
  std::string errors;
};

// Runs a program (looked up on PATH unless it names a path) to its end, in `directory` if given,
// with stdin empty, and keeps what it wrote to stdout and stderr.
CommandResult RunCommand(const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory = {});

std::string ReadFileBytes(const std::filesystem::path& path);

// A fresh directory for one test, removed with everything in it when the object goes.
class ScratchDirectory : public ScratchFolder {
 public:
  ScratchDirectory() : ScratchFolder("fonts") {}
};

}  // namespace narrowfont::testing
