#include "hosts/terminal/terminal_front_end.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "hosts/files/shell_quoted.h"
#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/graphics_picture.h"
#include "platform/screen/whole_factors.h"

namespace narrowfont {
namespace {

// The rest of an escape sequence follows its Esc at once; a lone Esc is the Esc key.
constexpr std::chrono::milliseconds kSequenceWait{25};

// An ending signal's grace outlasts the longest the give-back waits for the terminal.
static_assert(std::chrono::seconds(TerminalSession::kEndGraceSeconds) >=
              std::max(kAnswerBound, kPasteLimit) + std::chrono::seconds(1));

bool TrueColourTerminal() {
  const char* colour_term = std::getenv("COLORTERM");
  if (colour_term == nullptr) return false;
  const std::string_view value = colour_term;
  return value == "truecolor" || value == "24bit";
}

}  // namespace

std::unique_ptr<TerminalPicture> ChooseTerminalPicture(const TerminalAbilities& abilities,
                                                       const TerminalSize& size, bool true_colour) {
  // Whatever the terminal claims, sizes are held to a real screen's and products taken wide.
  auto bounded = [](long long pixels) {
    return static_cast<int>(std::clamp<long long>(pixels, 0, kLargestPixels));
  };
  // Pixels as the terminal told them, through the window size or its answers.
  const int width =
      bounded(size.width_pixels > 0 ? size.width_pixels : abilities.window_width_pixels);
  const int height =
      bounded(size.height_pixels > 0 ? size.height_pixels : abilities.window_height_pixels);
  const int columns = bounded(size.columns);
  const int rows = bounded(size.rows);
  int cell_width = bounded(abilities.cell_width_pixels);
  int cell_height = bounded(abilities.cell_height_pixels);
  if ((cell_width <= 0 || cell_height <= 0) && columns > 0 && rows > 0) {
    cell_width = width / columns;
    cell_height = height / rows;
  }
  const bool pixels_known = width > 0 && height > 0 && cell_width > 0 && cell_height > 0;
  const bool sixel =
      abilities.sixel && (abilities.colour_registers == 0 || abilities.colour_registers >= 16);
  if (pixels_known && columns > 0 && rows > 1 && (sixel || abilities.kitty_graphics)) {
    const int text_width = bounded(1LL * columns * cell_width);
    // One row spare below: a picture that reaches the last row would scroll the screen.
    const int text_height = bounded(1LL * (rows - 1) * cell_height);
    const int max_width = sixel ? bounded(abilities.sixel_max_width) : 0;
    const int max_height = sixel ? bounded(abilities.sixel_max_height) : 0;
    const int room_width = max_width > 0 ? std::min(text_width, max_width) : text_width;
    const int room_height = max_height > 0 ? std::min(text_height, max_height) : text_height;
    const auto [scale_x, scale_y] = FourToThreeFactors(room_width, room_height);
    if (scale_x > 0) {
      PixelPlacement placement{.scale_x = scale_x,
                               .scale_y = scale_y,
                               .cell_width = cell_width,
                               .cell_height = cell_height,
                               .columns = columns,
                               .rows = rows,
                               .max_width = max_width,
                               .max_height = max_height,
                               .whole_sixel_bands = abilities.sixel_whole_bands};
      // Centred in whole cells.
      const int margin_x = std::max(0, (text_width - kScreenWidth * scale_x) / 2);
      const int margin_y = std::max(0, (text_height - kScreenHeight * scale_y) / 2);
      placement.left = margin_x / cell_width;
      placement.top = margin_y / cell_height;
      // A sixel image starts at a cell's corner; a kitty image may start anywhere in its cell.
      if (sixel) return std::make_unique<SixelPicture>(placement);
      placement.offset_x = margin_x % cell_width;
      placement.offset_y = margin_y % cell_height;
      return std::make_unique<KittyPicture>(placement);
    }
  }
  const double cell_aspect =
      cell_width > 0 && cell_height > 0 ? static_cast<double>(cell_height) / cell_width : 2.0;
  return std::make_unique<CellPicture>(FitCells(columns, rows, cell_aspect),
                                       true_colour ? CellColours::kTrueColour : CellColours::k256);
}

void TerminalFrontEnd::EnterGraphics() {
  if (!session_.open()) {
    if (!by_hand_) {
      const std::string why = WhyNoPicture(std::getenv("TERM"));
      if (!why.empty()) throw NoDisplay(why);
    }
    std::string why;
    if (!session_.Open(why)) throw NoDisplay(why);
    // Sixel and kitty graphics need no UTF-8: where block characters could not be shown, the
    // terminal has all of its time to say that it has graphics.
    const bool blocks_refused = !by_hand_ && !WhyNoBlocks(CharacterLocale()).empty();
    const int timeout_ms = blocks_refused
                               ? static_cast<int>(std::chrono::milliseconds(kAnswerBound).count())
                               : kTerminalAnswerTimeoutMs;
    const WakeTime asked = WakeTime::clock::now();
    std::vector<KeyEvent> early;
    abilities_ = AskTerminal(session_, input_, timeout_ms, early);
    if (!abilities_.answered) {
      attributes_awaited_ = 1;
      answers_due_until_ = asked + kAnswerBound;
      first_answers_late_ = true;
    }
    // The answers are input too: the line is quiet only from the last byte they brought.
    if (const auto read = session_.last_read_at()) last_input_at_ = *read;
    keys_.insert(keys_.end(), early.begin(), early.end());
    TerminalSession::TakeResize();
  }
  ChoosePicture();
  if (!by_hand_ && dynamic_cast<const CellPicture*>(picture_.get()) != nullptr) {
    const std::string why = WhyNoBlocks(CharacterLocale());
    if (!why.empty()) {
      GiveBack();
      throw NoDisplay(why);
    }
  }
}

void TerminalFrontEnd::LeaveGraphics() { GiveBack(); }

void TerminalFrontEnd::GiveBack() {
  if (session_.open()) {
    session_.ShowMainScreen();
    picture_.reset();
    PassOverInput();
  }
  session_.Close();
  picture_.reset();
}

void TerminalFrontEnd::ChoosePicture() {
  picture_ = ChooseTerminalPicture(abilities_, session_.Size(), TrueColourTerminal());
  whole_ = true;
}

void TerminalFrontEnd::FollowResize() {
  using Clock = WakeTime::clock;
  if (TerminalSession::TakeResize()) {
    if (!abilities_.answered) {
      ChoosePicture();
      return;
    }
    // The window's new pixels and, in xterm, its new sixel limit come with the answers; the
    // picture is chosen when they are in, so that it is drawn once.
    session_.Send(kSizeQuestions);
    sizes_due_by_ = Clock::now() + std::chrono::milliseconds(kTerminalAnswerTimeoutMs);
    ++attributes_awaited_;
    answers_due_until_ = Clock::now() + kAnswerBound;
  }
  if (sizes_due_by_ && (sizes_answered_ || Clock::now() >= *sizes_due_by_)) {
    sizes_due_by_.reset();
    sizes_answered_ = false;
    ChoosePicture();
  }
}

bool TerminalFrontEnd::ShowFrame(const Screen& screen, Box changed) {
  if (!session_.open() || picture_ == nullptr) return true;
  FollowResize();
  if (changed.Empty() && !whole_) return true;
  // The last frame is still going out (a slow link): this change waits and goes out with the
  // next frame the link has room for, so the picture never falls behind by more than one.
  if (!whole_ && session_.sending()) return false;
  std::string out;
  // What is left of a picture still on its way (a slow link) is drawn over: it goes, and CAN
  // ends a sequence that cut.
  if (whole_ && session_.DropUnsentPicture()) out += '\x18';
  // Black around the picture, as around a monitor's.
  if (whole_) out += "\x1b[0m\x1b[48;5;16m\x1b[2J";
  picture_->Draw(screen, changed, whole_, out);
  whole_ = false;
  session_.SendPicture(out);
  return true;
}

void TerminalFrontEnd::EndBy(int signal_number) {
  GiveBack();
  throw EndedBySignal(signal_number);
}

void TerminalFrontEnd::ActOnSignals() {
  if (const int signal_number = TerminalSession::EndSignal()) EndBy(signal_number);
  if (!session_.open()) return;
  if (TerminalSession::TakeStop()) {
    session_.Stop();
    ChoosePicture();
  }
  if (TerminalSession::TakeContinue()) {
    session_.Retake();
    ChoosePicture();
  }
}

void TerminalFrontEnd::ReadKeys(std::optional<WakeTime> wake_by) {
  std::optional<WakeTime> until = wake_by;
  if (const auto look_again = TakeTokens(); look_again && until)
    until = std::min(*until, *look_again);
  if (!keys_.empty()) return;
  Receive(session_.Wait(until));
  TakeTokens();
}

void TerminalFrontEnd::Receive(const std::string& bytes) {
  if (bytes.empty()) return;
  input_.Feed(bytes);
  last_input_at_ = WakeTime::clock::now();
}

bool TerminalFrontEnd::AttributesAwaited(WakeTime now) const {
  return attributes_awaited_ > 0 && answers_due_until_ && now < *answers_due_until_;
}

bool TerminalFrontEnd::AnswersAwaited(WakeTime now) {
  const bool status_awaited = session_.StatusAwaited();
  return AttributesAwaited(now) || status_awaited;
}

WakeTime TerminalFrontEnd::AnswersDueUntil(WakeTime now) const {
  WakeTime until = now;
  if (AttributesAwaited(now)) until = std::max(until, *answers_due_until_);
  if (const auto status = session_.StatusAwaitedUntil()) until = std::max(until, *status);
  return until;
}

std::optional<WakeTime> TerminalFrontEnd::TakeTokens() {
  using Unfinished = TerminalInput::Unfinished;
  for (;;) {
    auto token = input_.Next(true);
    if (!token && !input_.empty()) {
      // A sequence begun and not finished. While an answer is awaited, whatever may still become
      // one waits for its rest, however long the link takes; after that, the rest of a key's
      // sequence follows its Esc at once, and what opened like an answer (or a paste's marker)
      // is given a moment longer before it is dropped.
      const WakeTime now = WakeTime::clock::now();
      const Unfinished unfinished = input_.unfinished();
      const bool may_be_answer =
          unfinished == Unfinished::kEscape || unfinished == Unfinished::kAnswerLike;
      if (may_be_answer && AnswersAwaited(now)) return AnswersDueUntil(now);
      const WakeTime given_up = last_input_at_ + (unfinished == Unfinished::kAnswerLike
                                                      ? std::chrono::milliseconds(kAnswerPieceWait)
                                                      : kSequenceWait);
      if (now < given_up) return given_up;
      if (unfinished == Unfinished::kAnswerLike) {
        input_.Drop();
        continue;
      }
      token = input_.Next(false);
    }
    if (!token) return std::nullopt;
    if (token->key) keys_.push_back(*token->key);
    if (token->reply && token->reply->kind == TerminalReply::Kind::kStatusReport) {
      session_.StatusAnswered();
    } else if (token->reply) {
      TakeLateAnswer(*token->reply);
    }
  }
}

void TerminalFrontEnd::TakeLateAnswer(const TerminalReply& reply) {
  const bool answers_due = AttributesAwaited(WakeTime::clock::now());
  if (!answers_due) return;
  NoteReply(reply, abilities_);
  if (reply.kind != TerminalReply::Kind::kDeviceAttributes) return;
  // The answer to the last question of a set: every answer before it is in.
  if (--attributes_awaited_ > 0) return;
  answers_due_until_.reset();
  if (sizes_due_by_) {
    sizes_answered_ = true;
  } else if (first_answers_late_ && picture_ != nullptr) {
    // The first answers came after the program stopped waiting for them (a slow link): the
    // picture they allow, sixel or kitty where it was blocks.
    ChoosePicture();
  }
  first_answers_late_ = false;
}

void TerminalFrontEnd::PassOverInput() {
  using Clock = WakeTime::clock;
  keys_.clear();
  const WakeTime limit = Clock::now() + kPasteLimit;
  for (;;) {
    // Keys no longer matter; answers are still counted, so that the last one ends the wait.
    TakeTokens();
    keys_.clear();
    // The program is on its way out: a resize, stop or continue no longer matters.
    TerminalSession::TakeResize();
    TerminalSession::TakeStop();
    TerminalSession::TakeContinue();
    const WakeTime now = Clock::now();
    if (now >= limit || session_.gone()) break;
    WakeTime until = std::max(now, last_input_at_ + kQuietBeforeGivingBack);
    if (input_.in_paste()) until = limit;
    if (AnswersAwaited(now)) until = std::max(until, AnswersDueUntil(now));
    if (now >= until) break;
    Receive(session_.Wait(std::min(until, limit), /*ending=*/true));
  }
  input_.Drop();
}

std::optional<KeyEvent> TerminalFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  ActOnSignals();
  if (!session_.open()) return std::nullopt;
  if (keys_.empty()) ReadKeys(wake_by);
  ActOnSignals();
  // A terminal that went away hung up on the program, whether or not SIGHUP came.
  if (session_.gone()) EndBy(SIGHUP);
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string CharacterLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string(name) + "=" + value;
  }
  return "";
}

std::string WhyNoPicture(const char* term) {
  const std::string_view name = term == nullptr ? "" : term;
  if (!name.empty() && name != "dumb") return "";
  return "no window could open, and this terminal (" +
         (name.empty() ? std::string("TERM unset") : "TERM=" + std::string(name)) +
         ") shows no pictures; narrowfont --terminal draws in it anyway";
}

std::string WhyNoBlocks(const std::string& locale) {
  // The character set is the part after the dot, before any @modifier.
  const std::size_t dot = locale.find('.');
  std::string charset = dot == std::string::npos ? "" : locale.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (charset == "utf-8" || charset == "utf8") return "";
  // The variable's name as it is, its value as the user could type it back.
  const std::size_t equals = locale.find('=');
  const std::string shown = locale.empty()
                                ? std::string("LANG unset")
                                : locale.substr(0, equals + 1) +
                                      ShellQuoted(locale.substr(equals + 1), Quotes::kWhenNeeded);
  return "no window could open, and this terminal's locale (" + shown +
         ") is not UTF-8, which the block characters need; narrowfont --terminal draws them "
         "anyway";
}

}  // namespace narrowfont
