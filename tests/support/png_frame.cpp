/*
 * Decodes PNG files into EGA colour attributes, so that tests can compare them with a screen pixel
 * by pixel. ReadPng opens the file and owns all the buffers; DecodeRows runs libpng over it and
 * leaves raw rows, palette and header values; ReadPng then turns each pixel into an attribute or
 * rejects the picture. The split matters because libpng leaves by longjmp on an error, which must
 * not skip a destructor. Failures come back in the frame's error text, not as exceptions.
 */
#include "support/png_frame.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/screen/screen.h"
#include "support/ega_colours.h"

namespace narrowfont::testing {
namespace {

// Four bytes is an RGBA pixel of 8 bits a channel, the widest DecodeRows accepts.
constexpr std::size_t kMaxBytesPerPixel = 4;

// What DecodeRows leaves behind: only trivially destructible members, because libpng reports
// errors by longjmp.
struct DecodedRows {
  int channels = 0;  // 1 for palette indices, 3 for RGB, 4 for RGBA
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int palette_size = 0;
  const char* error = nullptr;
};

// A picture still being written is polled for until it reads whole, so libpng's complaints about
// it are kept for the caller rather than printed.
void KeepPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnorePngWarning(png_structp, png_const_charp) {}

// The file stays open for the caller to close, and rows must have room for a full screen at
// kMaxBytesPerPixel. Keep objects with destructors out of this function: a jump back to the setjmp
// would pass over them.
void DecodeRows(std::FILE* file, bool whole_screen, std::uint8_t* rows,
                std::array<png_color, 256>& palette, DecodedRows& out) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, KeepPngError, IgnorePngWarning);
  // If the first structure could not be made, info is null too, so the one test below covers both
  // failures.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    out.error = "libpng could not start";
    return;
  }
  // Every later libpng error comes back here, including those raised by the checks below. They set
  // out.error before calling png_error, so their reason is kept and only libpng's own errors get
  // the general text.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!out.error) out.error = "not a readable PNG";
    return;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bit_depth = png_get_bit_depth(png, info);
  out.colour_type = png_get_color_type(png, info);
  if (whole_screen && (out.width != kScreenWidth || out.height != kScreenHeight)) {
    out.error = "not 640x350";
    png_error(png, out.error);
  }
  // This must come before any row is read, because the caller's buffer is sized for the screen and
  // no more.
  if (out.width < 1 || out.width > kScreenWidth || out.height < 1 || out.height > kScreenHeight) {
    out.error = "larger than the screen";
    png_error(png, out.error);
  }
  if (out.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png);  // 1, 2 and 4 bit indices to one byte each, values unchanged
  } else if (out.colour_type == PNG_COLOR_TYPE_RGB || out.colour_type == PNG_COLOR_TYPE_RGB_ALPHA) {
    // Brings 16-bit channels down to one byte each; bit_depth was read earlier and still says what
    // the file holds.
    png_set_strip_16(png);
  } else {
    out.error = "neither indexed nor RGB";
    png_error(png, out.error);
  }
  // Interlaced files are read in several passes, others in one. It has to be asked for before
  // png_read_update_info.
  const int passes = png_set_interlace_handling(png);
  // Makes the channel count and row size below describe the rows after the conversions asked for
  // above.
  png_read_update_info(png, info);
  out.channels = png_get_channels(png, info);
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * out.channels;
  if (png_get_rowbytes(png, info) != row_bytes ||
      static_cast<std::size_t>(out.channels) > kMaxBytesPerPixel) {
    out.error = "unexpected row layout";
    png_error(png, out.error);
  }
  if (out.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    png_get_PLTE(png, info, &entries, &out.palette_size);
    // The entries belong to libpng and go when its structures are destroyed, so they are copied
    // out.
    for (int i = 0; i < out.palette_size; ++i) palette[static_cast<std::size_t>(i)] = entries[i];
  }
  // Each pass goes over all the rows and fills in more of their pixels, so the same buffer has to
  // be kept between passes.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < out.height; ++y) {
      png_read_row(png, rows + static_cast<std::size_t>(y) * row_bytes, nullptr);
    }
  }
  // Reading on to the end mark makes a file cut off after its last row fail as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

std::uint32_t Rgb(png_color colour) {
  return static_cast<std::uint32_t>(colour.red) << 16 |
         static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

PngFrame ReadPng(const std::filesystem::path& path, bool whole_screen) {
  PngFrame frame;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    frame.error = "cannot open " + path.string();
    return frame;
  }
  // Allocated here at full size, 640 * 350 * 4 = 896000 bytes, because the picture's size is known
  // only inside DecodeRows, which must not own a vector.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kScreenWidth) * kScreenHeight *
                                 kMaxBytesPerPixel);
  std::array<png_color, 256> palette{};
  DecodedRows decoded;
  DecodeRows(file.get(), whole_screen, rows.data(), palette, decoded);
  if (decoded.error) {
    frame.error = decoded.error;
    return frame;
  }
  // One channel can only mean palette indices, since DecodeRows refuses greyscale.
  frame.indexed = decoded.channels == 1;
  frame.width = decoded.width;
  frame.height = decoded.height;
  frame.bit_depth = decoded.bit_depth;
  frame.colour_type = decoded.colour_type;
  for (int i = 0; i < decoded.palette_size; ++i) {
    frame.palette.push_back(Rgb(palette[static_cast<std::size_t>(i)]));
  }
  const auto width = static_cast<std::size_t>(decoded.width);
  const std::size_t pixels = width * static_cast<std::size_t>(decoded.height);
  frame.pixels.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* pixel = &rows[i * static_cast<std::size_t>(decoded.channels)];
    std::optional<std::uint8_t> attribute;
    if (frame.indexed) {
      // The index is the attribute only if the palette gives it the attribute's colour.
      if (pixel[0] < decoded.palette_size &&
          EgaAttribute(Rgb(palette[pixel[0]])) == std::optional<std::uint8_t>(pixel[0])) {
        attribute = pixel[0];
      }
    } else {
      // For RGBA the fourth byte is ignored, so transparency makes no difference to the attribute.
      attribute = EgaAttribute(Rgb(png_color{pixel[0], pixel[1], pixel[2]}));
    }
    if (!attribute) {
      // Reports x, then y: at width 640, pixel 1290 is 10,2. The pixels are cleared so that no
      // half-converted picture is returned, while the header values stay.
      frame.error = "pixel " + std::to_string(i % width) + "," + std::to_string(i / width) +
                    " has no EGA colour";
      frame.pixels.clear();
      return frame;
    }
    frame.pixels[i] = *attribute;
  }
  return frame;
}

}  // namespace

PngFrame ReadPngFrame(const std::filesystem::path& path) { return ReadPng(path, true); }

PngFrame ReadPngPicture(const std::filesystem::path& path) { return ReadPng(path, false); }

}  // namespace narrowfont::testing
