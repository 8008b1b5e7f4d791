#include "hosts/terminal/graphics_picture.h"

#include <zlib.h>

#include <algorithm>

#include "platform/screen/ega_palette.h"

namespace narrowfont {
namespace {

void MoveTo(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

void AppendBase64(const std::string& bytes, std::size_t from, std::size_t count, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = from; i < from + count; i += 3) {
    const std::size_t left = from + count - i;
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned triple = a << 16 | b << 8 | c;
    out += kDigits[triple >> 18 & 63];
    out += kDigits[triple >> 12 & 63];
    out += left > 1 ? kDigits[triple >> 6 & 63] : '=';
    out += left > 2 ? kDigits[triple & 63] : '=';
  }
}

// A kitty graphics command with its data, in chunks of at most 4096 encoded bytes as the
// protocol asks: the keys go with the first chunk, m=1 marks every chunk but the last.
void AppendKittyCommand(const std::string& keys, const std::string& data, std::string& out) {
  constexpr std::size_t kChunkBytes = 3072;  // 4096 once encoded
  for (std::size_t from = 0; from < data.size() || from == 0; from += kChunkBytes) {
    const std::size_t count = std::min(kChunkBytes, data.size() - from);
    const bool last = from + count >= data.size();
    out += "\x1b_G";
    if (from == 0) {
      out += keys;
      out += ',';
    }
    out += last ? "m=0;" : "m=1;";
    AppendBase64(data, from, count, out);
    out += "\x1b\\";
    if (data.empty()) break;
  }
}

int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

// About this many rows of pixels in each image of a whole sixel picture, and at most about this
// many bytes in one (a strip with more is cut at a cell's edge into parts side by side).
constexpr int kWholeStripPixels = 36;
constexpr std::size_t kWholeImageBytes = 1024;

// The box of the screen, scaled, as RGB bytes compressed with zlib (kitty's o=z): a scaled
// picture repeats itself and shrinks to a few per cent. Row by row, so that a large scale never
// holds the whole picture uncompressed.
std::string ScaledRgb(const Screen& screen, Box box, int scale_x, int scale_y) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  std::string packed;
  std::string line;
  char buffer[16384];
  auto feed = [&](const std::string& bytes, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      packed.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  for (int y = box.y; y < box.y + box.height; ++y) {
    line.clear();
    for (int x = box.x; x < box.x + box.width; ++x) {
      const Rgb& rgb =
          kEgaPalette[screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] & 0x0F];
      for (int i = 0; i < scale_x; ++i) {
        line += static_cast<char>(rgb.red);
        line += static_cast<char>(rgb.green);
        line += static_cast<char>(rgb.blue);
      }
    }
    for (int i = 0; i < scale_y; ++i) feed(line, Z_NO_FLUSH);
  }
  feed({}, Z_FINISH);
  deflateEnd(&stream);
  return packed;
}

}  // namespace

SixelPicture::SixelPicture(PixelPlacement placement)
    : placement_(placement),
      cover_width_(RoundUp(kScreenWidth * placement.scale_x, placement.cell_width)),
      cover_height_(RoundUp(kScreenHeight * placement.scale_y, placement.cell_height)) {
  // A terminal that takes no larger image keeps the partial cells as they are.
  if (placement.max_width > 0) cover_width_ = std::min(cover_width_, placement.max_width);
  if (placement.max_height > 0) cover_height_ = std::min(cover_height_, placement.max_height);
  cover_width_ = std::max(cover_width_, kScreenWidth * placement.scale_x);
  cover_height_ = std::max(cover_height_, kScreenHeight * placement.scale_y);
}

