// The window when the graphics device fails it: a frame texture that cannot be made again after a
// device reset, and a texture that will not lock. Each is told once, and the changed frame stays
// pending until it gets into the window. SDL's own calls are stood in for here (this program's
// definitions of SDL_CreateTexture and SDL_LockTexture come before the library's), with SDL's
// invisible offscreen driver asked for by name, so no display is needed.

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

bool refuse_frame_texture = false;
bool refuse_lock = false;

}  // namespace

extern "C" SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w,
                                          int h) {
  static const auto real =
      narrowfont::RealSdl<SDL_Texture* (*)(SDL_Renderer*, Uint32, int, int, int)>(
          "SDL_CreateTexture");
  if (refuse_frame_texture && access == SDL_TEXTUREACCESS_STREAMING) {
    SDL_SetError("the device is still lost");
    return nullptr;
  }
  return real(renderer, format, access, w, h);
}

extern "C" int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels,
                               int* pitch) {
  static const auto real =
      narrowfont::RealSdl<int (*)(SDL_Texture*, const SDL_Rect*, void**, int*)>("SDL_LockTexture");
  if (refuse_lock) return SDL_SetError("the texture is busy");
  return real(texture, rect, pixels, pitch);
}

namespace narrowfont {
namespace {

using namespace std::chrono_literals;
constexpr Box kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

class PresentFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    refuse_frame_texture = refuse_lock = false;
    window_.EnterGraphics();
    screen_.pixels.fill(1);
    ASSERT_TRUE(window_.ShowFrame(screen_, kWholeScreen)) << "the first frame did not get in";
    notices_.clear();  // the start's own word that the offscreen driver shows nothing
  }
  void TearDown() override { window_.LeaveGraphics(); }

  // A change offered once the last attempt is a refresh interval old, as the clock loop does.
  bool OfferLater(bool changed) {
    std::this_thread::sleep_for(20ms);
    return window_.ShowFrame(screen_, changed ? kWholeScreen : Box{});
  }

  std::vector<std::string> notices_;
  WindowFrontEnd window_{[this](const std::string& line) { notices_.push_back(line); }};
  Screen screen_;
};

TEST_F(PresentFailure, AFailedLockIsToldOnceAndTheChangeStaysPending) {
  refuse_lock = true;
  screen_.pixels[0] = 2;
  EXPECT_FALSE(OfferLater(true)) << "a frame that never reached the window was taken as shown";
  EXPECT_FALSE(OfferLater(true));
  EXPECT_FALSE(OfferLater(true));
  ASSERT_EQ(notices_.size(), 1u) << "told on every frame, or never";
  EXPECT_NE(notices_[0].find("the texture is busy"), std::string::npos) << notices_[0];

  refuse_lock = false;
  EXPECT_TRUE(OfferLater(true)) << "the change did not get in once the lock worked again";
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(PresentFailure, ATextureLostWithTheDeviceIsToldOnceAndMadeAgainLater) {
  refuse_frame_texture = true;
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&reset);
  EXPECT_FALSE(window_.TakeKey(std::nullopt)) << "the reset is no key";
  // Unchanged, but the window needs the picture again after the reset.
  EXPECT_FALSE(OfferLater(false));
  EXPECT_FALSE(OfferLater(true));
  EXPECT_FALSE(OfferLater(true));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("the device is still lost"), std::string::npos) << notices_[0];

  refuse_frame_texture = false;
  EXPECT_TRUE(OfferLater(true)) << "the window stayed frozen once the device was back";
  EXPECT_EQ(notices_.size(), 1u);

  // A fault that comes again after it had passed is news again.
  refuse_lock = true;
  EXPECT_FALSE(OfferLater(true));
  EXPECT_EQ(notices_.size(), 2u);
}

}  // namespace
}  // namespace narrowfont
