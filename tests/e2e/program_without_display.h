#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_folder.h"

namespace narrowfont::testing {

// The program run to its end as a script runs it, with no display to be found anywhere, in a
// fresh working directory of the test's own that is removed afterwards.
class ProgramWithoutDisplay : public ::testing::Test {
 protected:
  struct Ended {
    int status = -1;  // the wait status; -1 when it did not end within 10 s
    std::string output;
    std::string errors;
  };
  // Runs it with `arguments` and `environment` on top of the test's; stdout goes to `output`
  // when given (a terminal, say), and is then not read back.
  Ended Run(const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& environment = {},
            const std::filesystem::path& output = {});

  const ScratchFolder folder_{"run"};
  const std::filesystem::path scratch_ = folder_.path();
};

}  // namespace narrowfont::testing
