#include "hosts/window/window_surface.h"

#include <SDL_hints.h>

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

WindowSurface::WindowSurface(SDL_Window* window, bool integer_scale, Notice notice)
    : window_(window), integer_scale_(integer_scale), fault_(std::move(notice)) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

namespace {

// The surface's rows, with the palette in its pixel format.
PixelRows SurfaceRows(const SDL_Surface& surface) {
  PixelRows rows{surface.pixels, surface.pitch, {}, SDL_MapRGB(surface.format, 0, 0, 0)};
  for (std::size_t i = 0; i < rows.colours.size(); ++i) {
    rows.colours[i] =
        SDL_MapRGB(surface.format, kEgaPalette[i].red, kEgaPalette[i].green, kEgaPalette[i].blue);
  }
  return rows;
}

}  // namespace

bool WindowSurface::Paint(const Screen& screen, Box changed, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface != nullptr) {
    // A resized window has a new surface, which holds nothing yet; an uncovered one is drawn
    // afresh too, rather than trusting what a surface kept across whatever happened meanwhile.
    const Size size{surface->w, surface->h};
    if (!picture_ || picture_->surface() != size) {
      picture_.emplace(size, integer_scale_);
      whole = true;
    }
    whole = whole || !shown_on_display_;
    if (!whole && changed.Empty()) return true;
    const PixelRows rows = SurfaceRows(*surface);
    const Box sent =
        whole ? picture_->DrawAll(screen, rows) : picture_->DrawPart(screen, changed, rows);
    const SDL_Rect rect{sent.x, sent.y, sent.width, sent.height};
    shown_on_display_ = sent.Empty() || SDL_UpdateWindowSurfaceRects(window_, &rect, 1) == 0;
    if (shown_on_display_) {
      fault_.Passed();
      return true;
    }
  }
  fault_.Tell(std::string("cannot update the window's picture, it waits: ") + SDL_GetError());
  return false;
}

}  // namespace narrowfont
