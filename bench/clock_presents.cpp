// Runs the demonstration in the real window for a few seconds and counts what the window does
// while the clock runs: passes of the clock loop, presents, and the exposes that asked for one.
//
//   clock_presents SECONDS
//
// Passes are counted by a platform that hands every call on to the real window; presents and
// exposes come from SDL's own entry points, wrapped here: this program's definitions of
// SDL_RenderPresent, SDL_UpdateWindowSurfaceRects and SDL_PollEvent stand in for the library's
// and pass every call on, so the window code runs unchanged.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo/demonstration.h"
#include "font/load_font.h"
#include "hosts/window/window_front_end.h"
#include "platform/front_end.h"

namespace {

long presents = 0;
std::string renderer_name = "-";
long passes = 0;
long exposes = 0;

// The window, with each pass of the clock loop (one key poll) counted on the way.
class CountingFrontEnd : public narrowfont::FrontEnd {
 public:
  explicit CountingFrontEnd(narrowfont::FrontEnd& inner) : inner_(inner) {}
  void EnterGraphics() override { inner_.EnterGraphics(); }
  void LeaveGraphics() override { inner_.LeaveGraphics(); }
  bool ShowFrame(const narrowfont::Screen& screen, narrowfont::Box changed) override {
    ++passes;
    return inner_.ShowFrame(screen, changed);
  }
  std::optional<narrowfont::KeyEvent> TakeKey(
      std::optional<narrowfont::WakeTime> wake_by) override {
    return inner_.TakeKey(wake_by);
  }

 private:
  narrowfont::FrontEnd& inner_;
};

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  if (presents++ == 0) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) renderer_name = info.name;
  }
  real(renderer);
}

// The window's surface, sent in parts, is the other way a frame reaches the glass.
extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real =
      Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  if (presents++ == 0) renderer_name = "none (window surface)";
  return real(window, rects, count);
}

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static const auto real = Real<int (*)(SDL_Event*)>("SDL_PollEvent");
  const int got = real(event);
  if (got != 0 && event != nullptr && event->type == SDL_WINDOWEVENT &&
      event->window.event == SDL_WINDOWEVENT_EXPOSED) {
    ++exposes;
  }
  return got;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  narrowfont::WindowFrontEnd window(
      [](const std::string& line) { std::fprintf(stderr, "clock_presents: %s\n", line.c_str()); });
  narrowfont::LoadFont();
  CountingFrontEnd counting(window);
  narrowfont::InstallFrontEnd(&counting);
  // The close button's event, pushed from outside, ends the clock loop as a user would.
  std::thread closer([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    narrowfont::RunDemonstration();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "clock_presents: %s\n", error.what());
    closer.join();
    return 1;
  }
  const double ran =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  closer.join();
  narrowfont::InstallFrontEnd(nullptr);
  std::printf("seconds %.3f passes %ld presents %ld exposes %ld passes_per_s %.0f renderer %s\n",
              ran, passes, presents, exposes, passes / ran, renderer_name.c_str());
  return 0;
}
