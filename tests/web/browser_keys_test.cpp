#include "hosts/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace narrowfont {
namespace {

TEST(BrowserKeys, CodesNameThePcKeysPositions) {
  const struct {
    const char* code;
    PcKey key;
  } cases[] = {
      {"KeyA", PcKey::kA},
      {"KeyZ", PcKey::kZ},
      {"Digit0", PcKey::kDigit0},
      {"Escape", PcKey::kEscape},
      {"F24", PcKey::kF24},
      {"ArrowLeft", PcKey::kArrowLeft},
      {"Numpad5", PcKey::kNumpad5},
      {"NumpadEnter", PcKey::kNumpadEnter},
      {"IntlBackslash", PcKey::kIntlBackslash},
      {"ContextMenu", PcKey::kContextMenu},
      {"OSLeft", PcKey::kMetaLeft},
      {"VolumeUp", PcKey::kAudioVolumeUp},
      {"ShiftRight", PcKey::kShiftRight},
      {"CapsLock", PcKey::kCapsLock},
      {"Fn", PcKey::kOther},
      {"Lang1", PcKey::kOther},
      {"", PcKey::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(PcKeyOfCode(c.code), c.key) << c.code;
}

// What PollKey hands the program for a keydown, through the shared PC keyboard.
TEST(BrowserKeys, KeydownsGiveTheBiosTexts) {
  const struct {
    BrowserKeyDown down;
    std::string text;
  } cases[] = {
      {{"KeyA", "a", U'a'}, "a"},
      {{"KeyA", "A", U'A', true}, "A"},
      {{"KeyA", "a", U'a', false, true}, "\x01"},
      // A German layout: the key right of L types ö, which code page 437 has (148).
      {{"Semicolon", "ö", U'ö'}, "\x94"},
      {{"KeyY", "z", U'z'}, "z"},
      {{"Enter", "Enter", 0}, "\r"},
      {{"Escape", "Escape", 0}, "\x1b"},
      {{"F1", "F1", 0}, std::string("\0\x3b", 2)},
      {{"ArrowUp", "ArrowUp", 0}, std::string("\0\x48", 2)},
      {{"KeyX", "x", U'x', false, false, true}, std::string("\0\x2d", 2)},
      // AltGr as Windows reports it, Ctrl and Alt held: the character it typed, no Alt code.
      {{"KeyQ", "@", U'@', false, true, true, true}, "@"},
      // A dead key types nothing yet; the press still counts, by its position.
      {{"BracketLeft", "Dead", 0}, std::string("\0\x1a", 2)},
      // A key of no known position, from an on-screen keyboard, by its character.
      {{"", "é", U'é'}, "\x82"},
      {{"Lang1", "HangulMode", 0}, std::string("\xE0\0", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PcKeyText(KeyEventOf(c.down)), c.text) << c.down.code << " " << c.down.key;
  }
}

TEST(BrowserKeys, ModifiersAndLocksAloneAreNoKey) {
  const BrowserKeyDown downs[] = {
      {"ShiftLeft", "Shift", 0, true},
      {"ControlRight", "Control", 0, false, true},
      {"AltLeft", "Alt", 0, false, false, true},
      {"AltRight", "AltGraph", 0, false, false, false, true},
      {"CapsLock", "CapsLock", 0},
      {"NumLock", "NumLock", 0},
      {"MetaLeft", "Meta", 0},
      {"ScrollLock", "ScrollLock", 0},
      // Without a position, known by the modifier's name.
      {"", "Shift", 0, true},
      {"", "AltGraph", 0},
  };
  for (const auto& down : downs) {
    EXPECT_EQ(PcKeyText(KeyEventOf(down)), "") << down.code << " " << down.key;
  }
}

TEST(BrowserKeys, NumLockDecidesTheKeypad) {
  EXPECT_EQ(PcKeyText(KeyEventOf({"Numpad7", "7", U'7', false, false, false, false, true})), "7");
  EXPECT_EQ(PcKeyText(KeyEventOf({"Numpad7", "Home", 0})), std::string("\0\x47", 2));
}

}  // namespace
}  // namespace narrowfont
