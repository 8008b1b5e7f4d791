#include "hosts/window/texture_picture.h"

#include <string>

#include "hosts/window/display_diagnosis.h"

namespace narrowfont {

TexturePicture::TexturePicture(SDL_Window* window, const char* driver, bool integer_scale,
                               Notice notice)
    : integer_scale_(integer_scale),
      no_frame_texture_(notice),
      lock_failed_(notice),
      unscaled_(std::move(notice)) {
  // No SDL_RENDERER_PRESENTVSYNC: presenting must not hold up the poll.
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ == nullptr || !MakeFrameTexture()) {
    const std::string reason = SDL_GetError();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    throw NoWindowOn(driver, reason);
  }
}

TexturePicture::~TexturePicture() {
  DestroyTextures();
  SDL_DestroyRenderer(renderer_);
}

bool TexturePicture::MakeFrameTexture() {
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  frame_whole_ = false;
  return true;
}

void TexturePicture::DestroyTextures() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  scaled_ = frame_ = nullptr;
  scaled_size_ = {};
}

// The textures are made anew by the next paint; a device that stays lost for a while refuses
// them until it is back, and the frame waits.
void TexturePicture::DeviceReset() { DestroyTextures(); }

void TexturePicture::FitScaledTexture(Size size) {
  if (scaled_size_ == size) return;  // made at this size, or tried and failed
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              size.width, size.height);
  scaled_size_ = size;
  scaled_whole_ = false;
  if (scaled_ == nullptr) {
    // Too big for the device, or no render targets at all: the frame then goes to the window
    // directly, still sharp but with uneven pixels. Said once, not on every frame.
    unscaled_.Tell(std::string("drawing unscaled: ") + SDL_GetError());
    return;
  }
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
}

namespace {

// The black around the picture box, as up to four bands that do not overlap it.
int MarginBands(Size drawable, Box box, SDL_Rect (&bands)[4]) {
  const int below = box.y + box.height;
  const int right = box.x + box.width;
  const SDL_Rect all[4] = {{0, 0, drawable.width, box.y},
                           {0, below, drawable.width, drawable.height - below},
                           {0, box.y, box.x, box.height},
                           {right, box.y, drawable.width - right, box.height}};
  int count = 0;
  for (const SDL_Rect& band : all) {
    if (band.w > 0 && band.h > 0) bands[count++] = band;
  }
  return count;
}

}  // namespace

bool TexturePicture::Paint(const Screen& screen, Box changed, bool whole) {
  if (frame_ == nullptr && !MakeFrameTexture()) {
    no_frame_texture_.Tell(
        std::string("cannot make the window's frame texture, the picture waits: ") +
        SDL_GetError());
    return false;
  }
  no_frame_texture_.Passed();
  // The frame texture keeps its pixels through a resize or an uncovering, so only the changed
  // band goes up; a texture made anew (first, or after the device was lost) is sent whole.
  if (!frame_whole_) changed = {0, 0, kScreenWidth, kScreenHeight};
  // A render target's pixels may be lost along with the window's (SDL_RENDER_TARGETS_RESET):
  // a whole paint scales all of it again.
  if (whole) scaled_whole_ = false;
  if (!changed.Empty()) {
    const SDL_Rect part{changed.x, changed.y, changed.width, changed.height};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame_, &part, &pixels, &pitch) != 0) {
      lock_failed_.Tell(std::string("cannot update the window's picture, it waits: ") +
                        SDL_GetError());
      return false;
    }
    lock_failed_.Passed();
    WriteArgb(screen, changed, pixels, pitch);
    SDL_UnlockTexture(frame_);
    frame_whole_ = true;
  }
  Size drawable;
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  // Whole factors straight from the frame with nearest sampling: nothing is blended.
  const Box box = integer_scale_ ? IntegerPictureBox(drawable) : PictureBox(drawable);
  const bool exact =
      integer_scale_ && box.width % kScreenWidth == 0 && box.height % kScreenHeight == 0;
  if (!exact) FitScaledTexture(ScaledFrameSize(box));
  if (exact) scaled_whole_ = false;  // scaled_ misses what changes meanwhile
  if (!exact && scaled_ != nullptr) {
    // Only the changed box is scaled again: the rest of the target still holds it.
    const int across = scaled_size_.width / kScreenWidth;
    const int up = scaled_size_.height / kScreenHeight;
    const Box part = scaled_whole_ ? changed : Box{0, 0, kScreenWidth, kScreenHeight};
    const SDL_Rect from{part.x, part.y, part.width, part.height};
    const SDL_Rect to{part.x * across, part.y * up, part.width * across, part.height * up};
    SDL_SetRenderTarget(renderer_, scaled_);
    if (!part.Empty()) SDL_RenderCopy(renderer_, frame_, &from, &to);
    SDL_SetRenderTarget(renderer_, nullptr);
    scaled_whole_ = true;
  }
  // The window's buffer holds nothing from the last present, so all of it is drawn, each pixel
  // once: the black margins, then the picture beside them.
  SDL_Rect margins[4];
  const int margin_count = MarginBands(drawable, box, margins);
  if (margin_count > 0) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderFillRects(renderer_, margins, margin_count);
  }
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, !exact && scaled_ != nullptr ? scaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace narrowfont
