/*
 * Runs the program once to its end and returns its wait status with what it wrote to stdout and
 * stderr. The folder lasts for the whole test, so files written there beforehand can be named
 * relatively, and several runs can follow one another in it.
 */
#include "e2e/program_without_display.h"

#include <chrono>

#include "e2e/program_in_x_server.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {

namespace fs = std::filesystem;

ProgramWithoutDisplay::Ended ProgramWithoutDisplay::Run(
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& output) {
  Launch launch;
  launch.arguments = {kProgram};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"};
  launch.environment = environment;
  launch.directory = scratch_;
  const fs::path kept_output = scratch_ / "program.out";
  launch.output = output.empty() ? kept_output : output;
  launch.errors = scratch_ / "program.err";
  // Leftovers of an earlier run in the same test must not be read as this one's. With stdout sent
  // elsewhere, program.out stays absent and ended.output is "".
  fs::remove(kept_output);
  fs::remove(launch.errors);
  ChildProcess program(launch);
  Ended ended;
  if (const auto status = program.WaitFor(std::chrono::seconds(10))) ended.status = *status;
  ended.output = FileBytes(kept_output);
  ended.errors = FileBytes(launch.errors);
  return ended;
}

}  // namespace narrowfont::testing
