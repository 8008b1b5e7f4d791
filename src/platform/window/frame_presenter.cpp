/*
 * Shows the program's screen in an SDL window. Present fills a streaming texture with the frame,
 * enlarges it into a render-target texture and copies that into the 4:3 box. Open has to succeed
 * first, as Present does nothing without a renderer and a frame texture. The enlarged texture is
 * made on demand, when the size wanted changes.
 */
#include "platform/window/frame_presenter.h"

#include <cstdio>

#include "platform/window/ega_palette.h"

namespace narrowfont {

bool FramePresenter::Open(SDL_Window* window, std::string& error) {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must not hold up the poll.
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  // A renderer without render targets still serves, since Present can copy frame_ straight to the
  // window.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    // Read before Close, whose SDL calls could replace the message.
    error = SDL_GetError();
    Close();
    return false;
  }
  return true;
}

// Textures go before the renderer, because destroying a renderer frees its textures too and their
// pointers would then dangle. Nulling the fields lets Close run again, as it does in the
// destructor.
void FramePresenter::Close() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  scaled_ = frame_ = nullptr;
  renderer_ = nullptr;
  scaled_size_ = {};
  warned_ = false;
}

void FramePresenter::Reset() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  scaled_ = frame_ = nullptr;
  // Without this, FitScaledTexture would find the old size unchanged and take the missing texture
  // for a failed attempt.
  scaled_size_ = {};
  MakeFrameTexture();
}

bool FramePresenter::MakeFrameTexture() {
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

void FramePresenter::FitScaledTexture(Size size) {
  if (scaled_size_ == size) return;  // made at this size, or tried and failed
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              size.width, size.height);
  // Noted even when creation failed, so that the same size is not tried again on every frame.
  scaled_size_ = size;
  if (scaled_ == nullptr) {
    // Too big for the device, or no render targets at all: the frame then goes to the window
    // directly, still sharp but with uneven pixels. Said once, not on every frame.
    if (!warned_) std::fprintf(stderr, "narrowfont: drawing unscaled: %s\n", SDL_GetError());
    warned_ = true;
    return;
  }
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
}

void FramePresenter::Present(const Screen& screen) {
  if (renderer_ == nullptr || frame_ == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) == 0) {
    WriteArgbFrame(screen, pixels, pitch);
    SDL_UnlockTexture(frame_);
  }
  Size drawable;
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  const Box box = PictureBox(drawable);
  FitScaledTexture(ScaledFrameSize(box));
  if (scaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    // Back to the window: the clear, which paints the black bars, and the last copy must not land
    // in scaled_.
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, scaled_ != nullptr ? scaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace narrowfont
