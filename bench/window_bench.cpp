// The window's cost of showing a changed frame, under the X server in DISPLAY, beside what SDL2
// itself takes to show a frame that is ready to go.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "demo/demonstration.h"
#include "hosts/window/texture_picture.h"
#include "hosts/window/window_front_end.h"
#include "platform/front_end.h"
#include "platform/screen/screen.h"

namespace narrowfont {
namespace {

// Waits until the X server has drawn everything sent so far: a present counts as done when the
// frame is on the screen, not when its requests are queued.
void WaitUntilShown(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSync(info.info.x11.display, False);
  }
}

// A shown window of the program's start size with nothing else in it, for as long as this lives.
class BenchWindow {
 public:
  BenchWindow() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = StartWindowSize({usable.w, usable.h});
    window_ = SDL_CreateWindow("narrowfont_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, SDL_WINDOW_SHOWN);
  }
  ~BenchWindow() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  SDL_Window* get() const { return window_; }
  // Lets the window settle (map, expose) so that no benchmark pays for it.
  static void Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  }

 private:
  SDL_Window* window_ = nullptr;
};

// The finished demonstration screen, one digit cell of the clock changed per frame, as when a
// new second comes.
constexpr Box kWholeFrame{0, 0, kScreenWidth, kScreenHeight};
constexpr Box kDigitCell{501, 48, 4, 8};
void ChangeDigitCell() {
  for (int y = kDigitCell.y; y < kDigitCell.y + kDigitCell.height; ++y) {
    for (int x = kDigitCell.x; x < kDigitCell.x + kDigitCell.width; ++x) {
      EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x0C;
    }
  }
}

void BM_PresentChangedFrame(benchmark::State& state) {
  bench::HeadlessRun run;
  BuildDemonstrationScreen();
  std::string notices;
  WindowFrontEnd window([&notices](const std::string& line) { notices += line + "\n"; });
  try {
    window.EnterGraphics();
  } catch (const NoDisplay& error) {
    state.SkipWithError((std::string("no window: ") + error.what()).c_str());
    return;
  }
  // Shows the window with the program's first frame, which makes the scaled texture once.
  window.ShowFrame(EgaScreen, kWholeFrame);
  while (window.TakeKey(std::nullopt)) {
  }
  for (auto _ : state) {
    ChangeDigitCell();
    window.Present(EgaScreen, kDigitCell);
    WaitUntilShown(window.sdl_window());
  }
  if (!notices.empty()) state.SetLabel(notices);
}
BENCHMARK(BM_PresentChangedFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same window and renderer, a 640x350 ARGB frame already made, uploaded as it
// is and drawn straight into the 4:3 box: the least any SDL2 program pays to show such a frame.
void BM_PresentReadyFrame(benchmark::State& state) {
  bench::HeadlessRun run;
  BuildDemonstrationScreen();
  std::vector<std::uint32_t> ready(kScreenWidth * kScreenHeight);
  WriteArgb(EgaScreen, kWholeFrame, ready.data(), kScreenWidth * 4);
  BenchWindow window;
  SDL_Renderer* renderer =
      window.get() != nullptr ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING,
                                                                 kScreenWidth, kScreenHeight)
                                             : nullptr;
  if (texture == nullptr) {
    state.SkipWithError(("no window: " + std::string(SDL_GetError())).c_str());
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    return;
  }
  BenchWindow::Pump();
  Size drawable;
  SDL_GetRendererOutputSize(renderer, &drawable.width, &drawable.height);
  const Box box = PictureBox(drawable);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  for (auto _ : state) {
    ready[52 * kScreenWidth + 500] ^= 0x00FFFFFFU;
    SDL_UpdateTexture(texture, nullptr, ready.data(), kScreenWidth * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    WaitUntilShown(window.get());
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
}
BENCHMARK(BM_PresentReadyFrame)->Unit(benchmark::kMicrosecond);

// The window drawn by the GPU (SDL's renderer: Mesa's software rasteriser under Xvfb), which a
// display with neither CPU path gets: a digit cell changed, or (range 1) the whole frame sent and
// scaled again as on a resize, each presented and on the screen. Read beside the bare SDL2
// present above, which uploads the whole frame and draws it once.
void BM_PresentChangedFrameOnTheGpu(benchmark::State& state) {
  bench::HeadlessRun run;
  BuildDemonstrationScreen();
  BenchWindow window;
  if (window.get() == nullptr) {
    state.SkipWithError(("no window: " + std::string(SDL_GetError())).c_str());
    return;
  }
  std::string notices;
  try {
    TexturePicture picture(window.get(), SDL_GetCurrentVideoDriver(), false,
                           [&notices](const std::string& line) { notices += line + "\n"; });
    BenchWindow::Pump();
    picture.Paint(EgaScreen, kWholeFrame, true);
    const bool whole = state.range(0) == 1;
    for (auto _ : state) {
      ChangeDigitCell();
      picture.Paint(EgaScreen, whole ? kWholeFrame : kDigitCell, whole);
      WaitUntilShown(window.get());
    }
  } catch (const NoDisplay& error) {
    state.SkipWithError((std::string("no renderer: ") + error.what()).c_str());
    return;
  }
  if (!notices.empty()) state.SetLabel(notices);
}
BENCHMARK(BM_PresentChangedFrameOnTheGpu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The conversion alone, indexed colours to ARGB, for telling where a present's time goes.
void BM_ConvertFrame(benchmark::State& state) {
  bench::HeadlessRun run;
  BuildDemonstrationScreen();
  std::vector<std::uint32_t> argb(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    WriteArgb(EgaScreen, kWholeFrame, argb.data(), kScreenWidth * 4);
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace narrowfont
