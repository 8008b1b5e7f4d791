#include "e2e/program_in_x_server.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "e2e/headless_frame.h"
#include "support/clock_reader.h"

namespace narrowfont::testing {

using namespace std::chrono_literals;

// The shape is checked before the values, because std::stoi throws where no number starts.
// "23:59:59" passes, "24:00:00" fails on its hour, and "9:05:00" fails on its length of 7.
bool IsTimeOfDay(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(3, 2)) < 60 &&
         std::stoi(text.substr(6, 2)) < 60;
}

// A file that cannot be opened gives "", the same as an empty one, so a caller that must tell them
// apart has to check for the file itself.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An empty line in the middle is kept but none is added after a final line end: "a\n\nb\n" gives
// "a", "" and "b", and "" gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void ProgramInXServer::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "narrowfont-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place. scratch_ is set only once that worked,
  // so an empty scratch_ tells TearDown there is no folder to remove.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
  scratch_ = pattern;
  working_directory_ = scratch_ / "run";
  std::filesystem::create_directory(working_directory_);

  server_ = std::make_unique<VirtualXServer>(scratch_ / "xvfb.log", displays_, screen_);
  ASSERT_TRUE(server_->ready()) << "no Xvfb could start on any display from :" << displays_.first
                                << " to :" << displays_.last << "\n"
                                << FileBytes(scratch_ / "xvfb.log");
  x_ = std::make_unique<XConnection>(server_->display_name());
  ASSERT_TRUE(x_->open()) << "cannot connect to " << server_->display_name();

  PrepareWorkingDirectory();
  // An ASSERT in the override returns from the override alone, so its failure has to be looked for
  // here before the program is started.
  if (HasFatalFailure()) return;
  program_ = std::make_unique<ChildProcess>(ProgramLaunch());
  ASSERT_TRUE(program_->started());
  // Generous: a window usually shows within a second, but a machine also running browsers and
  // emulated consoles in parallel once took longer than ten; the wait ends as soon as it shows.
  Eventually([&] { return (window_ = x_->FindShownWindow(kWindowTitle)) || !program_->Running(); },
             30s);
  // The wait also stops when the program ends, so an early exit fails here without using up the 30
  // s.
  ASSERT_TRUE(window_) << "no window titled \"" << kWindowTitle << "\" appeared; the program "
                       << (program_->Running() ? "is still running" : "ended: " + EndOfProgram());
}

Launch ProgramInXServer::ProgramLaunch() {
  Launch launch;
  launch.arguments = {kProgram};
  // The window belongs in the test's X server, never in a Wayland session around the test.
  launch.environment = {{"DISPLAY", server_->display_name()}, {"SDL_VIDEODRIVER", "x11"}};
  launch.directory = working_directory_;
  launch.output = scratch_ / "program.out";
  launch.errors = scratch_ / "program.err";
  return launch;
}

void ProgramInXServer::TearDown() {
  // gtest calls this even after SetUp failed, when some of these pointers are still null. The
  // program goes before its server, and its stderr is read before the folder is removed.
  program_.reset();
  if (HasFailure() && !scratch_.empty()) {
    std::cerr << "the program's stderr:\n" << ErrorText() << "(end)\n";
  }
  x_.reset();
  server_.reset();
  std::error_code ignored;
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
}

std::string ProgramInXServer::EndOfProgram() {
  const auto status = program_->WaitFor(0ms);
  return status ? DescribeWaitStatus(*status) : "still running";
}

bool ProgramInXServer::Xdotool(const std::vector<std::string>& arguments) {
  Launch launch;
  launch.arguments = {"xdotool"};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.environment = {{"DISPLAY", server_->display_name()}};
  return RunTool(launch);
}

// Through the X server's test extension, as a keyboard types, once the window has the focus.
// xdotool's key right after its windowfocus would send the window a synthetic event whenever the
// focus has moved on meanwhile (a window manager moves it as it takes a window in), and such an
// event passes by the window manager's grabs.
bool ProgramInXServer::PressKey(const std::string& key) {
  const std::string window = std::to_string(*window_);
  if (!Eventually(
          [&] {
            return Xdotool({"windowfocus", "--sync", window}) && x_->HasFocus(*window_);
          },
          30s)) {
    return false;
  }
  return Xdotool({"key", key});
}

PngFrame ProgramInXServer::AwaitScreenshot(const std::string& name) {
  PngFrame frame;
  // Stands if the file never appears. Once it exists, each read replaces the frame, so a
  // half-written PNG is tried again and the last read error is what a timeout returns.
  frame.error = name + " did not appear";
  const auto path = working_directory_ / name;
  Eventually(
      [&] { return std::filesystem::exists(path) && (frame = ReadPngFrame(path)).error.empty(); },
      5s);
  return frame;
}

std::string ProgramInXServer::ScreenshotFaults(const std::string& name, std::string& time_text) {
  const PngFrame frame = AwaitScreenshot(name);
  if (!frame.error.empty()) return frame.error;
  const auto clock = ReadClockText(frame.pixels);
  if (!clock || !IsTimeOfDay(*clock)) return "the clock shows no time of day";
  // Set before the comparison, so the caller has the time even when pixels differ; the earlier
  // returns leave time_text as it was.
  time_text = *clock;
  return FrameDifferences(frame.pixels, HeadlessFrame(time_text));
}

}  // namespace narrowfont::testing
