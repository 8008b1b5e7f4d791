#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <string>

#include "platform/screen/screen.h"
#include "platform/window/frame_geometry.h"

namespace narrowfont {

// The window's renderer and the road from the indexed frame to the glass: the palette into a
// 640x350 streaming texture, that scaled up by whole factors with nearest sampling into a render
// target, that drawn with linear sampling into the centred 4:3 box. Crisp pixels at any window
// size, and the picture as tall as the monitor showed it.
class FramePresenter {
 public:
  FramePresenter() = default;
  ~FramePresenter() { Close(); }
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // False, with SDL's reason, when the window cannot be drawn in.
  bool Open(SDL_Window* window, std::string& error);
  void Close();
  // After the graphics device was lost, textures are to be made anew.
  void Reset();
  // Never waits for the display's vertical retrace.
  void Present(const Screen& screen);

 private:
  bool MakeFrameTexture();
  void FitScaledTexture(Size size);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  Size scaled_size_;
  bool warned_ = false;
};

}  // namespace narrowfont
