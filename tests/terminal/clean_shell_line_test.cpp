// The edge of each run, where the terminal's answers and the user's keys and pastes meet the
// shell: whatever the link does to them, the shell reads nothing of them after the program, and
// only a key, a signal or a refusal ends it. Each case plays the terminal on a pty: it answers the
// questions (whole, in pieces, late or never), types, pastes and signals, and then reads what the
// program left for the shell.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/pty_terminal.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Longer than the quiet time after which a key would have ended it: an answer or a piece of one
// taken for a key shows as an end before the key that follows this much later.
constexpr milliseconds kKeyAfterAnswers = 1200ms;

constexpr std::string_view kLastQuestion = "\x1b[c";

// What the terminal does, `after` the step before it (the first: after the questions came). Once
// the answers to the questions are out, it answers the status reports the program asks.
struct Step {
  milliseconds after;
  std::string bytes;      // typed, or
  int signal_number = 0;  // sent to the program
};

struct Edge {
  std::string name;
  std::vector<Step> steps;
  std::string status = "exit status 0";
  std::vector<std::string> arguments = {"--terminal"};
  Environment environment = {};
  const char* shows = nullptr;  // what the program must have drawn, if anything in particular
};
void PrintTo(const Edge& value, std::ostream* out) { *out << value.name; }

// A terminal without graphics, as tmux answers: colour registers, then the device attributes.
const std::string kAnswers = "\x1b[?1;0;256S\x1b[?62;22c";
// A sixel terminal.
const std::string kSixelAnswers = "\x1b[?1;0;256S\x1b[?62;4;22c";

// Twenty commands, which a shell would run.
std::string Commands(const std::string& tag) {
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "touch ran-" + tag + std::to_string(i) + "\r";
  return lines;
}

std::vector<Step> Split(const std::string& bytes, const std::vector<std::size_t>& cuts,
                        milliseconds gap) {
  std::vector<Step> steps;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    steps.push_back({steps.empty() ? 0ms : gap, bytes.substr(from, cut - from)});
    from = cut;
  }
  steps.push_back({steps.empty() ? 0ms : gap, bytes.substr(from)});
  return steps;
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

std::string Milliseconds(milliseconds gap) { return std::to_string(gap.count()) + "ms"; }

