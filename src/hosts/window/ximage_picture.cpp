/*
 * Draws the screen into a pixel buffer on the client's side and copies the changed box to an X
 * window. Suits tells beforehand whether the server takes 32-bit pixels in this machine's byte
 * order; the constructor fetches the visual's channel masks and a graphics context. Paint asks for
 * the window's size each time, has Resize rebuild the scaled picture, the buffer and the X image
 * together when it differs, and puts only the box the drawing reports.
 */
#include "hosts/window/ximage_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace narrowfont {
namespace {

// SDL gives its windows a DirectColor visual where the screen has one, with a colour map of
// straight ramps: its pixels then mean what a TrueColor visual's do.
bool WindowVisual(Display* display, Window window, XWindowAttributes& attributes) {
  return display != nullptr && XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.visual != nullptr &&
         (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor);
}

// The bits a pixel of `depth` takes in the server's images.
int BitsPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  // Stays 0 for a depth the server does not list, which Suits then turns down.
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  return bits;
}

}  // namespace

bool XImagePicture::Suits(_XDisplay* display, unsigned long window) {
  XWindowAttributes attributes{};
  if (!WindowVisual(display, window, attributes)) return false;
  const Visual& visual = *attributes.visual;
  // Pixels are written as native 32-bit integers and the X image is taken to hold the server's
  // byte order, so the two orders must agree.
  return visual.red_mask != 0 && visual.green_mask != 0 && visual.blue_mask != 0 &&
         BitsPerPixel(display, attributes.depth) == 32 &&
         ImageByteOrder(display) ==
             (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
}

XImagePicture::XImagePicture(_XDisplay* display, unsigned long window, SDL_Window* sdl_window,
                             bool integer_scale, Notice notice)
    : display_(display),
      window_(window),
      sdl_window_(sdl_window),
      integer_scale_(integer_scale),
      fault_(std::move(notice)) {
  XWindowAttributes attributes{};
  if (WindowVisual(display_, window_, attributes)) {
    encoding_.emplace(4, static_cast<std::uint32_t>(attributes.visual->red_mask),
                      static_cast<std::uint32_t>(attributes.visual->green_mask),
                      static_cast<std::uint32_t>(attributes.visual->blue_mask));
  }
  gc_ = XCreateGC(display_, window_, 0, nullptr);
}

XImagePicture::~XImagePicture() {
  if (image_ != nullptr) {
    image_->data = nullptr;  // pixels_ is the picture's own
    XDestroyImage(image_);
  }
  if (gc_ != nullptr) XFreeGC(display_, gc_);
}

void XImagePicture::Resize(Size size) {
  if (image_ != nullptr) {
    // XDestroyImage would free the data as well, which pixels_ owns. The old image goes before
    // assign, which may move the buffer it points at.
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  picture_.emplace(size, integer_scale_);
  pixels_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0);
  XWindowAttributes attributes{};
  if (!WindowVisual(display_, window_, attributes)) return;
  // Rows are packed at 4 bytes a pixel: 800 by 600 is 480000 pixels with 3200 bytes a row, the
  // same pitch Paint gives the drawing.
  image_ =
      XCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                   reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(size.width),
                   static_cast<unsigned>(size.height), 32, size.width * 4);
}

bool XImagePicture::Paint(const Screen& screen, Box changed, bool whole) {
  Size size;
  SDL_GetWindowSize(sdl_window_, &size.width, &size.height);
  if (size.width <= 0 || size.height <= 0) return true;
  if (!picture_ || picture_->surface() != size) {
    Resize(size);
    // The new buffer is all zeros, so drawing the changed box alone would leave the rest blank.
    whole = true;
  }
  if (image_ == nullptr || !encoding_ || gc_ == nullptr) {
    fault_.Tell("cannot draw the window's picture in the X screen's format, it waits");
    return false;
  }
  if (!whole && changed.Empty()) return true;
  PixelRows rows{pixels_.data(), size.width * 4, kEgaArgb, 0, &*encoding_};
  for (std::uint32_t& colour : rows.colours) colour &= 0xFFFFFFU;
  const Box sent =
      whole ? picture_->DrawAll(screen, rows) : picture_->DrawPart(screen, changed, rows);
  if (!sent.Empty()) {
    // The image covers the whole window, so the box has the same corner in both.
    XPutImage(display_, window_, gc_, image_, sent.x, sent.y, sent.x, sent.y,
              static_cast<unsigned>(sent.width), static_cast<unsigned>(sent.height));
    // Xlib holds requests back in its own buffer; the flush sends the picture now.
    XFlush(display_);
  }
  fault_.Passed();
  return true;
}

}  // namespace narrowfont
