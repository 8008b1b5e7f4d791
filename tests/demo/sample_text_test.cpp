#include "demo/sample_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "render/font_sample.h"

namespace narrowfont {
namespace {

struct ReadCase {
  const char* name;
  std::string input;
  std::string kept;  // what ReadSampleText hands on
  bool more;
};

void PrintTo(const ReadCase& value, std::ostream* out) { *out << value.name; }

std::string Lines(int count, const std::string& line = "x") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

const std::string k160(160, 'a');
const std::string k159(159, 'a');
const std::string kUmlauts160 = [] {
  std::string text;
  for (int i = 0; i < 160; ++i) text += "\xc3\xa4";  // ä, two bytes each
  return text;
}();

const std::vector<ReadCase> kCases = {
    {"Empty", "", "", false},
    {"OneLine", "Hallo", "Hallo", false},
    {"LinesAsTheyAre", "a\r\nb\n\nc", "a\r\nb\n\nc", false},
    {"FortyThreeLines", Lines(43), Lines(43), false},
    {"FortyThreeLinesWithoutTheLastBreak", Lines(42) + "x", Lines(42) + "x", false},
    {"FortyFourLines", Lines(44), Lines(43), true},
    {"ManyLines", Lines(5000, "abc"), Lines(43, "abc"), true},
    {"LineOf159", k159 + "\nnext", k159 + "\nnext", false},
    {"LineOf160EndsTheReading", k160 + "\nnext", k160, true},
    {"LineOf160ThenTheEnd", k160 + "\n", k160, false},
    {"LineOf160ThenCrLf", k160 + "\r\n", k160, false},
    {"LongLine", std::string(100000, 'b'), std::string(160, 'b'), true},
    {"CharactersNotBytes", kUmlauts160 + "\nnext", kUmlauts160, true},
    {"CrOfCrLfIsNoCharacter", Lines(43, k159 + "\r"), Lines(43, k159 + "\r"), false},
    {"LoneCrIsACharacter", k159 + "\rmore", k159 + "\r", true},
    {"ByteOrderMarkIsNoCharacter", "\xEF\xBB\xBF" + k159 + "\nb", "\xEF\xBB\xBF" + k159 + "\nb",
     false},
    {"ZeroBytes", std::string(70000, '\0'), std::string(160, '\0'), true},
    {"BytesThatAreNoUtf8", std::string(300, '\x80'), std::string(160, '\x80'), true},
};

class ReadSampleTextTest : public testing::TestWithParam<ReadCase> {};

// Through a pipe, written from another thread, as a shell's pipe would.
TEST_P(ReadSampleTextTest, ReadsAsFarAsThePictureReaches) {
  // The reader goes before the writer is done: the writer's write then fails, as it should.
  std::signal(SIGPIPE, SIG_IGN);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const std::string input = GetParam().input;
  std::thread writer([&] {
    for (std::size_t at = 0; at < input.size();) {
      const ssize_t written =
          write(pipe_ends[1], input.data() + at, std::min<std::size_t>(999, input.size() - at));
      if (written <= 0) break;  // the reader has what it wanted and has gone
      at += static_cast<std::size_t>(written);
    }
    close(pipe_ends[1]);
  });
  const auto read = ReadSampleText(pipe_ends[0]);
  close(pipe_ends[0]);
  writer.join();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, GetParam().kept);
  // What the reader saw of the rest depends on how far the writer had got; more is certain
  // only where the rest came in the same read.
  if (!GetParam().more) {
    EXPECT_FALSE(read->more);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadSampleTextTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer that never closes: the text is handed on once the 43rd line is in.
TEST(ReadSampleText, DoesNotWaitForTheEndOnceThePictureIsFull) {
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const std::string lines = Lines(43, "line");
  ASSERT_EQ(write(pipe_ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  const auto read = ReadSampleText(pipe_ends[0]);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, lines);
  EXPECT_FALSE(read->more);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST(ReadSampleText, AFailedReadIsNoText) {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  errno = 0;
  EXPECT_FALSE(ReadSampleText(directory).has_value());
  EXPECT_EQ(errno, EISDIR);
  close(directory);
}

}  // namespace
}  // namespace narrowfont
