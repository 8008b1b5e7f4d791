// --render-file on inputs of any size and shape: it reads only as far as the picture reaches,
// so its memory does not grow with the input, and a stream that never ends is drawn as soon as
// the picture is full.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "e2e/program_in_x_server.h"
#include "support/scratch_folder.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

namespace fs = std::filesystem;

constexpr long kAllowedKilobytes = 4 * 1024;  // above what --render x takes

struct Ran {
  int status = -1;
  long peak_kilobytes = 0;
  std::string output;
  std::string errors;
};

class RenderInput : public ::testing::Test {
 protected:
  // Runs it to its end, stdin from `input` (a descriptor) when given; peak memory from wait4.
  Ran Run(const std::vector<std::string>& arguments, int input = -1) {
    Launch launch;
    launch.arguments = {kProgram};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"};
    launch.directory = scratch_;
    launch.output = scratch_ / "out.png";
    launch.errors = scratch_ / "err.txt";
    launch.input_descriptor = input;
    fs::remove(launch.output);
    fs::remove(launch.errors);
    ChildProcess program(launch);
    Ran ran;
    if (const auto status = program.WaitFor(std::chrono::seconds(20))) ran.status = *status;
    ran.peak_kilobytes = program.PeakMemoryKilobytes().value_or(0);
    ran.output = FileBytes(launch.output);
    ran.errors = FileBytes(launch.errors);
    return ran;
  }

  const ScratchFolder folder_{"render-input"};
  const fs::path scratch_ = folder_.path();
};

bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

std::string TextLines(std::size_t bytes) {
  const std::string line = "Zwei flinke Boxer jagen die quirlige Eva und ihren Mops durch Sylt.\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

struct InputCase {
  const char* name;
  // Makes the input in the scratch folder; returns the TEXTFILE argument.
  std::function<std::string(const fs::path&)> make;
};

void PrintTo(const InputCase& value, std::ostream* out) { *out << value.name; }

const InputCase kInputs[] = {
    {"OneKilobyte",
     [](const fs::path& scratch) {
       std::ofstream(scratch / "small.txt", std::ios::binary) << TextLines(1024);
       return std::string("small.txt");
     }},
    {"FiftyMegabytes",
     [](const fs::path& scratch) {
       std::ofstream(scratch / "large.txt", std::ios::binary) << TextLines(50 << 20);
       return std::string("large.txt");
     }},
    {"OneGigabyteSparse",
     [](const fs::path& scratch) {
       const int file =
           open((scratch / "sparse.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
       if (file >= 0) {
         if (ftruncate(file, off_t{1} << 30) != 0) ADD_FAILURE() << "no sparse file";
         close(file);
       }
       return std::string("sparse.txt");
     }},
    {"DevZero", [](const fs::path&) { return std::string("/dev/zero"); }},
    {"DevUrandom", [](const fs::path&) { return std::string("/dev/urandom"); }},
};

class RenderInputSize : public RenderInput, public ::testing::WithParamInterface<InputCase> {};

TEST_P(RenderInputSize, TakesNoMoreMemoryThanOneCharacter) {
  const Ran baseline = Run({"--render", "x", "-"});
  ASSERT_TRUE(WIFEXITED(baseline.status) && WEXITSTATUS(baseline.status) == 0)
      << DescribeWaitStatus(baseline.status) << baseline.errors;
  const std::string textfile = GetParam().make(scratch_);
  const Ran ran = Run({"--render-file", textfile, "-"});
  ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)
      << DescribeWaitStatus(ran.status) << ran.errors;
  EXPECT_TRUE(IsPng(ran.output));
  EXPECT_LE(ran.peak_kilobytes, baseline.peak_kilobytes + kAllowedKilobytes)
      << "--render x took " << baseline.peak_kilobytes << " KB";
  std::cout << GetParam().name << ": " << ran.peak_kilobytes << " KB at peak, --render x "
            << baseline.peak_kilobytes << " KB\n";
}

INSTANTIATE_TEST_SUITE_P(Inputs, RenderInputSize, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe whose writer stays: 43 lines are all the picture holds, so it is drawn without waiting
// for the end, which never comes while the test holds the pipe open.
TEST_F(RenderInput, NeverClosingPipeIsDrawnOnceThePictureIsFull) {
  const Ran baseline = Run({"--render", "x", "-"});
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  std::string lines;
  for (int i = 0; i < 43; ++i) lines += "Zeile " + std::to_string(i) + "\n";
  ASSERT_EQ(write(pipe_ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  const Ran ran = Run({"--render-file", "-", "-"}, pipe_ends[0]);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)
      << DescribeWaitStatus(ran.status) << ran.errors;
  EXPECT_TRUE(IsPng(ran.output));
  EXPECT_EQ(ran.errors, "");
  EXPECT_LE(ran.peak_kilobytes, baseline.peak_kilobytes + kAllowedKilobytes);
}

// "-" is standard input now; a file of that name is still reached as ./-.
TEST_F(RenderInput, DashIsStandardInputAndDotSlashDashTheFile) {
  std::ofstream(scratch_ / "-", std::ios::binary) << "from the file\n";
  std::ofstream(scratch_ / "in.txt", std::ios::binary) << "from the pipe\n";
  const int input = open((scratch_ / "in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  const Ran from_input = Run({"--render-file", "-", "-"}, input);
  close(input);
  const Ran from_file = Run({"--render-file", "./-", "-"});
  const Ran as_argument = Run({"--render", "from the pipe", "-"});
  ASSERT_TRUE(IsPng(from_input.output)) << from_input.errors;
  ASSERT_TRUE(IsPng(from_file.output)) << from_file.errors;
  EXPECT_EQ(from_input.output, as_argument.output);
  EXPECT_NE(from_file.output, from_input.output);
}

// What it replaced is told, one line, and a byte-order mark or the CR of CRLF is no character
// it replaced; a text the font shows whole is drawn without a word.
TEST_F(RenderInput, TellsHowManyCharactersItReplaced) {
  struct Told {
    const char* text;
    const char* errors;
  };
  const Told cases[] = {
      {"Hallo Welt\r\nzweite Zeile\r\n", ""},
      {"\xEF\xBB\xBFHallo\n", ""},
      {"Gr\xC3\xBC\xC3\x9F"
       "e\n",
       ""},
      {"a\tb\n", "narrowfont: 1 character the font lacks is shown as '?'\n"},
      {"\xE2\x82\xAC \xE2\x82\xAC\n\x01",
       "narrowfont: 3 characters the font lacks are shown as '?'\n"},
  };
  for (const Told& told : cases) {
    SCOPED_TRACE(told.text);
    std::ofstream(scratch_ / "text.txt", std::ios::binary) << told.text;
    const Ran ran = Run({"--render-file", "text.txt", "-"});
    EXPECT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) << ran.errors;
    EXPECT_EQ(ran.errors, told.errors);
  }
  const Ran argument = Run({"--render", "x\x7fy", "-"});
  EXPECT_EQ(argument.errors, "narrowfont: 1 character the font lacks is shown as '?'\n");
}

}  // namespace
}  // namespace narrowfont::testing
