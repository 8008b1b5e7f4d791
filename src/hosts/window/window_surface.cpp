#include "hosts/window/window_surface.h"

#include "platform/screen/ega_palette.h"

namespace narrowfont {

bool WindowSurface::Suits(Uint32 window_format) {
  if (SDL_BYTESPERPIXEL(window_format) != 4 || SDL_ISPIXELFORMAT_INDEXED(window_format)) {
    return false;
  }
  int bits = 0;
  Uint32 red = 0;
  Uint32 green = 0;
  Uint32 blue = 0;
  Uint32 alpha = 0;
  if (SDL_PixelFormatEnumToMasks(window_format, &bits, &red, &green, &blue, &alpha) != SDL_TRUE) {
    return false;
  }
  // Blending a byte at a time needs every channel in a byte of its own.
  for (const Uint32 mask : {red, green, blue}) {
    if (mask != 0xFFU && mask != 0xFF00U && mask != 0xFF0000U && mask != 0xFF000000U) return false;
  }
  return true;
}

bool WindowSurface::Present(const Screen& screen, bool send_all) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const Size size{surface->w, surface->h};
  // A resized window has a new surface, which holds nothing yet; an uncovered one is drawn
  // afresh too, rather than trusting what a surface kept across whatever happened meanwhile.
  const bool draw_all = send_all || !shown_on_display_ || !picture_ || picture_->surface() != size;
  if (!picture_ || picture_->surface() != size) picture_.emplace(size, integer_scale_);
  PixelRows rows{surface->pixels, surface->pitch, {}, SDL_MapRGB(surface->format, 0, 0, 0)};
  for (std::size_t i = 0; i < rows.colours.size(); ++i) {
    rows.colours[i] =
        SDL_MapRGB(surface->format, kEgaPalette[i].red, kEgaPalette[i].green, kEgaPalette[i].blue);
  }
  SDL_Rect send{0, 0, size.width, size.height};
  if (draw_all) {
    picture_->DrawAll(screen, rows);
  } else if (const auto part = ChangedPart(shown_, screen)) {
    const Box drawn = picture_->DrawPart(screen, *part, rows);
    send = {drawn.x, drawn.y, drawn.width, drawn.height};
  } else {
    return true;  // nothing new, and the display shows it all
  }
  shown_.pixels = screen.pixels;
  shown_on_display_ =
      send.w <= 0 || send.h <= 0 || SDL_UpdateWindowSurfaceRects(window_, &send, 1) == 0;
  return shown_on_display_;
}

}  // namespace narrowfont
