// PrintScreen where saving cannot go as usual: the working directory gone, the next name taken, a
// file-size limit, and a standard output whose reader has gone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <thread>
#include <utility>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kKeyEndStatus = 0;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What a directory holds, name by name: a file's bytes, a link's target, or a directory.
std::map<std::string, std::string> Contents(const fs::path& directory) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const auto status = entry.symlink_status();
    std::string what;
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      what = "file: " + FileBytes(entry.path());
    } else {
      what = "something else";
    }
    contents[entry.path().filename().string()] = what;
  }
  return contents;
}

// One more line on stderr, starting with the program's name, and no second one soon after.
std::string OneMoreLineFaults(std::size_t lines_before,
                              const std::function<std::string()>& errors) {
  std::vector<std::string> lines;
  if (!Eventually([&] { return (lines = Lines(errors())).size() > lines_before; }, 5s)) {
    return "nothing said on stderr";
  }
  std::this_thread::sleep_for(300ms);
  lines = Lines(errors());
  if (lines.size() != lines_before + 1) return "more than one line: " + errors();
  if (!lines.back().starts_with("narrowfont: ")) return "not the program's line: " + lines.back();
  return "";
}

TEST_F(FaultInXServer, PrintScreenInARemovedDirectorySaysSoInOneLineAndGoesOn) {
  const std::size_t lines_before = Lines(ErrorText()).size();
  ASSERT_TRUE(fs::remove(working_directory_));
  ASSERT_TRUE(PressKey("Print"));
  EXPECT_EQ(OneMoreLineFaults(lines_before, [&] { return ErrorText(); }), "");
  EXPECT_TRUE(program_->Running()) << "ended: " << EndOfProgram();

  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
  for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("narrowfont_"))
        << "a picture went to " << entry.path();
  }
}

// A file-size limit (ulimit -f) smaller than a picture: the write fails like a full disk would.
class SizeLimitedPrintScreen : public FaultInXServer {
 protected:
  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    launch.file_size = 1000;  // the picture is several kilobytes; stderr's lines fit
    return launch;
  }
};

TEST_F(SizeLimitedPrintScreen, SaysSoInOneLineLeavesNothingAndGoesOn) {
  const std::size_t lines_before = Lines(ErrorText()).size();
  ASSERT_TRUE(PressKey("Print"));
  EXPECT_EQ(OneMoreLineFaults(lines_before, [&] { return ErrorText(); }), "");
  EXPECT_NE(ErrorText().find("File too large"), std::string::npos) << ErrorText();
  EXPECT_TRUE(program_->Running()) << "ended: " << EndOfProgram();
  EXPECT_EQ(Contents(working_directory_), (std::map<std::string, std::string>{}));

  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

// The "saved" lines go to a pipe whose reader has gone: a courtesy lost, nothing more.
class PrintScreenIntoAClosedPipe : public FaultInXServer {
 protected:
  void PrepareWorkingDirectory() override { ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0); }
  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    launch.output_descriptor = pipe_[1];
    return launch;
  }
  void TearDown() override {
    for (const int end : pipe_) {
      if (end >= 0) close(end);
    }
    FaultInXServer::TearDown();
  }
  int pipe_[2] = {-1, -1};
};

TEST_F(PrintScreenIntoAClosedPipe, SavesEveryPictureAndGoesOn) {
  close(std::exchange(pipe_[0], -1));
  close(std::exchange(pipe_[1], -1));
  const std::string errors_before = ErrorText();
  std::string time_text;
  for (const char* name : {"narrowfont_0001.png", "narrowfont_0002.png", "narrowfont_0003.png"}) {
    ASSERT_TRUE(PressKey("Print"));
    EXPECT_EQ(ScreenshotFaults(name, time_text), "") << name;
  }
  EXPECT_TRUE(program_->Running()) << "ended: " << EndOfProgram();
  EXPECT_EQ(ErrorText(), errors_before);
  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
}

// Something already at narrowfont_0001.png, put there before the program starts, and a
// directory beside the working one that a link may point into.
struct Planting {
  const char* name;
  void (*plant)(const fs::path& first_name, const fs::path& outside);
};

// Named by what it stands for, in the test log.
void PrintTo(const Planting& value, std::ostream* out) { *out << value.name; }

class PlantedFirstName : public FaultInXServer, public ::testing::WithParamInterface<Planting> {
 protected:
  void PrepareWorkingDirectory() override {
    outside_ = scratch_ / "outside";
    fs::create_directory(outside_);
    GetParam().plant(working_directory_ / "narrowfont_0001.png", outside_);
    planted_ = Contents(working_directory_);
    outside_before_ = Contents(outside_);
  }

  fs::path outside_;
  std::map<std::string, std::string> planted_;
  std::map<std::string, std::string> outside_before_;
};

TEST_P(PlantedFirstName, IsLeftAsItWasAndThePictureTakesTheNextNumber) {
  const std::string errors_before = ErrorText();
  ASSERT_TRUE(PressKey("Print"));
  std::string time_text;
  EXPECT_EQ(ScreenshotFaults("narrowfont_0002.png", time_text), "");

  auto expected = planted_;
  expected["narrowfont_0002.png"] =
      "file: " + FileBytes(working_directory_ / "narrowfont_0002.png");
  EXPECT_EQ(Contents(working_directory_), expected);
  EXPECT_EQ(Contents(outside_), outside_before_) << "written through the link";
  EXPECT_EQ(ErrorText(), errors_before);
  EXPECT_TRUE(program_->Running()) << "ended: " << EndOfProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, PlantedFirstName,
    ::testing::Values(Planting{"File",
                               [](const fs::path& first, const fs::path&) {
                                 WriteFile(first, "an earlier picture, kept byte for byte\n");
                               }},
                      Planting{"LinkToAFileElsewhere",
                               [](const fs::path& first, const fs::path& outside) {
                                 WriteFile(outside / "victim",
                                           "must not be written through a link\n");
                                 fs::create_symlink(outside / "victim", first);
                               }},
                      Planting{"LinkToNothingYet",
                               [](const fs::path& first, const fs::path& outside) {
                                 fs::create_symlink(outside / "would-be-created", first);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
