#include "hosts/terminal/terminal_abilities.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace narrowfont {

namespace {

// The kitty graphics query loads a one-pixel image without keeping it.
constexpr std::string_view kKittyQuestion = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Bounds to what a screen can have: a number beyond them is a broken or hostile answer, and the
// program goes on as if it had not been told. Wider than any screen made (15360 pixels), and
// cells larger than any font a terminal would use.
constexpr int kMostScreenPixels = 1 << 15;
constexpr int kMostCellPixels = 1 << 10;
constexpr int kMostColourRegisters = 1 << 16;

int Bounded(int value, int most) { return value > 0 && value <= most ? value : 0; }

}  // namespace

// The sixel geometry (XTSMGRAPHICS: xterm's follows the window), the text area and the cell size
// in pixels, and last the primary device attributes.
const char* const kSizeQuestions =
    "\x1b[?2;1;0S"
    "\x1b[14t"
    "\x1b[16t"
    "\x1b[c";

bool BehindMultiplexer() {
  if (std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr) return true;
  // Over ssh the variables stay behind, but the multiplexer's own TERM comes along.
  const char* term = std::getenv("TERM");
  return term != nullptr && (StartsWith(term, "screen") || StartsWith(term, "tmux"));
}

std::string AbilityQuestions(bool behind_multiplexer) {
  std::string questions;
  if (!behind_multiplexer) questions += kKittyQuestion;
  // The colour registers come first: XTSMGRAPHICS's first item.
  questions += "\x1b[?1;1;0S";
  questions += kSizeQuestions;
  return questions;
}

void NoteReply(const TerminalReply& reply, TerminalAbilities& abilities) {
  const std::vector<int>& n = reply.numbers;
  // A size in pixels, of the window or of one cell.
  const auto pixels = [&](std::size_t i) { return Bounded(n[i], kMostScreenPixels); };
  const auto cell = [&](std::size_t i) { return Bounded(n[i], kMostCellPixels); };
  switch (reply.kind) {
    case TerminalReply::Kind::kDeviceAttributes:
      abilities.answered = true;
      // The first number is the terminal's class; the attributes follow.
      for (std::size_t i = 1; i < n.size(); ++i) {
        if (n[i] == 4) abilities.sixel = true;
      }
      break;
    case TerminalReply::Kind::kGraphicsAttribute:
      if (n.size() >= 3 && n[0] == 1 && n[1] == 0)
        abilities.colour_registers = Bounded(n[2], kMostColourRegisters);
      if (n.size() >= 4 && n[0] == 2 && n[1] == 0) {
        abilities.sixel_max_width = pixels(2);
        abilities.sixel_max_height = pixels(3);
      }
      break;
    case TerminalReply::Kind::kWindowReport:
      if (n.size() >= 3 && n[0] == 4) {
        abilities.window_height_pixels = pixels(1);
        abilities.window_width_pixels = pixels(2);
      }
      if (n.size() >= 3 && n[0] == 6) {
        abilities.cell_height_pixels = cell(1);
        abilities.cell_width_pixels = cell(2);
      }
      break;
    case TerminalReply::Kind::kKittyGraphics:
      if (!n.empty() && n[0] == 31 && reply.text == "OK") abilities.kitty_graphics = true;
      break;
    case TerminalReply::Kind::kStatusReport:
    case TerminalReply::Kind::kOther:
      break;
  }
}

TerminalAbilities AskTerminal(TerminalSession& session, TerminalInput& input, int timeout_ms,
                              std::vector<KeyEvent>& keys) {
  using Clock = std::chrono::steady_clock;
  TerminalAbilities abilities;
  abilities.sixel_whole_bands = std::getenv("KONSOLE_VERSION") != nullptr;
  session.Send(AbilityQuestions(BehindMultiplexer()));
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!abilities.answered && !session.gone() && TerminalSession::EndSignal() == 0 &&
         Clock::now() < deadline) {
    input.Feed(session.Wait(deadline));
    while (const auto token = input.Next(true)) {
      if (token->reply && token->reply->kind == TerminalReply::Kind::kStatusReport) {
        session.StatusAnswered();
      } else if (token->reply) {
        NoteReply(*token->reply, abilities);
      }
      if (token->key) keys.push_back(*token->key);
    }
  }
  return abilities;
}

}  // namespace narrowfont
