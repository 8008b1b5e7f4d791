/*
 * Holds the one shared EGA frame and clears it, marking every pixel as changed.
 */
#include "platform/screen/screen.h"

namespace narrowfont {

Screen EgaScreen;

void ClearScreen() {
  EgaScreen.pixels.fill(0);
  EgaScreen.cursor_row = 1;
  EgaScreen.cursor_column = 1;
  EgaScreen.changed = {0, 0, kScreenWidth, kScreenHeight};
}

}  // namespace narrowfont
