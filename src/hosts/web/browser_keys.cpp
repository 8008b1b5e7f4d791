#include "hosts/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <optional>

namespace narrowfont {
namespace {

struct CodeName {
  std::string_view code;
  PcKey key;
};

// The older KeyboardEvent.code names some browsers still send; the others are kPcKeyCodes.
constexpr CodeName kOlderCodes[] = {
    {"OSLeft", PcKey::kMetaLeft},
    {"OSRight", PcKey::kMetaRight},
    {"VolumeMute", PcKey::kAudioVolumeMute},
    {"VolumeDown", PcKey::kAudioVolumeDown},
    {"VolumeUp", PcKey::kAudioVolumeUp},
    {"LaunchMediaPlayer", PcKey::kMediaSelect},
};

// Modifier and lock names of KeyboardEvent.key, for presses that come without a position.
constexpr CodeName kModifierNames[] = {
    {"Shift", PcKey::kShiftLeft},       {"Control", PcKey::kControlLeft},
    {"Alt", PcKey::kAltLeft},           {"AltGraph", PcKey::kAltGraph},
    {"Meta", PcKey::kMetaLeft},         {"OS", PcKey::kMetaLeft},
    {"CapsLock", PcKey::kCapsLock},     {"NumLock", PcKey::kNumLock},
    {"ScrollLock", PcKey::kScrollLock},
};

template <std::size_t N>
std::optional<PcKey> Lookup(const CodeName (&table)[N], std::string_view name) {
  const auto* found = std::find_if(std::begin(table), std::end(table),
                                   [&](const CodeName& entry) { return entry.code == name; });
  if (found == std::end(table)) return std::nullopt;
  return found->key;
}

}  // namespace

PcKey PcKeyOfCode(std::string_view code) {
  if (code.empty()) return PcKey::kNone;
  const auto* found = std::find(std::begin(kPcKeyCodes), std::end(kPcKeyCodes), code);
  if (found != std::end(kPcKeyCodes)) return static_cast<PcKey>(found - std::begin(kPcKeyCodes));
  return Lookup(kOlderCodes, code).value_or(PcKey::kOther);
}

KeyEvent KeyEventOf(const BrowserKeyDown& down) {
  KeyEvent press;
  press.key = PcKeyOfCode(down.code);
  if (press.key == PcKey::kNone) {
    if (const auto modifier = Lookup(kModifierNames, down.key)) press.key = *modifier;
  }
  press.typed = down.character;
  // Browsers report AltGr as Ctrl and Alt held (Windows) or as AltGraph alone; either way the
  // character it typed is the press, as a PC layout's AltGr gave it.
  const bool alt_graph = down.alt_graph && press.typed != 0;
  press.held = {down.shift, down.ctrl && !alt_graph, down.alt && !alt_graph, down.num_lock};
  if (press.key == PcKey::kNone && press.typed == 0) press.key = PcKey::kOther;
  return press;
}

}  // namespace narrowfont
