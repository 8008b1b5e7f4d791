// A test build of the page: the demonstration with a clock text that holds a code the font has
// no glyph for (31), as a damaged text would, so the program ends with its run-time error.
#include <string>

#include "demo/demonstration.h"
#include "demo/web_page.h"
#include "render/draw_text.h"

namespace {

void DemonstrationWithGlyphlessCode() {
  narrowfont::BuildDemonstrationScreen();
  narrowfont::DrawText(std::string(" 12:34:5\x1f "), 6, 121);
}

}  // namespace

int main() { return narrowfont::RunPage(DemonstrationWithGlyphlessCode); }
