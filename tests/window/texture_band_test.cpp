// The window drawn by the GPU sends the graphics device only the band that changed: what goes up
// into the frame texture and what is scaled again into the render target is the changed box,
// and each present draws every pixel of the window once. SDL's upload and drawing calls are
// stood in for here to count what they are handed, with SDL's invisible offscreen driver asked
// for by name, so no display is needed.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hosts/window/window_front_end.h"
#include "platform/screen/screen.h"
#include "window/real_sdl.h"

namespace {

using narrowfont::RealSdl;

// What the window handed SDL since the last Forget().
struct Handed {
  long uploaded_pixels = 0;             // into textures, by lock or update
  std::vector<SDL_Rect> rescaled_from;  // frame parts drawn into a render target
  long window_pixels = 0;               // drawn into the window, copies and fills
  int clears = 0;
  int presents = 0;
};
Handed handed;
SDL_Texture* current_target = nullptr;

long Area(SDL_Texture* texture, const SDL_Rect* rect) {
  if (rect != nullptr) return static_cast<long>(rect->w) * rect->h;
  int width = 0;
  int height = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
  return static_cast<long>(width) * height;
}

long AreaOn(SDL_Renderer* renderer, const SDL_Rect* rect) {
  if (rect != nullptr) return static_cast<long>(rect->w) * rect->h;
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  return static_cast<long>(width) * height;
}

}  // namespace

extern "C" int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels,
                               int* pitch) {
  static const auto real =
      RealSdl<int (*)(SDL_Texture*, const SDL_Rect*, void**, int*)>("SDL_LockTexture");
  handed.uploaded_pixels += Area(texture, rect);
  return real(texture, rect, pixels, pitch);
}

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                                 int pitch) {
  static const auto real =
      RealSdl<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
  handed.uploaded_pixels += Area(texture, rect);
  return real(texture, rect, pixels, pitch);
}

extern "C" int SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture) {
  static const auto real = RealSdl<int (*)(SDL_Renderer*, SDL_Texture*)>("SDL_SetRenderTarget");
  current_target = texture;
  return real(renderer, texture);
}

extern "C" int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from,
                              const SDL_Rect* to) {
  static const auto real =
      RealSdl<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>(
          "SDL_RenderCopy");
  if (current_target != nullptr) {
    handed.rescaled_from.push_back(from != nullptr ? *from : SDL_Rect{0, 0, -1, -1});
  } else {
    handed.window_pixels += AreaOn(renderer, to);
  }
  return real(renderer, texture, from, to);
}

extern "C" int SDL_RenderFillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count) {
  static const auto real =
      RealSdl<int (*)(SDL_Renderer*, const SDL_Rect*, int)>("SDL_RenderFillRects");
  for (int i = 0; i < count && current_target == nullptr; ++i) {
    handed.window_pixels += AreaOn(renderer, &rects[i]);
  }
  return real(renderer, rects, count);
}

extern "C" int SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect) {
  static const auto real = RealSdl<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderFillRect");
  if (current_target == nullptr) handed.window_pixels += AreaOn(renderer, rect);
  return real(renderer, rect);
}

extern "C" int SDL_RenderClear(SDL_Renderer* renderer) {
  static const auto real = RealSdl<int (*)(SDL_Renderer*)>("SDL_RenderClear");
  ++handed.clears;
  return real(renderer);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = RealSdl<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  ++handed.presents;
  real(renderer);
}

namespace narrowfont {
namespace {

using namespace std::chrono_literals;
constexpr Box kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

class TextureBand : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window_.EnterGraphics();
    screen_.pixels.fill(1);
    handed = {};
    ASSERT_TRUE(window_.ShowFrame(screen_, kWholeScreen)) << "the first frame did not get in";
    SDL_GetWindowSizeInPixels(window_.sdl_window(), &drawable_.width, &drawable_.height);
    Offer({});  // the window's being shown asks for it whole once
  }
  void TearDown() override { window_.LeaveGraphics(); }

  // Changes the pixels of `box` and offers the frame once the last present is a refresh
  // interval old, as the clock loop does; what SDL was handed for it is in `handed`.
  void Offer(Box box) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        screen_.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x0F;
      }
    }
    std::this_thread::sleep_for(20ms);
    window_.TakeKey(std::nullopt);
    handed = {};
    ASSERT_TRUE(window_.ShowFrame(screen_, box));
  }

  // The window as SDL was asked to draw it in that present: every pixel once, nothing cleared
  // first and drawn over.
  void ExpectTheWindowDrawnOnce() const {
    EXPECT_EQ(handed.presents, 1);
    EXPECT_EQ(handed.clears, 0) << "the window was cleared and then drawn over";
    EXPECT_EQ(handed.window_pixels, static_cast<long>(drawable_.width) * drawable_.height);
  }

  Size drawable_;
  WindowFrontEnd window_{[](const std::string&) {}, WindowOptions{.integer_scale = GetParam()}};
  Screen screen_;
};

TEST_P(TextureBand, OnlyTheChangedBoxGoesUpAndIsScaledAgain) {
  const struct {
    const char* what;
    Box changed;
  } cases[] = {
      {"a digit cell of the clock", {501, 48, 4, 8}},
      {"one pixel in the far corner", {639, 349, 1, 1}},
      {"a row across the screen", {0, 200, 640, 1}},
      {"a column down it", {17, 0, 1, 350}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    Offer(one.changed);
    EXPECT_EQ(handed.uploaded_pixels, static_cast<long>(one.changed.width) * one.changed.height);
    for (const SDL_Rect& from : handed.rescaled_from) {
      EXPECT_EQ((Box{from.x, from.y, from.w, from.h}), one.changed) << "scaled again beyond it";
    }
    EXPECT_LE(handed.rescaled_from.size(), 1u);
    ExpectTheWindowDrawnOnce();
  }
}

TEST_P(TextureBand, AWindowToRedrawSendsNothingNewAndADeviceLostSendsTheWholeFrame) {
  SDL_Event targets_lost{};
  targets_lost.type = SDL_RENDER_TARGETS_RESET;
  SDL_PushEvent(&targets_lost);
  Offer({});
  EXPECT_EQ(handed.uploaded_pixels, 0) << "the frame texture still held the frame";
  for (const SDL_Rect& from : handed.rescaled_from) {
    EXPECT_EQ((Box{from.x, from.y, from.w, from.h}), kWholeScreen) << "the target lost it all";
  }
  ExpectTheWindowDrawnOnce();

  SDL_Event device_lost{};
  device_lost.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&device_lost);
  Offer({501, 48, 4, 8});
  EXPECT_EQ(handed.uploaded_pixels, static_cast<long>(kScreenWidth) * kScreenHeight);
  ExpectTheWindowDrawnOnce();

  Offer({501, 48, 4, 8});
  EXPECT_EQ(handed.uploaded_pixels, 4 * 8) << "sent whole again after the device came back";
}

INSTANTIATE_TEST_SUITE_P(ScaledAndWholeFactors, TextureBand, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "IntegerScale" : "Scaled"; });

}  // namespace
}  // namespace narrowfont
