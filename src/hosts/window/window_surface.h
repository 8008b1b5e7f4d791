#pragma once

#include <SDL_video.h>

#include <optional>

#include "hosts/window/surface_picture.h"
#include "platform/screen/screen.h"

namespace narrowfont {

// The window's picture drawn on the CPU into the window's own surface and sent a part at a time:
// what changed since the last frame is drawn and only its screen pixels go to the display. On
// X11 this is the cheapest way to the glass: SDL puts the surface into shared memory with the X
// server, and a new second is a strip of the window, where a GPU present sends all of it.
class WindowSurface {
 public:
  // Whether a window in this pixel format can be drawn on this way: 32 bits a pixel, 8 a
  // channel. SDL's framebuffer acceleration must be off before the surface is first asked for,
  // or the surface is a texture in disguise and every update sends the whole window.
  static bool Suits(Uint32 window_format);

  WindowSurface(SDL_Window* window, bool integer_scale)
      : window_(window), integer_scale_(integer_scale) {}

  // Draws what changed since the last frame into the surface and sends it; with `send_all`
  // (the window was uncovered or resized) the whole window is drawn and sent. False when the
  // surface could not be had or sent, with SDL's reason in SDL_GetError: the next try sends all
  // of it.
  bool Present(const Screen& screen, bool send_all);

 private:
  SDL_Window* window_;
  bool integer_scale_;
  std::optional<SurfacePicture> picture_;  // for the surface's size
  Screen shown_;                           // the frame the surface holds
  bool shown_on_display_ = false;          // and the display shows all of it
};

}  // namespace narrowfont
