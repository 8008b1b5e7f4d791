/*
 * Cuts the waiting bytes into tokens, one for each call of Next: a key, a reply, or an empty token
 * for bytes that mean nothing. Next tells the kind of sequence by its first bytes, finds its end,
 * and hands it to helpers that keep no state. Two things outlast a call: pending_, where an
 * unfinished sequence waits for the next Feed, and in_paste_, which sends Next to SkipPaste until
 * the paste ends. unfinished() sorts the leftover by the same opening bytes, so its cases and
 * those of Next must change together.
 */
#include "hosts/terminal/terminal_input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/utf8.h"

namespace narrowfont {
namespace {

constexpr char kEsc = '\x1b';
// A bracketed paste's text comes between CSI 200 ~ and CSI 201 ~.
constexpr std::string_view kPasteStart = "200";
constexpr std::string_view kPasteEndNumber = "201";
// The same marker as kPasteEndNumber, in raw bytes: SkipPaste searches unparsed text for it, while
// Next compares the number of a sequence already cut out. The two must agree.
constexpr std::string_view kPasteEnd = "\x1b[201~";

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
HeldKeys HeldFromModifier(int modifier) {
  HeldKeys held;
  // 1 means no modifier, and 0 is what Numbers gives an empty field; both hold nothing.
  if (modifier < 2) return held;
  // Modifier 6 gives bits 5, which is 1 + 4: Shift and Ctrl.
  const int bits = modifier - 1;
  held.shift = (bits & 1) != 0;
  // Meta counts as Alt, so modifiers 3 and 9 give the same result.
  held.alt = (bits & (2 | 8)) != 0;
  held.ctrl = (bits & 4) != 0;
  return held;
}

// The key of a letter or digit, so Alt and Ctrl find their PC codes.
PcKey KeyOfCharacter(char32_t c) {
  static constexpr std::array<PcKey, 26> kLetters = {
      PcKey::kA, PcKey::kB, PcKey::kC, PcKey::kD, PcKey::kE, PcKey::kF, PcKey::kG,
      PcKey::kH, PcKey::kI, PcKey::kJ, PcKey::kK, PcKey::kL, PcKey::kM, PcKey::kN,
      PcKey::kO, PcKey::kP, PcKey::kQ, PcKey::kR, PcKey::kS, PcKey::kT, PcKey::kU,
      PcKey::kV, PcKey::kW, PcKey::kX, PcKey::kY, PcKey::kZ};
  static constexpr std::array<PcKey, 10> kDigits = {
      PcKey::kDigit0, PcKey::kDigit1, PcKey::kDigit2, PcKey::kDigit3, PcKey::kDigit4,
      PcKey::kDigit5, PcKey::kDigit6, PcKey::kDigit7, PcKey::kDigit8, PcKey::kDigit9};
  // Both cases of a letter give one key; CharacterKey tells them apart by Shift and by the
  // character it keeps.
  if (c >= U'a' && c <= U'z') return kLetters[c - U'a'];
  if (c >= U'A' && c <= U'Z') return kLetters[c - U'A'];
  if (c >= U'0' && c <= U'9') return kDigits[c - U'0'];
  if (c == U' ') return PcKey::kSpace;
  return PcKey::kNone;
}

// A character or control code as typed, with Alt when it came after an Esc.
KeyEvent CharacterKey(char32_t c, bool alt) {
  HeldKeys held;
  held.alt = alt;
  switch (c) {
    case 0x0D:
    case 0x0A:
      return {PcKey::kEnter, held, 0};
    case 0x09:
      return {PcKey::kTab, held, 0};
    case 0x7F:
      return {PcKey::kBackspace, held, 0};
    case 0x1B:
      return {PcKey::kEscape, held, 0};
    // Byte 0 is reported as Ctrl+Space. It needs its own case, since the letter formula below
    // would give the character before 'a'.
    case 0x00:
      held.ctrl = true;
      return {PcKey::kSpace, held, 0};
    case 0x1C:
      held.ctrl = true;
      return {PcKey::kBackslash, held, 0};
    case 0x1D:
      held.ctrl = true;
      return {PcKey::kBracketRight, held, 0};
    case 0x1E:
      held.ctrl = held.shift = true;
      return {PcKey::kDigit6, held, 0};
    case 0x1F:
      held.ctrl = held.shift = true;
      return {PcKey::kMinus, held, 0};
    default:
      break;
  }
  // The bytes left here are 1 to 26 less those handled above, so 0x03 becomes 'a' + 2, Ctrl+C. The
  // character stays 0, as for the named keys.
  if (c < 0x20) {  // Ctrl with a letter, Ctrl+H among them
    held.ctrl = true;
    return {KeyOfCharacter(U'a' + c - 1), held, 0};
  }
  // Shift is inferred for A to Z only. Other characters, such as '!', may come without Shift and
  // with PcKey::kNone, and are known by the character alone.
  held.shift = c >= U'A' && c <= U'Z';
  return {KeyOfCharacter(c), held, c};
}

KeyEvent Key(PcKey key, int modifier = 1) { return {key, HeldFromModifier(modifier), 0}; }

// The keys of CSI number ~, as xterm, the Linux console and rxvt number them.
constexpr std::pair<int, PcKey> kTildeKeys[] = {
    {1, PcKey::kHome}, {7, PcKey::kHome}, {2, PcKey::kInsert}, {3, PcKey::kDelete},
    {4, PcKey::kEnd},  {8, PcKey::kEnd},  {5, PcKey::kPageUp}, {6, PcKey::kPageDown},
    {11, PcKey::kF1},  {12, PcKey::kF2},  {13, PcKey::kF3},    {14, PcKey::kF4},
    {15, PcKey::kF5},  {17, PcKey::kF6},  {18, PcKey::kF7},    {19, PcKey::kF8},
    {20, PcKey::kF9},  {21, PcKey::kF10}, {23, PcKey::kF11},   {24, PcKey::kF12},
    {25, PcKey::kF13}, {26, PcKey::kF14}, {28, PcKey::kF15},   {29, PcKey::kF16},
    {31, PcKey::kF17}, {32, PcKey::kF18}, {33, PcKey::kF19},   {34, PcKey::kF20},
};

// The keys named by a final letter, after CSI or SS3. E is the keypad's middle key without Num
// Lock.
constexpr std::pair<char, PcKey> kLetterKeys[] = {
    {'A', PcKey::kArrowUp},   {'B', PcKey::kArrowDown}, {'C', PcKey::kArrowRight},
    {'D', PcKey::kArrowLeft}, {'E', PcKey::kNumpad5},   {'H', PcKey::kHome},
    {'F', PcKey::kEnd},       {'P', PcKey::kF1},        {'Q', PcKey::kF2},
    {'R', PcKey::kF3},        {'S', PcKey::kF4},
};

// The key a table gives `name`; PcKey::kOther for a name it lacks, which is still a key.
template <typename Name, std::size_t N>
PcKey KeyNamed(const std::pair<Name, PcKey> (&table)[N], Name name) {
  for (const auto& [entry, key] : table) {
    if (entry == name) return key;
  }
  return PcKey::kOther;
}

// SS3 with the keypad in application mode.
std::optional<KeyEvent> KeypadKey(char final) {
  static constexpr std::pair<char, PcKey> kKeypad[] = {
      {'M', PcKey::kNumpadEnter},    {'j', PcKey::kNumpadMultiply}, {'k', PcKey::kNumpadAdd},
      {'m', PcKey::kNumpadSubtract}, {'n', PcKey::kNumpadDecimal},  {'o', PcKey::kNumpadDivide},
      {'p', PcKey::kNumpad0},        {'q', PcKey::kNumpad1},        {'r', PcKey::kNumpad2},
      {'s', PcKey::kNumpad3},        {'t', PcKey::kNumpad4},        {'u', PcKey::kNumpad5},
      {'v', PcKey::kNumpad6},        {'w', PcKey::kNumpad7},        {'x', PcKey::kNumpad8},
      {'y', PcKey::kNumpad9},
  };
  for (const auto& [letter, key] : kKeypad) {
    if (letter != final) continue;
    HeldKeys held;
    // Num Lock is set for the digits and the decimal point, not for Enter or the operators. The
    // test needs those keys to stand together in PcKey, from kNumpad0 to kNumpadDecimal.
    held.num_lock = key >= PcKey::kNumpad0 && key <= PcKey::kNumpadDecimal;
    return KeyEvent{key, held, 0};
  }
  // Not a keypad letter: Next then tries kLetterKeys.
  return std::nullopt;
}

// Reads the fields between separators and passes over other characters, so a leading '?' does no
// harm. An empty field counts as 0 to keep later ones in place: "1;;3" gives 1, 0, 3, and "1;"
// gives 1, 0. No parameters at all give an empty list.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (const char c : parameters) {
    if (c >= '0' && c <= '9') {
      // Further digits are dropped once the value reaches a million, so it stays below ten million
      // and cannot overflow an int.
      if (value < 1'000'000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  if (any || !numbers.empty()) numbers.push_back(any ? value : 0);
  return numbers;
}

TerminalToken KeyToken(KeyEvent key) { return {key, std::nullopt}; }
TerminalToken ReplyToken(TerminalReply::Kind kind, std::vector<int> numbers,
                         std::string text = {}) {
  return {std::nullopt, TerminalReply{kind, std::move(numbers), std::move(text)}};
}

// CSI parameters intermediates final, already cut out.
TerminalToken CsiToken(std::string_view parameters, char final) {
  const bool private_marker = !parameters.empty() && parameters.front() == '?';
  const std::vector<int> numbers = Numbers(parameters);
  // 0 is in no row of kTildeKeys, so CSI ~ without a number becomes PcKey::kOther.
  const int first = numbers.empty() ? 0 : numbers[0];
  // The modifier is the second number: "1;5" with final A is Ctrl and the up arrow, "3;2" with ~
  // is Shift+Delete.
  const int modifier = numbers.size() >= 2 ? numbers[1] : 1;
  if (private_marker && final == 'c')
    return ReplyToken(TerminalReply::Kind::kDeviceAttributes, numbers);
  // Only the '?' parts this report from a key: CSI 1 ; 2 S has none, goes on to kLetterKeys, and
  // is Shift+F4.
  if (private_marker && final == 'S')
    return ReplyToken(TerminalReply::Kind::kGraphicsAttribute, numbers);
  if (final == 'n' && !private_marker)
    return ReplyToken(TerminalReply::Kind::kStatusReport, numbers);
  if (final == 't' && numbers.size() >= 3)
    return ReplyToken(TerminalReply::Kind::kWindowReport, numbers);
  if (private_marker ||
      (!parameters.empty() && (parameters.front() == '>' || parameters.front() == '='))) {
    // Reports of modes and versions: nobody types these.
    if (final != '~' && final != 'u') return ReplyToken(TerminalReply::Kind::kOther, numbers);
  }
  if (final == '~') return KeyToken(Key(KeyNamed(kTildeKeys, first), modifier));
  // Back-tab has a final letter of its own; modifier 2 stands for its Shift.
  if (final == 'Z') return KeyToken(Key(PcKey::kTab, 2));
  if (final == 'u' && first > 0) {  // a key by its code point, as progressive keyboards send it
    KeyEvent key = CharacterKey(static_cast<char32_t>(first), false);
    const HeldKeys held = HeldFromModifier(modifier);
    // Added to what CharacterKey found, not put in its place: code 65 alone already means Shift,
    // and 97 with modifier 5 becomes Ctrl+A.
    key.held.shift |= held.shift;
    key.held.alt |= held.alt;
    key.held.ctrl |= held.ctrl;
    return KeyToken(key);
  }
  return KeyToken(Key(KeyNamed(kLetterKeys, final), modifier));
}

}  // namespace

std::optional<TerminalToken> TerminalInput::SkipPaste(bool more_may_follow) {
  const std::size_t end = pending_.find(kPasteEnd);
  if (end == std::string::npos) {
    // All of it is pasted text, but for a start of the end that may have come in part.
    std::size_t keep = 0;
    if (more_may_follow) {
      // Tries the longest possible start of the marker first. It is at most one byte short of the
      // whole, which find would have met. If the input ends in Esc [ 2 0, those four bytes stay
      // and the text before them goes.
      for (std::size_t length = std::min(pending_.size(), kPasteEnd.size() - 1); length > 0;
           --length) {
        if (kPasteEnd.substr(0, length) ==
            std::string_view(pending_).substr(pending_.size() - length)) {
          keep = length;
          break;
        }
      }
    }
    pending_.erase(0, pending_.size() - keep);
    return std::nullopt;
  }
  pending_.erase(0, end + kPasteEnd.size());
  // Cleared before Next is called, which would otherwise come straight back here. The call goes no
  // deeper, as a new paste start returns a token at once.
  in_paste_ = false;
  return Next(more_may_follow);
}

std::optional<TerminalToken> TerminalInput::Next(bool more_may_follow) {
  if (in_paste_) return SkipPaste(more_may_follow);
  if (pending_.empty()) return std::nullopt;
  // A view into pending_, stale once take has erased anything: whatever is needed from it must be
  // read or copied before then.
  const std::string_view in = pending_;
  auto take = [this](std::size_t length, TerminalToken token) {
    pending_.erase(0, length);
    return std::optional<TerminalToken>(std::move(token));
  };

  if (in[0] != kEsc) {
    const Utf8Character typed = FirstUtf8Character(in);
    if (typed.cut_off) {
      if (more_may_follow) return std::nullopt;
      // No more bytes will complete the character, so the whole remainder is used up as one
      // replacement character.
      return take(in.size(), KeyToken(TypedKey(U'\uFFFD')));
    }
    return take(typed.length, KeyToken(CharacterKey(typed.character, false)));
  }

  if (in.size() == 1) {
    if (more_may_follow) return std::nullopt;
    return take(1, KeyToken(Key(PcKey::kEscape)));
  }
  const char kind = in[1];
  if (kind == '[') {
    // The Linux console's F1 to F5: CSI [ A to E.
    if (in.size() >= 3 && in[2] == '[') {
      if (in.size() < 4) {
        if (more_may_follow) return std::nullopt;
        return take(in.size(), KeyToken(Key(PcKey::kOther)));
      }
      const char letter = in[3];
      // C gives kF1 + 2, which is F3; this needs kF1 to kF5 to be consecutive in PcKey.
      const PcKey key = letter >= 'A' && letter <= 'E'
                            ? static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (letter - 'A'))
                            : PcKey::kOther;
      return take(4, KeyToken(Key(key)));
    }
    // The first byte from 0x40 to 0x7E is the final one. In Esc [ 1 ; 5 C it is at index 5, so the
    // parameters are "1;5" and six bytes are taken.
    std::size_t end = 2;
    while (end < in.size() && (static_cast<unsigned char>(in[end]) < 0x40 ||
                               static_cast<unsigned char>(in[end]) > 0x7E)) {
      ++end;
    }
    if (end >= in.size()) {
      if (more_may_follow) return std::nullopt;
      // Cut short, it may have been an answer or a paste's marker: never a key.
      pending_.clear();
      return std::nullopt;
    }
    const std::string_view parameters = in.substr(2, end - 2);
    if (in[end] == '~' && parameters == kPasteStart) {
      // A paste: one press, and its text is passed over up to its end.
      take(end + 1, {});
      in_paste_ = true;
      return KeyToken(Key(PcKey::kOther));
    }
    // The end of a paste whose start was not seen (it came before the program): nothing.
    if (in[end] == '~' && parameters == kPasteEndNumber) return take(end + 1, {});
    return take(end + 1, CsiToken(parameters, in[end]));
  }
  if (kind == 'O') {
    std::size_t end = 2;
    while (end < in.size() && in[end] >= '0' && in[end] <= '9') ++end;  // modifiers, old style
    if (end >= in.size()) {
      if (more_may_follow) return std::nullopt;
      // Esc O with nothing after it can only be Alt with a capital O.
      if (in.size() == 2) return take(2, KeyToken(CharacterKey(U'O', true)));
      return take(in.size(), KeyToken(Key(PcKey::kOther)));
    }
    // At least one digit stands there, so the list is not empty. Esc O 5 P gives modifier 5,
    // Ctrl+F1.
    const int modifier = end > 2 ? Numbers(in.substr(2, end - 2)).front() : 1;
    if (const auto keypad = KeypadKey(in[end])) return take(end + 1, KeyToken(*keypad));
    return take(end + 1, KeyToken(Key(KeyNamed(kLetterKeys, in[end]), modifier)));
  }
  if (kind == 'P' || kind == ']' || kind == '_' || kind == '^' || kind == 'X') {
    // A string: ends with ST (Esc \), or BEL for OSC.
    for (std::size_t i = 2; i < in.size(); ++i) {
      const bool bel = in[i] == '\a';
      // An Esc that is the last byte so far does not match, as its backslash may still be on the
      // way.
      const bool st = in[i] == kEsc && i + 1 < in.size() && in[i + 1] == '\\';
      if (!bel && !st) continue;
      std::string text(in.substr(2, i - 2));
      const std::size_t length = i + (st ? 2 : 1);
      if (kind == '_' && !text.empty() && text.front() == 'G') {
        const std::size_t semicolon = text.find(';');
        // For "Gi=31;OK" the part between G and the semicolon is "i=31", which gives 31, and the
        // message is "OK".
        std::vector<int> numbers = Numbers(
            text.substr(1, semicolon == std::string::npos ? std::string::npos : semicolon - 1));
        std::string message = semicolon == std::string::npos ? "" : text.substr(semicolon + 1);
        return take(length, ReplyToken(TerminalReply::Kind::kKittyGraphics, std::move(numbers),
                                       std::move(message)));
      }
      return take(length, ReplyToken(TerminalReply::Kind::kOther, {}, std::move(text)));
    }
    if (more_may_follow) return std::nullopt;
    // The two opening bytes alone are also what Alt with that character sends; anything longer is
    // swallowed as a reply, never as a key.
    if (in.size() == 2)
      return take(2, KeyToken(CharacterKey(static_cast<unsigned char>(kind), true)));
    return take(in.size(), ReplyToken(TerminalReply::Kind::kOther, {}));
  }
  // Only the first Esc is taken, since the second may open a sequence: Esc Esc [ A gives Escape,
  // then the up arrow.
  if (kind == kEsc) return take(1, KeyToken(Key(PcKey::kEscape)));
  // Alt with a character: Esc before it.
  const Utf8Character typed = FirstUtf8Character(in.substr(1));
  if (typed.cut_off) {
    if (more_may_follow) return std::nullopt;
    return take(in.size(), KeyToken(Key(PcKey::kEscape)));
  }
  return take(1 + typed.length, KeyToken(CharacterKey(typed.character, true)));
}

TerminalInput::Unfinished TerminalInput::unfinished() const {
  const std::string_view in = pending_;
  // Inside a paste, what waits is at most a piece of its end marker, which is no key and no
  // answer.
  if (in.empty() || in_paste_) return Unfinished::kNothing;
  if (in[0] != kEsc) return Unfinished::kKeyLike;
  if (in.size() == 1) return Unfinished::kEscape;
  const char kind = in[1];
  if (kind == '[')
    return in.size() >= 3 && in[2] == '[' ? Unfinished::kKeyLike : Unfinished::kAnswerLike;
  if (kind == 'P' || kind == ']' || kind == '_' || kind == '^' || kind == 'X')
    return Unfinished::kAnswerLike;
  return Unfinished::kKeyLike;
}

}  // namespace narrowfont
