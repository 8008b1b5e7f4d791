#include "hosts/window/window_surface.h"

#include <SDL_hints.h>

#include "platform/screen/ega_palette.h"

namespace narrowfont {

namespace {

struct Masks {
  Uint32 red = 0;
  Uint32 green = 0;
  Uint32 blue = 0;
};

std::optional<Masks> MasksOf(Uint32 format) {
  if (SDL_ISPIXELFORMAT_INDEXED(format)) return std::nullopt;
  int bits = 0;
  Masks masks;
  Uint32 alpha = 0;
  if (SDL_PixelFormatEnumToMasks(format, &bits, &masks.red, &masks.green, &masks.blue, &alpha) !=
      SDL_TRUE) {
    return std::nullopt;
  }
  if (masks.red == 0 || masks.green == 0 || masks.blue == 0) return std::nullopt;
  return masks;
}

// Blending a byte at a time in place needs 32-bit pixels with every channel in a byte of its own.
bool HasByteChannels(Uint32 format) {
  return SDL_BYTESPERPIXEL(format) == 4 && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888;
}

}  // namespace

bool WindowSurface::Suits(Uint32 window_format) {
  const auto bytes = SDL_BYTESPERPIXEL(window_format);
  return (bytes == 2 || bytes == 4) && MasksOf(window_format).has_value();
}

WindowSurface::WindowSurface(SDL_Window* window, bool integer_scale, Notice notice)
    : window_(window), integer_scale_(integer_scale), fault_(std::move(notice)) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

namespace {

// The surface's rows, with the palette in its pixel format; through `encoding` where its
// channels are not a byte each (15 and 16-bit screens), each level rounded to the nearest.
PixelRows SurfaceRows(const SDL_Surface& surface, std::optional<PixelEncoding>& encoding) {
  const Uint32 format = surface.format->format;
  const auto masks = MasksOf(format);
  if (masks && !HasByteChannels(format)) {
    if (!encoding)
      encoding.emplace(SDL_BYTESPERPIXEL(format), masks->red, masks->green, masks->blue);
    PixelRows rows{surface.pixels, surface.pitch, kEgaArgb, 0, &*encoding};
    for (std::uint32_t& colour : rows.colours) colour &= 0xFFFFFFU;
    return rows;
  }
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
    const PixelRows rows = SurfaceRows(*surface, encoding_);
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
