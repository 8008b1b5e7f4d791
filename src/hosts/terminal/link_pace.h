#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace narrowfont {

// How much of the output may be on its way to the terminal at once. A local terminal takes what
// it is given, but over ssh the link's buffers take everything at once and hand it on at the
// link's pace: a key would end the program, and the picture already sent would go on arriving for
// as long as the link needs for it. So the output goes out in parts, each followed by a status
// report question (ESC [ 5 n), which the terminal answers once it has read everything before it:
// at most about one second of the link's measured rate (or one round trip, if longer) is then
// outstanding. A terminal that never answers one is not paced.
//
// Positions count the bytes written to the terminal since it was taken; times are given, so that
// the measure can be followed without a clock.
class LinkPace {
 public:
  using Clock = std::chrono::steady_clock;

  // How long an answer is awaited before the terminal is taken for one that does not answer.
  static constexpr std::chrono::seconds kAnswerBound{5};
  // Before anything is measured, and at the least.
  static constexpr std::size_t kFirstWindow = 1024;
  static constexpr std::size_t kSmallestWindow = 512;

  // Bytes written in all, up to `position` now (called after each write).
  void Wrote(std::uint64_t position, Clock::time_point now);
  // A question was written, its last byte at `position`.
  void Asked(std::uint64_t position, Clock::time_point now);
  // The oldest question still awaited has been answered.
  void Answered(Clock::time_point now);

  // Whether the output is held to the window at all.
  bool paced() const { return paced_; }
  // Whether the link's rate has been measured yet.
  bool measured() const { return !rates_.empty(); }
  // The bytes that may be outstanding (written, not yet confirmed by an answer).
  std::size_t Window() const;
  std::uint64_t confirmed() const { return confirmed_; }
  // The size of the parts between two questions.
  std::size_t PartBytes() const { return paced_ ? std::max(kSmallestWindow, Window() / 4) : 0; }

  // An answer is still to come, asked less than the bound ago. A question past the bound ends
  // the pacing: the terminal does not answer them (or no longer).
  bool Awaited(Clock::time_point now);
  // What was asked will not be answered (it was flushed away unread).
  void Forget() { questions_.clear(); }
  // When the last question awaited passes its bound, if one is awaited.
  std::optional<Clock::time_point> AwaitedUntil() const;

 private:
  struct Question {
    std::uint64_t position;
    Clock::time_point asked;
  };
  void GiveUp();

  bool paced_ = true;
  std::deque<Question> questions_;
  std::uint64_t written_ = 0;
  std::uint64_t confirmed_ = 0;
  // The measure in progress: confirmed bytes since `sample_from_position_` at `sample_from_`, which
  // was the moment the link became busy (`from_idle_`) or the last sample's end.
  std::optional<Clock::time_point> sample_from_;
  std::uint64_t sample_from_position_ = 0;
  bool from_idle_ = false;
  // The last few rates measured, bytes a second; the largest is the link's.
  std::deque<double> rates_;
  std::optional<Clock::duration> round_trip_;
};

// The question that confirms what went before it.
inline constexpr std::string_view kStatusQuestion = "\x1b[5n";

// The first place at or after `at_least` in `bytes` (and after `from`, where no sequence is open)
// between two characters or sequences, where a question may go without cutting one: never inside
// an escape sequence, a string (a sixel image, a kitty graphics chunk) or a UTF-8 character. The
// end of `bytes` when there is none.
std::size_t SafeCut(std::string_view bytes, std::size_t from, std::size_t at_least);

}  // namespace narrowfont
