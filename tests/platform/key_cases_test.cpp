// One table of key presses through every front end's translator: the window's SDL events, the
// page's keydowns, the terminal's bytes and the headless front end's scripted press must all give
// the BIOS text the PC gives. A front end that cannot receive a key (a terminal never sees AltGr,
// dead keys, a modifier alone or the Num Lock state) has no input in its row.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/web/browser_keys.h"
#include "hosts/window/sdl_keys.h"
#include "platform/front_end.h"
#include "platform/pc_keyboard.h"
#include "platform/services.h"
#include "support/sdl_key_events.h"

namespace narrowfont {
namespace {

struct KeyCase {
  const char* name;
  std::string bios;  // PollKey's text; empty for no key
  KeyEvent press;    // as a script gives it to the headless front end
  std::vector<SDL_Event> window;
  std::optional<BrowserKeyDown> page;
  std::optional<std::string> terminal;
};
void PrintTo(const KeyCase& value, std::ostream* out) { *out << value.name; }

std::string Extended(int code) { return std::string{'\0', static_cast<char>(code)}; }

BrowserKeyDown Down(const char* code, const char* key, char32_t character = 0) {
  BrowserKeyDown down;
  down.code = code;
  down.key = key;
  down.character = character;
  return down;
}
BrowserKeyDown With(BrowserKeyDown down, bool shift, bool ctrl, bool alt, bool num_lock = false) {
  down.shift = shift;
  down.ctrl = ctrl;
  down.alt = alt;
  down.num_lock = num_lock;
  return down;
}
BrowserKeyDown AltGr(BrowserKeyDown down) {
  // As Windows reports it: Ctrl and Alt held, and AltGraph.
  down = With(down, false, true, true);
  down.alt_graph = true;
  return down;
}

constexpr HeldKeys kShift{true, false, false, false};
constexpr HeldKeys kCtrl{false, true, false, false};
constexpr HeldKeys kAlt{false, false, true, false};
constexpr HeldKeys kNumLock{false, false, false, true};
constexpr HeldKeys kAltNumLock{false, false, true, true};

const KeyCase kCases[] = {
    {"Letter",
     "a",
     {PcKey::kA, {}, U'a'},
     {KeyDown(SDL_SCANCODE_A, 'a'), Text("a")},
     Down("KeyA", "a", U'a'),
     "a"},
    {"ShiftLetter",
     "A",
     {PcKey::kA, kShift, U'A'},
     {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), Text("A")},
     With(Down("KeyA", "A", U'A'), true, false, false),
     "A"},
    {"CtrlLetter",
     "\x01",
     {PcKey::kA, kCtrl, U'a'},
     {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LCTRL)},
     With(Down("KeyA", "a", U'a'), false, true, false),
     "\x01"},
    {"AltLetter",
     Extended(30),
     {PcKey::kA, kAlt, U'a'},
     {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LALT), Text("a")},
     With(Down("KeyA", "a", U'a'), false, false, true),
     "\x1b"
     "a"},
    {"AltGrTypesItsCharacter",
     "@",
     {PcKey::kQ, {}, U'@'},
     {KeyDown(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("@")},
     AltGr(Down("KeyQ", "@", U'@')),
     std::nullopt},
    {"KeypadDigitWithNumLock",
     "7",
     {PcKey::kNumpad7, kNumLock, U'7'},
     {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Text("7")},
     With(Down("Numpad7", "7", U'7'), false, false, false, true),
     "\x1bOw"},
    {"KeypadDigitWithoutNumLockIsHome",
     Extended(71),
     {PcKey::kNumpad7, {}, 0},
     {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7)},
     Down("Numpad7", "Home"),
     "\x1b[H"},
    {"CtrlKeypadWithoutNumLock",
     Extended(119),
     {PcKey::kNumpad7, kCtrl, 0},
     {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LCTRL)},
     With(Down("Numpad7", "Home"), false, true, false),
     "\x1b[1;5H"},
    {"AltKeypadWithoutNumLock",
     Extended(151),
     {PcKey::kNumpad7, kAlt, 0},
     {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LALT)},
     With(Down("Numpad7", "Home"), false, false, true),
     "\x1b[1;3H"},
    {"AltKeypadWithNumLock",
     Extended(71),
     {PcKey::kNumpad7, kAltNumLock, U'7'},
     {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LALT), Text("7")},
     With(Down("Numpad7", "7", U'7'), false, false, true, true),
     std::nullopt},
    {"Enter",
     "\r",
     {PcKey::kEnter, {}, 0},
     {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)},
     Down("Enter", "Enter"),
     "\r"},
    {"KeypadEnter",
     "\r",
     {PcKey::kNumpadEnter, {}, 0},
     {KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)},
     Down("NumpadEnter", "Enter"),
     "\x1bOM"},
    {"CtrlEnter",
     "\n",
     {PcKey::kEnter, kCtrl, 0},
     {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)},
     With(Down("Enter", "Enter"), false, true, false),
     std::nullopt},
    {"AltKeypadEnter",
     Extended(166),
     {PcKey::kNumpadEnter, kAlt, 0},
     {KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT)},
     With(Down("NumpadEnter", "Enter"), false, false, true),
     std::nullopt},
    // A dead key is a press of its own; the character it composes comes with the next key.
    {"DeadKey",
     Extended(41),
     {PcKey::kBackquote, {}, 0},
     {KeyDown(SDL_SCANCODE_GRAVE, 0)},
     Down("Backquote", "Dead"),
     std::nullopt},
    {"ComposedCharacter",
     "\x88",
     {PcKey::kE, {}, U'\u00EA'},
     {KeyDown(SDL_SCANCODE_E, 'e'), Text("\xC3\xAA")},
     Down("KeyE", "\u00EA", U'\u00EA'),
     "\xC3\xAA"},
    {"F1",
     Extended(59),
     {PcKey::kF1, {}, 0},
     {KeyDown(SDL_SCANCODE_F1, SDLK_F1)},
     Down("F1", "F1"),
     "\x1bOP"},
    {"ShiftF1",
     Extended(84),
     {PcKey::kF1, kShift, 0},
     {KeyDown(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)},
     With(Down("F1", "F1"), true, false, false),
     "\x1b[1;2P"},
    {"ShiftF8ByItsTildeNumber",
     Extended(91),
     {PcKey::kF8, kShift, 0},
     {KeyDown(SDL_SCANCODE_F8, SDLK_F8, KMOD_LSHIFT)},
     With(Down("F8", "F8"), true, false, false),
     "\x1b[19;2~"},
    {"KeyWithoutAName",
     std::string("\xE0\0", 2),
     {PcKey::kOther, {}, 0},
     {KeyDown(SDL_SCANCODE_HELP, SDLK_HELP)},
     Down("Lang3", "Unidentified"),
     "\x1b[99~"},
    {"MetaAloneIsNoKey",
     "",
     {PcKey::kMetaLeft, {}, 0},
     {KeyDown(SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI)},
     Down("MetaLeft", "Meta"),
     std::nullopt},
    {"MetaLetterIsTheLetter",
     "a",
     {PcKey::kA, {}, U'a'},
     {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LGUI), Text("a")},
     Down("KeyA", "a", U'a'),
     std::nullopt},
};

class KeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCases, GiveTheSameBiosTextInEveryFrontEnd) {
  const KeyCase& c = GetParam();

  HeadlessFrontEnd headless;
  InstallFrontEnd(&headless);
  headless.QueueKey(c.press);
  EXPECT_EQ(PollKey(), c.bios) << "headless";
  InstallFrontEnd(nullptr);

  KeyTranslator window;
  for (const SDL_Event& event : c.window) window.Feed(event);
  // Long after the events: a press still waiting for its text is settled.
  const auto keystroke = window.Take(1000);
  EXPECT_EQ(keystroke ? PcKeyText(keystroke->press) : "", c.bios) << "window";

  if (c.page) {
    EXPECT_EQ(PcKeyText(KeyEventOf(*c.page)), c.bios) << "page";
  }

  if (c.terminal) {
    TerminalInput input;
    input.Feed(*c.terminal);
    const auto token = input.Next(false);
    ASSERT_TRUE(token && token->key) << "terminal";
    EXPECT_EQ(PcKeyText(*token->key), c.bios) << "terminal";
    EXPECT_TRUE(input.empty()) << "terminal: the sequence was not taken whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Presses, KeyCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each front end names the keys it can tell apart from the one list: the page by the list's own
// codes, the window by SDL's key positions, where SDL has one.
TEST(KeyList, EveryKeyHasAPageCodeAndAWindowPosition) {
  std::vector<bool> at_a_position(static_cast<std::size_t>(PcKey::kOther) + 1);
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    at_a_position[static_cast<std::size_t>(PcKeyOfScancode(static_cast<SDL_Scancode>(scancode)))] =
        true;
  }
  for (int i = 1; i < static_cast<int>(PcKey::kOther); ++i) {
    const auto key = static_cast<PcKey>(i);
    EXPECT_EQ(PcKeyOfCode(kPcKeyCodes[static_cast<std::size_t>(i)]), key) << i;
    // SDL has no position for the wake-up key.
    if (key != PcKey::kWakeUp) {
      EXPECT_TRUE(at_a_position[static_cast<std::size_t>(i)])
          << kPcKeyCodes[static_cast<std::size_t>(i)];
    }
  }
  EXPECT_EQ(kPcKeyCodes[static_cast<std::size_t>(PcKey::kA)], "KeyA");
  EXPECT_EQ(kPcKeyCodes[static_cast<std::size_t>(PcKey::kNumpadEnter)], "NumpadEnter");
}

}  // namespace
}  // namespace narrowfont
