#include "platform/terminal/terminal_front_end.h"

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

bool TerminalFrontEnd::ShowFrame(const Screen& screen, bool changed) {
  if (!session_.open() || picture_ == nullptr) return true;
  if (TerminalSession::TakeResize()) ChoosePicture();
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