void SixelPicture::AppendImage(const Screen& screen, int x0, int y0, int x1, int y1,
                               std::string& out) const {
  const PixelPlacement& p = placement_;
  MoveTo(p.top + y0 / p.cell_height, p.left + x0 / p.cell_width, out);
  AppendSixelImage(screen, {p.scale_x, p.scale_y, x0, y0, x1 - x0, y1 - y0, p.whole_sixel_bands},
                   out);
  // The cells wholly outside the cover next to the image, within the terminal.
  const int first_column = p.left + x0 / p.cell_width;
  const int first_row = p.top + y0 / p.cell_height;
  const int end_column = p.left + (x1 + p.cell_width - 1) / p.cell_width;
  const int end_row = p.top + (y1 + p.cell_height - 1) / p.cell_height;
  const bool at_right = x1 == cover_width_ && end_column < p.columns;
  const bool at_bottom = y1 == cover_height_ && end_row < p.rows;
  if (!at_right && !at_bottom) return;
  out += "\x1b[0;48;5;16m";
  if (at_right) {
    for (int row = first_row; row < end_row + (at_bottom ? 1 : 0); ++row) {
      MoveTo(row, end_column, out);
      out += ' ';
    }
  }
  if (at_bottom) {
    MoveTo(end_row, first_column, out);
    out.append(static_cast<std::size_t>(end_column - first_column), ' ');
  }
}

void SixelPicture::AppendImageInParts(const Screen& screen, int x0, int y0, int x1, int y1,
                                      std::string& out) const {
  std::string image;
  AppendImage(screen, x0, y0, x1, y1, image);
  const int cells = (x1 - x0 + placement_.cell_width - 1) / placement_.cell_width;
  if (image.size() <= kWholeImageBytes || cells < 2) {
    out += image;
    return;
  }
  const int middle = x0 + cells / 2 * placement_.cell_width;
  AppendImageInParts(screen, x0, y0, middle, y1, out);
  AppendImageInParts(screen, middle, y0, x1, y1, out);
}

void SixelPicture::Draw(const Screen& screen, Box box, bool whole, std::string& out) {
  const PixelPlacement& p = placement_;
  if (whole) {
    // In strips of whole cells: between two images the output may pause for a slow link (see
    // LinkPace), inside one it cannot.
    const int strip = std::max(1, kWholeStripPixels / p.cell_height) * p.cell_height;
    for (int y = 0; y < cover_height_; y += strip) {
      AppendImageInParts(screen, 0, y, cover_width_, std::min(cover_height_, y + strip), out);
    }
    return;
  }
  if (box.Empty()) return;
  // The whole cells the box touches: an image starts at a cell's corner, the cursor's.
  AppendImage(screen, box.x * p.scale_x / p.cell_width * p.cell_width,
              box.y * p.scale_y / p.cell_height * p.cell_height,
              std::min(cover_width_, RoundUp((box.x + box.width) * p.scale_x, p.cell_width)),
              std::min(cover_height_, RoundUp((box.y + box.height) * p.scale_y, p.cell_height)),
              out);
}

void KittyPicture::Draw(const Screen& screen, Box box, bool whole, std::string& out) {
  const PixelPlacement& p = placement_;
  const std::string format = "f=24,o=z,q=2,";
  if (whole) {
    MoveTo(p.top, p.left, out);
    // Image 1, placement 1, at its own size in pixels from its offset in the cell; the cursor
    // stays; no answers.
    std::string keys = "a=T,i=1,p=1,C=1," + format +
                       "s=" + std::to_string(kScreenWidth * p.scale_x) +
                       ",v=" + std::to_string(kScreenHeight * p.scale_y);
    if (p.offset_x > 0) keys += ",X=" + std::to_string(p.offset_x);
    if (p.offset_y > 0) keys += ",Y=" + std::to_string(p.offset_y);
    AppendKittyCommand(
        keys, ScaledRgb(screen, {0, 0, kScreenWidth, kScreenHeight}, p.scale_x, p.scale_y), out);
    return;
  }
  if (box.Empty()) return;
  // Edits the image's own frame in place: X=1 replaces the pixels instead of blending them.
  const std::string keys = "a=f,i=1,r=1,X=1," + format + "x=" + std::to_string(box.x * p.scale_x) +
                           ",y=" + std::to_string(box.y * p.scale_y) +
                           ",s=" + std::to_string(box.width * p.scale_x) +
                           ",v=" + std::to_string(box.height * p.scale_y);
  AppendKittyCommand(keys, ScaledRgb(screen, box, p.scale_x, p.scale_y), out);
}

}  // namespace narrowfont
