#include "font/load_font.h"

int main() {
  narrowfont::LoadFont();
  return 0;
}
