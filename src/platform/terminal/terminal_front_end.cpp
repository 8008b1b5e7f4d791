#include "platform/terminal/terminal_front_end.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/cell_picture.h"
#include "platform/terminal/graphics_picture.h"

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
  // Pixels as the terminal told them, through the window size or its answers.
  const int width = size.width_pixels > 0 ? size.width_pixels : abilities.window_width_pixels;
  const int height = size.height_pixels > 0 ? size.height_pixels : abilities.window_height_pixels;
  int cell_width = abilities.cell_width_pixels;
  int cell_height = abilities.cell_height_pixels;
  if ((cell_width <= 0 || cell_height <= 0) && size.columns > 0 && size.rows > 0) {
    cell_width = width / size.columns;
    cell_height = height / size.rows;
  }
  const bool pixels_known = width > 0 && height > 0 && cell_width > 0 && cell_height > 0;
  const bool sixel =
      abilities.sixel && (abilities.colour_registers == 0 || abilities.colour_registers >= 16);
  if (pixels_known && (sixel || abilities.kitty_graphics)) {
    int room_width = size.columns * cell_width;
    // One row spare below: a picture that reaches the last row would scroll the screen.
    int room_height = (size.rows - 1) * cell_height;
    if (sixel && abilities.sixel_max_width > 0)
      room_width = std::min(room_width, abilities.sixel_max_width);
    if (sixel && abilities.sixel_max_height > 0)
      room_height = std::min(room_height, abilities.sixel_max_height);
    const auto [scale_x, scale_y] = WholeScale(room_width, room_height);
    if (scale_x > 0) {
      PixelPlacement placement{scale_x, scale_y, 0, 0, cell_width, cell_height};
      // Centred in whole cells.
      placement.left =
          std::max(0, (size.columns * cell_width - kScreenWidth * scale_x) / 2 / cell_width);
      placement.top =
          std::max(0, ((size.rows - 1) * cell_height - kScreenHeight * scale_y) / 2 / cell_height);
      if (sixel) return std::make_unique<SixelPicture>(placement);
      return std::make_unique<KittyPicture>(placement);
    }
  }
  const double cell_aspect =
      cell_width > 0 && cell_height > 0 ? static_cast<double>(cell_height) / cell_width : 2.0;
  return std::make_unique<CellPicture>(FitCells(size.columns, size.rows, cell_aspect),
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

bool TerminalFrontEnd::ShowFrame(const Screen& screen, bool changed) {
  if (!session_.open() || picture_ == nullptr) return true;
  if (TerminalSession::TakeResize()) ChoosePicture();
  if (!changed && !whole_) return true;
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
    // The answer to the last question: every answer is in.
    if (token->reply && token->reply->kind == TerminalReply::Kind::kDeviceAttributes)
      answers_due_until_.reset();
    if (token->key) keys_.push_back(*token->key);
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
  return "no window could open, and this terminal's locale (" +
         (locale.empty() ? std::string("LANG unset") : locale) +
         ") is not UTF-8, which the block characters need; narrowfont --terminal draws them "
         "anyway";
}

}  // namespace narrowfont
