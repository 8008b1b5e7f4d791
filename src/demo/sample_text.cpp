#include "demo/sample_text.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/utf8.h"
#include "render/font_sample.h"

namespace narrowfont {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A read that waits for the input, and goes on after a signal that only interrupted it.
ssize_t ReadSome(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Whether anything follows `rest`, but for the ending of a line still open, looking no further
// than what is there already or can be read at once.
bool MoreFollows(int descriptor, std::string_view rest, bool line_open, char* buffer,
                 std::size_t size) {
  std::string more(rest);
  if (more.size() < 3) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ReadSome(descriptor, buffer, size);
      if (got > 0) more.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(got, 3)));
    }
  }
  if (line_open && more.starts_with("\r\n")) return more.size() > 2;
  if (line_open && more.starts_with('\n')) return more.size() > 1;
  return !more.empty();
}

}  // namespace

std::optional<SampleText> ReadSampleText(int descriptor) {
  char buffer[1 << 14];
  SampleText read;
  std::string& text = read.text;
  std::size_t scanned = 0;
  int lines = 0;
  int characters = 0;  // in the line being read
  bool at_end = false;
  for (;;) {
    while (scanned < text.size()) {
      const std::string_view rest(text.data() + scanned, text.size() - scanned);
      // A carriage return is the end of a line only before a line feed, which may be still to
      // come; a sequence cut by the end of a read may be whole after the next.
      if (rest == "\r" && !at_end) break;
      const Utf8Character next = FirstUtf8Character(rest);
      if (next.cut_off && !at_end) break;
      if (scanned == 0 && rest.starts_with(kByteOrderMark)) {
        scanned += kByteOrderMark.size();
        continue;
      }
      if (rest.starts_with("\r\n")) {
        scanned += 1;
        continue;
      }
      scanned += next.length;
      const bool line_ends = rest.front() == '\n';
      if (line_ends) {
        characters = 0;
        if (++lines < kMostSampleLines) continue;
      } else if (++characters < kLongestSampleLine) {
        continue;
      }
      read.more =
          MoreFollows(descriptor, rest.substr(next.length), !line_ends, buffer, sizeof buffer);
      text.resize(scanned);
      return read;
    }
    if (at_end) return read;
    const ssize_t got = ReadSome(descriptor, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    at_end = got == 0;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace narrowfont
