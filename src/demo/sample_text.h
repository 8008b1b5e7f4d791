#pragma once

#include <optional>
#include <string>

namespace narrowfont {

// What --render-file takes of a text: the lines a picture can show and no more.
struct SampleText {
  std::string text;
  bool more = false;  // the input went on beyond it, as far as could be seen without waiting
};

// Reads from `descriptor` until the end, the 43rd line break or the 160th character of a line,
// whichever comes first, so that the memory it takes does not depend on the input: a
// never-ending stream (/dev/zero, a pipe that stays open) is drawn as soon as enough is in.
// Nothing, with errno set, where a read fails.
std::optional<SampleText> ReadSampleText(int descriptor);

}  // namespace narrowfont
