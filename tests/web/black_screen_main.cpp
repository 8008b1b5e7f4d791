// A build of the page for the benchmarks: a program that only shows the black graphics screen
// until a key, so the page, its runtime and the browser are measured without the
// demonstration's own work.
#include "demo/web_page.h"
#include "platform/screen/screen.h"
#include "platform/services.h"

namespace {

void BlackScreenUntilAKey() {
  narrowfont::SetScreenMode(narrowfont::kGraphicsMode);
  narrowfont::EgaScreen.changed = {
      0, 0, narrowfont::kScreenWidth,
      narrowfont::kScreenHeight};  // a cleared screen is still a frame to show
  while (narrowfont::PollKey().empty()) {
  }
  narrowfont::SetScreenMode(narrowfont::kTextMode);
}

}  // namespace

int main() { return narrowfont::RunPage(BlackScreenUntilAKey); }
