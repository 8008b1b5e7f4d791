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
    std::vector<KeyEvent> early;
    abilities_ = AskTerminal(session_, input_, kTerminalAnswerTimeoutMs, early);
    if (!abilities_.answered) answers_due_until_ = WakeTime::clock::now() + kLateAnswerWindow;
    keys_.insert(keys_.end(), early.begin(), early.end());
    TerminalSession::TakeResize();
  }
  ChoosePicture();
  if (!by_hand_ && dynamic_cast<const CellPicture*>(picture_.get()) != nullptr) {
    const std::string why = WhyNoBlocks(CharacterLocale());
    if (!why.empty()) {
      session_.Close();
      picture_.reset();
      throw NoDisplay(why);
    }
  }
}

void TerminalFrontEnd::LeaveGraphics() {
  if (session_.open()) {
    // The rest of the picture no longer matters; what the user is still sending does.
    session_.DropUnsent();
    PassOverTyping();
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
    answers_due_until_ = Clock::now() + kLateAnswerWindow;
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
  // Black around the picture, as around a monitor's.
  if (whole_) out += "\x1b[0m\x1b[48;5;16m\x1b[2J";
  picture_->Draw(screen, whole_, out);
  whole_ = false;
  session_.Send(out);
  return true;
}

void TerminalFrontEnd::EndBy(int signal_number) {
  session_.Close();
  picture_.reset();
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
  using Clock = WakeTime::clock;
  input_.Feed(session_.Wait(wake_by));
  for (;;) {
    auto token = input_.Next(true);
    if (!token && !input_.empty()) {
      // A sequence begun and not finished: its rest is on its way, or it was a lone Esc. While an
      // answer may still come late, its rest may be long on its way.
      const bool answers_due = answers_due_until_ && Clock::now() < *answers_due_until_;
      const WakeTime until = Clock::now() + (answers_due ? kAnswerPieceWait : kSequenceWait);
      while (!token && !input_.empty() && Clock::now() < until && !session_.gone() &&
             TerminalSession::EndSignal() == 0) {
        input_.Feed(session_.Wait(until));
        token = input_.Next(true);
      }
      if (!token) token = input_.Next(false);
    }
    if (!token) break;
    if (token->key) keys_.push_back(*token->key);
    if (token->reply) TakeLateAnswer(*token->reply);
  }
}

void TerminalFrontEnd::TakeLateAnswer(const TerminalReply& reply) {
  const bool answers_due = answers_due_until_ && WakeTime::clock::now() < *answers_due_until_;
  if (!answers_due && !sizes_due_by_) return;
  NoteReply(reply, abilities_);
  if (reply.kind != TerminalReply::Kind::kDeviceAttributes) return;
  // The answer to the last question: every answer is in.
  answers_due_until_.reset();
  if (sizes_due_by_) {
    sizes_answered_ = true;
  } else if (answers_due) {
    // The first answers came after the program stopped waiting for them (a slow link): the
    // picture they allow, sixel or kitty where it was blocks.
    ChoosePicture();
  }
}

void TerminalFrontEnd::PassOverTyping() {
  using Clock = WakeTime::clock;
  // More keys behind the one that ended it, or a paste not yet ended: the rest is on its way.
  const bool typing = !keys_.empty() || !input_.empty() || input_.in_paste();
  keys_.clear();
  std::string bytes = session_.Wait(Clock::now());
  if (!typing && bytes.empty()) return;
  const WakeTime limit = Clock::now() + kPasteLimit;
  WakeTime quiet_from = Clock::now() + kQuietBeforeGivingBack;
  for (;;) {
    if (!bytes.empty()) {
      input_.Feed(bytes);
      while (input_.Next(true)) {
      }
      quiet_from = Clock::now() + kQuietBeforeGivingBack;
    }
    // The program is on its way out: a resize, stop or continue no longer matters.
    TerminalSession::TakeResize();
    TerminalSession::TakeStop();
    TerminalSession::TakeContinue();
    const WakeTime now = Clock::now();
    if (now >= limit || session_.gone() || TerminalSession::EndSignal() != 0) break;
    if (now >= quiet_from && !input_.in_paste()) break;
    bytes = session_.Wait(input_.in_paste() ? limit : std::min(limit, quiet_from));
  }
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
