#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"

namespace narrowfont::testing {

// The program in an X server of the fault tests' own displays, able to dump core, so that a
// crash under a fault leaves the evidence behind.
class FaultInXServer : public ProgramInXServer {
 protected:
  FaultInXServer() : ProgramInXServer(kFaultDisplays) {}
  Launch ProgramLaunch() override;
};

// "" when `status` is the exit status `expected`; else what happened instead.
std::string ExitFaults(const std::optional<int>& status, int expected);

// The core files (core, core.PID) in `directory`.
std::vector<std::string> CoreFiles(const std::filesystem::path& directory);

}  // namespace narrowfont::testing
