// The start-up baseline: the least an SDL2 program does to show a 640x350 picture 4:3 and wait
// for a key. It opens a window of the size narrowfont starts with (the largest whole multiple of
// 640x480 on the usable desktop), uploads one frame into a texture, presents it in the centred
// 4:3 box and ends at the first key or the close button.
//
//   bare_window           as above
//   bare_window --clear   presents a cleared window instead, with no texture at all
//   bare_window --clock   also stands for a clock that presents at once: it asks the time
//                         without pause and presents a frame of a new colour the moment the
//                         second changes, which is how quickly any program can show a new second
//   bare_window --wait-clock
//                         a clock as an event-driven SDL2 program keeps one: it sleeps in SDL's
//                         event queue until the next second boundary (SDL counts whole
//                         milliseconds, rounded up here so as not to wake early) and then
//                         presents a whole frame of a new colour, scaled into the window
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kMonitorWidth = 640;
constexpr int kMonitorHeight = 480;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 350;
constexpr std::uint32_t kBlue = 0xFF0000AA;
constexpr std::uint32_t kMagenta = 0xFFAA00AA;

class Picture {
 public:
  Picture(SDL_Renderer* renderer, bool textured)
      : renderer_(renderer), pixels_(static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
    if (textured) {
      texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   kFrameWidth, kFrameHeight);
    }
  }
  ~Picture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  void Present(std::uint32_t colour) {
    if (texture_ == nullptr) {
      SDL_SetRenderDrawColor(renderer_, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                             SDL_ALPHA_OPAQUE);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
      return;
    }
    std::fill(pixels_.begin(), pixels_.end(), colour);
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kFrameWidth * 4);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const int box_width = std::min(width, height * 4 / 3);
    const int box_height = box_width * 3 / 4;
    const SDL_Rect box{(width - box_width) / 2, (height - box_height) / 2, box_width, box_height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &box);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> pixels_;
};

enum class Clock { kNone, kSpinning, kWaiting };

// Whole milliseconds to the next second boundary, rounded up.
int MillisecondsToNextSecond() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int>((1'000'000'000L - now.tv_nsec + 999'999L) / 1'000'000L);
}

int Run(SDL_Renderer* renderer, bool textured, Clock clock) {
  Picture picture(renderer, textured);
  std::uint32_t colour = kBlue;
  time_t second = time(nullptr);
  picture.Present(colour);
  for (;;) {
    SDL_Event event;
    const bool have_event = clock == Clock::kSpinning ? SDL_PollEvent(&event) != 0
                            : clock == Clock::kWaiting
                                ? SDL_WaitEventTimeout(&event, MillisecondsToNextSecond()) != 0
                                : SDL_WaitEvent(&event) != 0;
    if (have_event) {
      if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) return 0;
      // A frame presented before the window was mapped may never have reached the screen.
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        picture.Present(colour);
      }
    }
    if (clock != Clock::kNone) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      if (now.tv_sec != second) {
        second = now.tv_sec;
        colour = colour == kBlue ? kMagenta : kBlue;
        picture.Present(colour);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool clear = argc > 1 && std::strcmp(argv[1], "--clear") == 0;
  const Clock clock = argc > 1 && std::strcmp(argv[1], "--clock") == 0        ? Clock::kSpinning
                      : argc > 1 && std::strcmp(argv[1], "--wait-clock") == 0 ? Clock::kWaiting
                                                                              : Clock::kNone;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int factor = std::max(1, std::min(usable.w / kMonitorWidth, usable.h / kMonitorHeight));
  SDL_Window* window =
      SDL_CreateWindow("bare_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kMonitorWidth * factor, kMonitorHeight * factor, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const int status = Run(renderer, !clear, clock);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
