#include "platform/terminal/terminal_front_end.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/cell_picture.h"
#include "platform/terminal/graphics_picture.h"

namespace narrowfont {
namespace {

// The rest of an escape sequence follows its Esc at once; a lone Esc is the Esc key.
constexpr int kSequenceWaitMs = 25;
constexpr int kIdleWaitMs = 1;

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
    const auto [scale_x, scale_y] = WholeScale(room_width, room_height);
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
      placement.left = std::max(0, (text_width - kScreenWidth * scale_x) / 2 / cell_width);
      placement.top = std::max(0, (text_height - kScreenHeight * scale_y) / 2 / cell_height);
      if (sixel) return std::make_unique<SixelPicture>(placement);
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
    std::string why;
    if (!session_.Open(why)) throw NoDisplay(why);
    std::vector<KeyEvent> early;
    abilities_ = AskTerminal(session_, input_, kTerminalAnswerTimeoutMs, early);
    keys_.insert(keys_.end(), early.begin(), early.end());
    TerminalSession::TakeResize();
  }
  ChoosePicture();
}

void TerminalFrontEnd::LeaveGraphics() {
  session_.Close();
  picture_.reset();
}

void TerminalFrontEnd::ChoosePicture() {
  picture_ = ChooseTerminalPicture(abilities_, session_.Size(), TrueColourTerminal());
  whole_ = true;
}

void TerminalFrontEnd::FollowResize() {
  using Clock = std::chrono::steady_clock;
  if (TerminalSession::TakeResize()) {
    if (!abilities_.answered) {
      ChoosePicture();
      return;
    }
    // The window's new pixels and, in xterm, its new sixel limit come with the answers; the
    // picture is chosen when they are in, so that it is drawn once.
    session_.Write(kSizeQuestions);
    sizes_due_by_ = Clock::now() + std::chrono::milliseconds(kTerminalAnswerTimeoutMs);
  }
  if (sizes_due_by_ && (sizes_answered_ || Clock::now() >= *sizes_due_by_)) {
    sizes_due_by_.reset();
    sizes_answered_ = false;
    ChoosePicture();
  }
}

bool TerminalFrontEnd::ShowFrame(const Screen& screen, bool changed) {
  if (!session_.open() || picture_ == nullptr) return true;
  FollowResize();
  if (!changed && !whole_) return true;
  std::string out;
  // Black around the picture, as around a monitor's.
  if (whole_) out += "\x1b[0m\x1b[48;5;16m\x1b[2J";
  picture_->Draw(screen, whole_, out);
  whole_ = false;
  session_.Write(out);
  return true;
}

void TerminalFrontEnd::EndBy(int signal_number) {
  LeaveGraphics();
  throw EndedBySignal(signal_number);
}

void TerminalFrontEnd::ReadKeys(int timeout_ms) {
  input_.Feed(session_.Read(timeout_ms));
  for (;;) {
    auto token = input_.Next(true);
    if (!token && !input_.empty()) {
      // A sequence begun and not finished: its rest is on its way, or it was a lone Esc.
      input_.Feed(session_.Read(kSequenceWaitMs));
      token = input_.Next(false);
    }
    if (!token) break;
    if (token->key) keys_.push_back(*token->key);
    if (token->reply && sizes_due_by_) {
      NoteReply(*token->reply, abilities_);
      if (token->reply->kind == TerminalReply::Kind::kDeviceAttributes) sizes_answered_ = true;
    }
  }
}

std::optional<KeyEvent> TerminalFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  if (const int signal_number = TerminalSession::EndSignal()) EndBy(signal_number);
  if (!session_.open()) return std::nullopt;
  if (keys_.empty()) ReadKeys(wake_by ? kIdleWaitMs : 0);
  if (const int signal_number = TerminalSession::EndSignal()) EndBy(signal_number);
  // A terminal that went away hung up on the program, whether or not SIGHUP came.
  if (session_.gone()) EndBy(SIGHUP);
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace narrowfont
