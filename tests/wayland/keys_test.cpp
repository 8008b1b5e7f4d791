#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <ostream>

#include "hosts/wayland/evdev_keys.h"
#include "hosts/wayland/xkb_keyboard.h"
#include "platform/pc_keyboard.h"

namespace narrowfont {
namespace {

// The typing keys' codes are the PC's scan codes: the table must give each key the scan code it
// stands at, for every key the PC keyboard has a scan code of its own for.
TEST(EvdevKeys, TypingKeysSitAtTheirPcScanCodes) {
  int checked = 0;
  for (std::uint32_t code = 1; code <= KEY_KPDOT; ++code) {
    const PcKey key = PcKeyOfEvdevCode(code);
    if (key == PcKey::kOther) continue;
    EXPECT_EQ(PcScanCode(key), code)
        << "code " << code << " is " << kPcKeyCodes[static_cast<int>(key)];
    ++checked;
  }
  EXPECT_GT(checked, 80);
}

TEST(EvdevKeys, KeysBeyondTheTypingBlock) {
  const struct {
    std::uint32_t code;
    PcKey key;
  } cases[] = {{KEY_SYSRQ, PcKey::kPrintScreen},
               {KEY_KPENTER, PcKey::kNumpadEnter},
               {KEY_RIGHTALT, PcKey::kAltRight},
               {KEY_UP, PcKey::kArrowUp},
               {KEY_DELETE, PcKey::kDelete},
               {KEY_F12, PcKey::kF12},
               {KEY_102ND, PcKey::kIntlBackslash},
               {KEY_LEFTMETA, PcKey::kMetaLeft},
               {KEY_MUTE, PcKey::kAudioVolumeMute},
               {KEY_PROG1, PcKey::kOther},
               {9999, PcKey::kOther}};
  for (const auto& c : cases) EXPECT_EQ(PcKeyOfEvdevCode(c.code), c.key) << c.code;
}

// The modifier masks of the standard keymaps: Shift, Lock, Control, Mod1 (Alt), Mod2 (Num Lock).
constexpr std::uint32_t kShift = 1U << 0;
constexpr std::uint32_t kLock = 1U << 1;
constexpr std::uint32_t kControl = 1U << 2;
constexpr std::uint32_t kAlt = 1U << 3;

struct PressCase {
  const char* name;
  std::uint32_t code;
  std::uint32_t depressed;
  std::uint32_t locked;
  KeyEvent press;
};

void PrintTo(const PressCase& value, std::ostream* out) { *out << value.name; }

class XkbPresses : public ::testing::TestWithParam<PressCase> {};

// On the US layout, as xkbcommon builds it without a compositor.
TEST_P(XkbPresses, TellThePcKeyWhatWasHeldAndTheCharacter) {
  XkbKeyboard keyboard;
  const char* layout = "XKB_DEFAULT_LAYOUT";
  setenv(layout, "us", 1);
  ASSERT_TRUE(keyboard.TakeDefaultKeymap());
  const PressCase& c = GetParam();
  keyboard.SetModifiers(c.depressed, 0, c.locked, 0);
  EXPECT_EQ(keyboard.Press(c.code), c.press);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XkbPresses,
    ::testing::Values(
        PressCase{"Letter", KEY_A, 0, 0, {PcKey::kA, {}, U'a'}},
        PressCase{
            "ShiftedLetter", KEY_A, kShift, 0, {PcKey::kA, {true, false, false, false}, U'A'}},
        PressCase{"CapsLockLetter", KEY_Q, 0, kLock, {PcKey::kQ, {}, U'Q'}},
        PressCase{
            "ShiftedDigit", KEY_1, kShift, 0, {PcKey::kDigit1, {true, false, false, false}, U'!'}},
        // Ctrl's control codes are the PC keyboard's to make: the letter comes as it is.
        PressCase{
            "ControlLetter", KEY_C, kControl, 0, {PcKey::kC, {false, true, false, false}, U'c'}},
        PressCase{"AltLetter", KEY_X, kAlt, 0, {PcKey::kX, {false, false, true, false}, U'x'}},
        PressCase{"EnterTypesNoText", KEY_ENTER, 0, 0, {PcKey::kEnter, {}, 0}},
        PressCase{"EscapeTypesNoText", KEY_ESC, 0, 0, {PcKey::kEscape, {}, 0}},
        PressCase{"FunctionKey", KEY_F5, 0, 0, {PcKey::kF5, {}, 0}},
        PressCase{"Space", KEY_SPACE, 0, 0, {PcKey::kSpace, {}, U' '}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XkbKeyboard, WithoutAKeymapAPressIsToldByItsPlace) {
  const XkbKeyboard keyboard;
  EXPECT_EQ(keyboard.Press(KEY_A), (KeyEvent{PcKey::kA, {}, 0}));
}

TEST(XkbKeyboard, AKeymapThatDoesNotCompileIsRefusedAndTheOldOneKept) {
  XkbKeyboard keyboard;
  ASSERT_TRUE(keyboard.TakeDefaultKeymap());
  EXPECT_FALSE(keyboard.TakeKeymap("xkb_keymap { this is no keymap"));
  EXPECT_EQ(keyboard.Press(KEY_B).typed, U'b');
}

}  // namespace
}  // namespace narrowfont
