#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/window/surface_picture.h"
#include "hosts/window/window_picture.h"

struct _XDisplay;
struct _XGC;
struct _XImage;

namespace narrowfont {

// The window's picture drawn on the CPU in the X screen's own format where SDL has no surface
// for it (a 30-bit deep-colour screen, 10 bits a channel), and put into the window a changed
// part at a time with XPutImage: the same picture as WindowSurface's, each EGA level the nearest
// the screen has.
class XImagePicture : public WindowPicture {
 public:
  // Whether the window's visual is a TrueColor (or DirectColor) one of 32 bits a pixel.
  static bool Suits(_XDisplay* display, unsigned long window);

  XImagePicture(_XDisplay* display, unsigned long window, SDL_Window* sdl_window,
                bool integer_scale, Notice notice);
  ~XImagePicture() override;
  XImagePicture(const XImagePicture&) = delete;
  XImagePicture& operator=(const XImagePicture&) = delete;

  bool Paint(const Screen& screen, Box changed, bool whole) override;

 private:
  void Resize(Size size);

  _XDisplay* display_;
  unsigned long window_;
  SDL_Window* sdl_window_;
  bool integer_scale_;
  FaultOnce fault_;
  _XGC* gc_ = nullptr;
  std::optional<PixelEncoding> encoding_;
  std::optional<SurfacePicture> picture_;
  std::vector<std::uint32_t> pixels_;
  _XImage* image_ = nullptr;  // over pixels_
};

}  // namespace narrowfont
