#include "platform/screen/screen.h"

namespace narrowfont {

Screen EgaScreen;

void ClearScreen() {
  EgaScreen.pixels.fill(0);
  EgaScreen.cursor_row = 1;
  EgaScreen.cursor_column = 1;
  EgaScreen.changed = {0, 0, kScreenWidth, kScreenHeight};
}

namespace internal {

void SetOwnScreenPixel(const OwnScreen& screen, int x, int y, std::uint8_t colour) {
  const int column = x - screen.left;
  const int row = y - screen.top;
  if (static_cast<unsigned>(column) < static_cast<unsigned>(screen.width) &&
      static_cast<unsigned>(row) < static_cast<unsigned>(screen.height)) {
    screen.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.width) +
                  static_cast<std::size_t>(column)] = colour;
  }
}

}  // namespace internal

}  // namespace narrowfont