std::vector<Edge> Edges() {
  std::vector<Edge> edges;
  // The answers whole, then a key: the ordinary run.
  edges.push_back({"AnswersWholeKeyAfter", {{0ms, kAnswers}, {kKeyAfterAnswers, "q"}}});
  // Split in two and three pieces by the link, at each kind of place and at gaps short and long.
  const std::vector<std::pair<std::string, std::vector<std::size_t>>> cuts = {
      {"AfterEsc", {1}},       {"InTheFirst", {5}},  {"InTheLast", {17}},
      {"BeforeTheLast", {11}}, {"InThree", {2, 16}}, {"InThreeAfterEscs", {1, 12}},
  };
  for (const auto& [where, at] : cuts) {
    for (const milliseconds gap : {30ms, 200ms, 700ms}) {
      edges.push_back({"Answers" + where + Milliseconds(gap),
                       Then(Split(kAnswers, at, gap), {{kKeyAfterAnswers, "q"}})});
    }
  }
  // The key before the answers (a key pressed at once, or any key over a slow link): the answers
  // still come, late, and must not reach the shell.
  for (const milliseconds late : {500ms, 2000ms, 4000ms}) {
    edges.push_back({"KeyBeforeAnswersLate" + Milliseconds(late), {{0ms, "q"}, {late, kAnswers}}});
  }
  edges.push_back(
      {"KeyBeforeAnswersInPieces", Then({{0ms, "x"}}, Split(kAnswers, {1, 15}, 600ms))});
  edges.push_back(
      {"KeyDuringTheAnswers", {{0ms, "\x1b[?1;0;256S"}, {100ms, "q"}, {600ms, "\x1b[?62;22c"}}});
  for (const milliseconds late : {500ms, 1500ms, 4000ms}) {
    edges.push_back(
        {"KeyAfterAnswersLate" + Milliseconds(late), {{late, kAnswers}, {kKeyAfterAnswers, "q"}}});
  }
  // A terminal that never answers: the key is heard, and the shell gets the terminal once the
  // answers could have come.
  edges.push_back({"NoAnswersAtAll", {{200ms, "q"}}});
  // The Esc key: before the answers it could be their start, so it waits for them; after them it
  // is the Esc key at once.
  edges.push_back({"EscapeBeforeAnswers", {{0ms, "\x1b"}, {700ms, kAnswers}}});
  edges.push_back({"EscapeAfterAnswers", {{0ms, kAnswers}, {300ms, "\x1b"}}});
  // Pastes, their start marker split by the link, and pastes no marker brackets that pause.
  const std::string paste = "\x1b[200~" + Commands("b") + "\x1b[201~";
  for (const std::size_t cut : {1, 2, 4, 5}) {
    for (const milliseconds gap : {30ms, 300ms}) {
      edges.push_back({"PasteStartCutAt" + std::to_string(cut) + "By" + Milliseconds(gap),
                       Then({{0ms, kAnswers}}, Split(paste, {cut}, gap))});
    }
  }
  edges.push_back(
      {"PasteEndCut", Then({{0ms, kAnswers}}, Split(paste, {paste.size() - 3}, 300ms))});
  edges.push_back({"PasteBeforeAnswers", Then(Split(paste, {3}, 100ms), {{400ms, kAnswers}})});
  // The quiet time is what keeps these from the shell: pauses of 300 ms in a paste no marker
  // brackets.
  edges.push_back(
      {"UnbracketedPastePausing300ms",
       {{0ms, kAnswers}, {300ms, Commands("u")}, {300ms, Commands("v")}, {300ms, Commands("w")}}});
  // A terminal that chose itself and cannot show block characters here refuses, but only once
  // the terminal has said it has no graphics; one that has them draws without UTF-8.
  edges.push_back(
      {"RefusalAfterLateAnswers", {{1000ms, kAnswers}}, "exit status 1", {}, {{"LANG", "C"}}});
  edges.push_back({"RefusalWithoutAnswers", {}, "exit status 1", {}, {{"LANG", std::nullopt}}});
  edges.push_back({"SixelWithoutUtf8",
                   {{1000ms, kSixelAnswers}, {kKeyAfterAnswers, "q"}},
                   "exit status 0",
                   {},
                   {{"LANG", std::nullopt}},
                   "\x1bP9;1;0q"});
  // Every ending signal, before the answers and after them.
  const std::vector<std::pair<const char*, int>> signals = {
      {"Hup", SIGHUP},   {"Int", SIGINT},   {"Quit", SIGQUIT}, {"Term", SIGTERM},
      {"Alrm", SIGALRM}, {"Usr1", SIGUSR1}, {"Usr2", SIGUSR2}, {"Vtalrm", SIGVTALRM},
      {"Prof", SIGPROF}, {"Xcpu", SIGXCPU}};
  for (const auto& [name, number] : signals) {
    edges.push_back({std::string("Sig") + name + "BeforeAnswers",
                     {{0ms, "", number}, {800ms, kAnswers}},
                     "exit status " + std::to_string(128 + number)});
  }
  edges.push_back({"SigtermAfterAnswers",
                   {{0ms, kAnswers}, {300ms, "", SIGTERM}},
                   "exit status " + std::to_string(128 + SIGTERM)});
  // A signal at once after the answers, and a paste no marker brackets just after it: the line
  // was quiet only since the answers, so the paste is still passed over.
  edges.push_back({"SigtermThenUnbracketedPaste",
                   {{0ms, kAnswers}, {0ms, "", SIGTERM}, {300ms, Commands("s")}},
                   "exit status " + std::to_string(128 + SIGTERM)});
  // A paste ends it, and a signal comes while the rest of the paste is passed over: the rest is
  // passed over all the same, and the paste is what ended it.
  edges.push_back({"SigtermWhileAPasteIsPassedOver",
                   {{0ms, kAnswers},
                    {200ms, paste.substr(0, 40)},
                    {100ms, "", SIGTERM},
                    {300ms, paste.substr(40)}}});
  return edges;
}

class CleanShellLine : public ::testing::TestWithParam<Edge> {};

TEST_P(CleanShellLine, LeavesTheShellNothingAndEndsOnlyAsAsked) {
  const Edge& edge = GetParam();
  PtyTerminal terminal(120, 40, 1200, 800);
  ASSERT_TRUE(terminal.ok());
  terminal.Start(edge.arguments, edge.environment);
  ASSERT_TRUE(terminal.ReadUntil(kLastQuestion, 3s)) << "no questions";
  for (std::size_t i = 0; i < edge.steps.size(); ++i) {
    const Step& step = edge.steps[i];
    // Whatever ended it, it is still there to take the terminal's next bytes.
    const std::string early = terminal.AwaitEnd(step.after);
    ASSERT_EQ(early, "") << "ended before step " << i;
    if (step.signal_number != 0) {
      ASSERT_EQ(kill(terminal.pid(), step.signal_number), 0);
    } else {
      ASSERT_TRUE(terminal.Type(step.bytes));
    }
    // Its answers to the questions are out: from here on it confirms what it reads, as every
    // terminal does, in order after them.
    if (step.bytes.find("22c") != std::string::npos) terminal.AnswerQuestions("");
  }
  // 5 s after the questions at the most, and a paste's end.
  EXPECT_EQ(terminal.AwaitEnd(12s), edge.status);
  EXPECT_EQ(terminal.LeftForTheShell(), "") << "left for the shell";
  EXPECT_EQ(terminal.SettingsFault(), "");
  EXPECT_NE(terminal.output().rfind(kGiveBackEnd), std::string::npos) << "not given back";
  if (edge.shows != nullptr) {
    EXPECT_NE(terminal.output().find(edge.shows), std::string::npos) << "not drawn as it can";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, CleanShellLine, ::testing::ValuesIn(Edges()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace narrowfont::testing
