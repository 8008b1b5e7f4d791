#pragma once

#include <SDL_render.h>

#include "hosts/window/picture_geometry.h"
#include "hosts/window/window_picture.h"

namespace narrowfont {

// The window's picture drawn by the GPU, where SDL's surface would be a texture sent whole all
// the same: the changed box goes into a 640x350 streaming texture, is scaled up by whole factors
// with nearest sampling into a render target, and that is shrunk into the 4:3 box with linear
// sampling. Only the changed box is sent and scaled again; the window, whose buffer keeps
// nothing from one present to the next, is drawn in one pass, each pixel once. Presenting never
// waits for the display's vertical retrace.
class TexturePicture : public WindowPicture {
 public:
  // Throws NoDisplay when the window gets no renderer or frame texture.
  TexturePicture(SDL_Window* window, const char* driver, bool integer_scale, Notice notice);
  ~TexturePicture() override;
  TexturePicture(const TexturePicture&) = delete;
  TexturePicture& operator=(const TexturePicture&) = delete;

  bool Paint(const Screen& screen, Box changed, bool whole) override;
  void DeviceReset() override;

 private:
  bool MakeFrameTexture();
  // The scaled texture for a picture box of this size is there, or cannot be (said once).
  void FitScaledTexture(Size size);
  void DestroyTextures();

  bool integer_scale_;
  FaultOnce no_frame_texture_;
  FaultOnce lock_failed_;
  FaultOnce unscaled_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the 640x350 frame in ARGB
  SDL_Texture* scaled_ = nullptr;  // the frame scaled up by whole factors, or nullptr
  Size scaled_size_;               // the size scaled_ was made (or tried) at
  bool frame_whole_ = false;       // frame_ holds the whole frame
  bool scaled_whole_ = false;      // and scaled_ all of frame_
};

}  // namespace narrowfont
