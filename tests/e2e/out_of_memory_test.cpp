// Every way the program runs, under every address-space limit (ulimit -v) that lets it start:
// an allocation that fails is one line and status 1, never an abort, a core or a half-told end.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/fault_fixture.h"
#include "support/scratch_folder.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kKilobyte = 1024;

// In kilobytes: from where the dynamic loader cannot map the libraries, in fine steps through
// where the program's own allocations begin to fail, then coarser past where every run fits.
std::vector<std::uint64_t> Limits() {
  std::vector<std::uint64_t> limits;
  for (std::uint64_t limit = 16 * 1024; limit < 40 * 1024; limit += 256) limits.push_back(limit);
  for (std::uint64_t limit = 40 * 1024; limit <= 96 * 1024; limit += 2048) limits.push_back(limit);
  return limits;
}

struct Run {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const Run& value, std::ostream* out) { *out << value.name; }

const Run kRuns[] = {
    {"Render", {"--render", "Hallo Welt", "-"}},
    {"RenderFile", {"--render-file", "text.txt", "-"}},
    {"RenderFileFromInput", {"--render-file", "-", "-"}},
    {"Screenshot", {"--screenshot", "-"}},
    {"ExportBdf", {"--export", "bdf", "-"}},
    {"ExportPsf", {"--export", "psf", "-"}},
    {"ExportHeader", {"--export", "header", "-"}},
    {"ExportSpecimen", {"--export", "specimen", "-"}},
    {"Help", {"--help"}},
    {"Refusal", {"--pitch", "3"}},
    {"NoDisplay", {}},
};

class UnderAddressSpaceLimits : public ::testing::TestWithParam<Run> {};

TEST_P(UnderAddressSpaceLimits, FailsInOneLineOrSucceeds) {
  const ScratchFolder folder("memory");
  const std::filesystem::path& scratch = folder.path();
  std::ofstream(scratch / "text.txt") << "Zwei flinke Boxer\njagen die quirlige Eva\n";
  int started = 0;
  int succeeded = 0;
  for (const std::uint64_t limit : Limits()) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    Launch launch;
    launch.arguments = {kProgram};
    launch.arguments.insert(launch.arguments.end(), GetParam().arguments.begin(),
                            GetParam().arguments.end());
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"};
    launch.directory = scratch;
    launch.input = scratch / "text.txt";
    launch.output = scratch / "program.out";
    launch.errors = scratch / "program.err";
    launch.address_space = limit * kKilobyte;
    launch.core_files = true;
    std::filesystem::remove(launch.output);
    std::filesystem::remove(launch.errors);
    ChildProcess program(launch);
    const auto status = program.WaitFor(10s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    const std::string errors = FileBytes(launch.errors);
    // Too little for the libraries: the program never began.
    if (errors.find("error while loading shared libraries") != std::string::npos) continue;
    ++started;
    ASSERT_TRUE(WIFEXITED(*status)) << DescribeWaitStatus(*status) << "\n" << errors;
    const int code = WEXITSTATUS(*status);
    const auto lines = Lines(errors);
    if (code == 0) {
      ++succeeded;
      continue;
    }
    // A refusal still refuses, if memory lets it get that far.
    const bool refused = code == 2 && GetParam().name == std::string("Refusal");
    EXPECT_TRUE(code == 1 || refused) << errors;
    ASSERT_EQ(lines.size(), 1U) << errors;
    EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
    EXPECT_EQ(lines[0].find("std::"), std::string::npos) << "no plain words: " << lines[0];
  }
  EXPECT_GT(started, 0) << "never started";
  EXPECT_TRUE(CoreFiles(scratch).empty());
  // Where the limit is generous every run does its work; the no-display run ends with its line.
  if (GetParam().name != std::string("NoDisplay") && GetParam().name != std::string("Refusal")) {
    EXPECT_GT(succeeded, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, UnderAddressSpaceLimits, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
