#pragma once

#include <SDL_video.h>

#include <optional>

#include "hosts/window/surface_picture.h"
#include "hosts/window/window_picture.h"

namespace narrowfont {

// The window's picture drawn on the CPU into the window's own surface and sent a part at a time:
// the changed box is drawn and only its screen pixels go to the display. On X11 this is the
// cheapest way to the glass: SDL puts the surface into shared memory with the X server, and a
// new second is a strip of the window, where a GPU present sends all of it.
class WindowSurface : public WindowPicture {
 public:
  // Whether a window in this pixel format can be drawn on this way: 32 bits a pixel, 8 a
  // channel, or 15 and 16-bit colour, drawn in the format's own levels.
  static bool Suits(Uint32 window_format);

  // SDL's framebuffer acceleration is turned off here, before the surface is first asked for:
  // else the surface is a texture in disguise and every update sends the whole window.
  WindowSurface(SDL_Window* window, bool integer_scale, Notice notice);

  bool Paint(const Screen& screen, Box changed, bool whole) override;

 private:
  SDL_Window* window_;
  bool integer_scale_;
  FaultOnce fault_;
  std::optional<SurfacePicture> picture_;  // for the surface's size
  std::optional<PixelEncoding> encoding_;  // for a surface whose channels are not bytes
  bool shown_on_display_ = false;          // the display shows all the surface holds
};

}  // namespace narrowfont
