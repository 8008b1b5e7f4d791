#include "hosts/terminal/link_pace.h"

#include <algorithm>
#include <limits>

namespace narrowfont {
namespace {

// Answers that come close together (read in one go, or bunched up by the link) say nothing of
// its rate: a measure spans at least this long, unless it began on an idle link, where it spans
// a whole round trip anyway.
constexpr std::chrono::milliseconds kShortestMeasure{20};
constexpr std::size_t kRatesKept = 8;
// What may be outstanding: this long at the link's rate, or its round trip if that is longer
// (else a link slower to answer than this would never be full, and its rate never measured).
constexpr std::chrono::seconds kOutstandingTime{1};

}  // namespace

void LinkPace::Wrote(std::uint64_t position, Clock::time_point now) {
  // The link was idle until now: a measure starts here.
  if (written_ == confirmed_ && position > written_ && !sample_from_) {
    sample_from_ = now;
    sample_from_position_ = confirmed_;
    from_idle_ = true;
  }
  written_ = std::max(written_, position);
}

void LinkPace::Asked(std::uint64_t position, Clock::time_point now) {
  if (!paced_) return;
  questions_.push_back({position, now});
}

void LinkPace::Answered(Clock::time_point now) {
  if (questions_.empty()) return;
  const Question question = questions_.front();
  questions_.pop_front();
  confirmed_ = std::max(confirmed_, question.position);
  const Clock::duration trip = now - question.asked;
  if (!round_trip_ || trip < *round_trip_) round_trip_ = trip;
  if (sample_from_) {
    const Clock::duration span = now - *sample_from_;
    if (span >= kShortestMeasure || (from_idle_ && span > Clock::duration::zero())) {
      const double seconds = std::chrono::duration<double>(span).count();
      rates_.push_back(static_cast<double>(confirmed_ - sample_from_position_) / seconds);
      if (rates_.size() > kRatesKept) rates_.pop_front();
      sample_from_.reset();
    }
  }
  // Still busy: the next measure follows on from this one.
  if (!sample_from_ && written_ > confirmed_) {
    sample_from_ = now;
    sample_from_position_ = confirmed_;
    from_idle_ = false;
  }
}

std::size_t LinkPace::Window() const {
  if (!paced_) return std::numeric_limits<std::size_t>::max();
  if (rates_.empty()) return kFirstWindow;
  const double rate = *std::max_element(rates_.begin(), rates_.end());
  const double seconds =
      std::max(std::chrono::duration<double>(kOutstandingTime).count(),
               round_trip_ ? std::chrono::duration<double>(*round_trip_).count() : 0.0);
  const double bytes = std::min(rate * seconds, 1e12);
  return std::max(kSmallestWindow, static_cast<std::size_t>(bytes));
}

bool LinkPace::Awaited(Clock::time_point now) {
  if (questions_.empty()) return false;
  if (now - questions_.front().asked >= kAnswerBound) {
    GiveUp();
    return false;
  }
  return true;
}

std::optional<LinkPace::Clock::time_point> LinkPace::AwaitedUntil() const {
  if (questions_.empty()) return std::nullopt;
  return questions_.back().asked + kAnswerBound;
}

std::size_t SafeCut(std::string_view bytes, std::size_t from, std::size_t at_least) {
  enum class State { kGround, kEscape, kEscapeIntermediate, kControl, kString, kStringEscape };
  State state = State::kGround;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool continuation = c >= 0x80 && c <= 0xBF;
    if (i >= at_least && i > from && state == State::kGround && !continuation) return i;
    switch (state) {
      case State::kGround:
        if (c == 0x1B) state = State::kEscape;
        break;
      case State::kEscape:
        if (c == '[') {
          state = State::kControl;
        } else if (c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X') {
          state = State::kString;
        } else if (c >= 0x20 && c <= 0x2F) {
          state = State::kEscapeIntermediate;
        } else {
          state = State::kGround;
        }
        break;
      case State::kEscapeIntermediate:
        if (c >= 0x30 && c <= 0x7E) state = State::kGround;
        break;
      case State::kControl:
        if (c >= 0x40 && c <= 0x7E) state = State::kGround;
        break;
      case State::kString:
        if (c == 0x1B) state = State::kStringEscape;
        if (c == 0x07) state = State::kGround;
        break;
      case State::kStringEscape:
        state = c == '\\' ? State::kGround : State::kString;
        break;
    }
  }
  return bytes.size();
}

void LinkPace::GiveUp() {
  paced_ = false;
  questions_.clear();
}

}  // namespace narrowfont
