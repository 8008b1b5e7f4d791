#include "hosts/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "hosts/web/browser_keys.h"
#include "platform/front_end.h"
#include "platform/screen/ega_palette.h"
#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

constexpr int kKeyPresent = 1 << 0;
constexpr int kShift = 1 << 1;
constexpr int kCtrl = 1 << 2;
constexpr int kAlt = 1 << 3;
constexpr int kAltGraph = 1 << 4;
constexpr int kNumLock = 1 << 5;

// The page's side: page.js hands each instance of the program its `page` (Module.page). These
// bodies are JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(int, PageReady, (), { return typeof Module.page === "object" ? 1 : 0; });
EM_JS(void, PageEnterGraphics, (const std::uint8_t* palette_rgb, int colours), {
  Module.page.enterGraphics(HEAPU8.slice(palette_rgb, palette_rgb + 3 * colours));
});
EM_JS(void, PageLeaveGraphics, (), { Module.page.leaveGraphics(); });
EM_JS(void, PagePresent, (const std::uint8_t* rgba, const std::uint8_t* attributes, int left,
                         int top, int right, int bottom), {
  Module.page.present(HEAPU8, rgba, attributes, [left, right, top, bottom]);
});
EM_ASYNC_JS(void, PagePause, (double milliseconds), { await Module.page.pause(milliseconds); });
EM_JS(int, PageTakeKey, (char* code, int code_size, char* key, int key_size,
                         std::uint32_t* character), {
  const press = Module.page.takeKey();
  if (!press) return 0;
  stringToUTF8(press.code, code, code_size);
  stringToUTF8(press.key, key, key_size);
  HEAPU32[character >> 2] = press.character;
  return 1 | (press.shift ? 2 : 0) | (press.ctrl ? 4 : 0) | (press.alt ? 8 : 0) |
         (press.altGraph ? 16 : 0) | (press.numLock ? 32 : 0);
});
EM_JS(int, PageErrorOutput, (std::uint32_t* characters, int capacity), {
  let count = 0;
  for (const character of Module.page.errorOutput()) {
    if (count === capacity) break;
    HEAPU32[(characters >> 2) + count++] = character.codePointAt(0);
  }
  return count;
});
EM_JS(void, PageShowEnd, (int status), { Module.page.showEnd(status); });
// clang-format on

static_assert(sizeof(Rgb) == 3, "the page reads the palette as packed RGB bytes");

// The palette as the canvas's pixels lie in memory (R, G, B, A from the lowest address; the
// WebAssembly memory is little-endian), so a frame converts with one store a pixel.
constexpr std::array<std::uint32_t, 16> kCanvasColours = [] {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb& colour = kEgaPalette[i];
    colours[i] = 0xFF000000U | static_cast<std::uint32_t>(colour.blue) << 16 |
                 static_cast<std::uint32_t>(colour.green) << 8 | colour.red;
  }
  return colours;
}();

void WriteCanvasPixels(const Screen& screen, Box box, std::uint32_t* pixels) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    const auto row = static_cast<std::size_t>(y) * kScreenWidth;
    for (int x = box.x; x < box.x + box.width; ++x) {
      pixels[row + x] = kCanvasColours[screen.pixels[row + x] & 0x0F];
    }
  }
}

}  // namespace

WebFrontEnd::WebFrontEnd() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}

void WebFrontEnd::EnterGraphics() {
  if (PageReady() == 0) throw NoDisplay("the page has no screen canvas");
  PageEnterGraphics(&kEgaPalette[0].red, static_cast<int>(kEgaPalette.size()));
  graphics_ = true;
  canvas_known_ = false;
}

void WebFrontEnd::LeaveGraphics() {
  if (!graphics_) return;
  graphics_ = false;
  PageLeaveGraphics();
  canvas_known_ = false;
}

bool WebFrontEnd::ShowFrame(const Screen& screen, Box changed) {
  if (graphics_ && !changed.Empty()) Present(screen, changed);
  return true;
}

std::optional<KeyEvent> WebFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  char code[32];
  char key[32];
  std::uint32_t character = 0;
  int flags = PageTakeKey(code, sizeof code, key, sizeof key, &character);
  if (flags == 0 && wake_by) {
    // Nothing waiting: the browser paints the frame and delivers keys meanwhile, until the
    // picture can next change or a key comes.
    const auto until_due =
        std::chrono::duration<double, std::milli>(*wake_by - std::chrono::steady_clock::now());
    PagePause(std::max(0.0, until_due.count()));
    flags = PageTakeKey(code, sizeof code, key, sizeof key, &character);
  }
  if ((flags & kKeyPresent) == 0) return std::nullopt;
  return KeyEventOf({code, key, static_cast<char32_t>(character), (flags & kShift) != 0,
                     (flags & kCtrl) != 0, (flags & kAlt) != 0, (flags & kAltGraph) != 0,
                     (flags & kNumLock) != 0});
}

std::u32string WebFrontEnd::ErrorOutput() {
  std::u32string output(static_cast<std::size_t>(kTextColumns) * 4, U'\0');
  output.resize(static_cast<std::size_t>(PageErrorOutput(
      reinterpret_cast<std::uint32_t*>(output.data()), static_cast<int>(output.size()))));
  return output;
}

void WebFrontEnd::ShowEnd(const Screen& screen, int status) {
  Present(screen, {0, 0, kScreenWidth, kScreenHeight});
  PageShowEnd(status);
}

// Only the changed box is converted and repainted: a second of the clock is a few digits, not
// the whole frame, and the page need not look for them itself. A canvas the page painted itself
// takes the whole frame.
void WebFrontEnd::Present(const Screen& screen, Box changed) {
  const Box box = canvas_known_ ? changed : Box{0, 0, kScreenWidth, kScreenHeight};
  WriteCanvasPixels(screen, box, pixels_.data());
  canvas_known_ = true;
  PagePresent(reinterpret_cast<const std::uint8_t*>(pixels_.data()), screen.pixels.data(), box.x,
              box.y, box.x + box.width, box.y + box.height);
}

}  // namespace narrowfont
