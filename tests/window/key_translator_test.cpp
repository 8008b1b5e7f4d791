/*
 * Feeds hand-made SDL events to a KeyTranslator and compares the keystrokes that come out with the
 * texts a PC keyboard would give. Key presses, releases and text events go in through Feed; Take
 * hands back one keystroke at a time for a given clock value, and TakeAll turns each into a
 * string. Because the clock is an argument, the wait of a press for its text is tested without
 * sleeping. The later tests cover the exact end of that wait and the repeats of a key already held
 * when the window got the keyboard.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/window/sdl_keys.h"
#include "support/sdl_key_events.h"

namespace narrowfont {
namespace {

// The braces build the string from two characters, so the leading zero byte is kept; a plain
// literal would end at it. Extended(72) is a zero byte and then 'H', and codes above 127 keep
// their byte value through the cast: 133 becomes 0x85.
std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// These stand in the list of texts for keystrokes meant for the host. They are longer than the one
// or two bytes of the key texts expected here, so the two kinds cannot be mixed up.
const std::string kScreenshot = "<screenshot>";
const std::string kFullscreen = "<fullscreen>";

// Takes keystrokes until Take returns nothing, all at the same now_ms. Nothing can also mean that
// a press is still waiting for its text, so now_ms has to lie late enough after the events for the
// list to be complete.
std::vector<std::string> TakeAll(KeyTranslator& keys, std::uint32_t now_ms) {
  std::vector<std::string> texts;
  while (const auto keystroke = keys.Take(now_ms)) {
    switch (keystroke->host) {
      case HostKey::kScreenshot:
        texts.push_back(kScreenshot);
        break;
      case HostKey::kToggleFullscreen:
        texts.push_back(kFullscreen);
        break;
      case HostKey::kNone:
        // The text is added even if it is empty. A lone Shift that came out of Take as a keystroke
        // would therefore leave an entry "" and fail the case that expects an empty list.
        texts.push_back(PcKeyText(keystroke->press));
        break;
    }
  }
  return texts;
}

// The events are in the order they are fed, and texts has one entry for each keystroke, not for
// each event: a press and its text event make one entry, while a single text event of three
// characters without a press makes three.
struct KeyCase {
  const char* what;
  std::vector<SDL_Event> events;
  std::vector<std::string> texts;
};

// Events carry time 0; a poll long after them settles every press still waiting for its text.
TEST(KeyTranslator, TurnsEventsIntoTheTextsAPcKeyboardGives) {
  // A text event belongs to the latest press. In the case with B and C, B gets no text before C is
  // pressed, so "C" goes to the second press and B falls back to its key, which gives "b", "C" in
  // the order of the presses.
  const KeyCase cases[] = {
      // Characters come from the text event paired with the press.
      {"letter", {KeyDown(SDL_SCANCODE_A, 'a'), Text("a")}, {"a"}},
      {"shifted letter after Shift alone",
       {KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        KeyDown(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), Text("A"), KeyUp(SDL_SCANCODE_A, 'a')},
       {"A"}},
      {"space", {KeyDown(SDL_SCANCODE_SPACE, ' '), Text(" ")}, {" "}},
      {"umlaut in code page 437",
       {KeyDown(SDL_SCANCODE_APOSTROPHE, 0xE4), Text("\xC3\xA4")},
       {"\x84"}},
      {"sharp s", {KeyDown(SDL_SCANCODE_MINUS, 0xDF), Text("\xC3\x9F")}, {"\xE1"}},
      {"AltGr types another character",
       {KeyDown(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("@")},
       {"@"}},
      {"no code page 437 byte: 0 and the scan code",
       {KeyDown(SDL_SCANCODE_E, 'e', KMOD_RALT), Text("\xE2\x82\xAC")},
       {Extended(18)}},
      {"a layout typing two characters gives the first",
       {KeyDown(SDL_SCANCODE_GRAVE, '`'), Text("`e")},
       {"`"}},
      {"repeats count as presses",
       {KeyDown(SDL_SCANCODE_X, 'x'), Text("x"), KeyDown(SDL_SCANCODE_X, 'x', KMOD_NONE, true),
        Text("x")},
       {"x", "x"}},
      {"a press whose text never came gives its key's character",
       {KeyDown(SDL_SCANCODE_B, 'b'), KeyDown(SDL_SCANCODE_C, 'c', KMOD_CAPS), Text("C")},
       {"b", "C"}},
      {"text from an input method, without a press",
       {Text("\xC3\xA9z\xE2\x82\xAC")},
       {"\x82", "z", Extended(0)}},

      // Control codes.
      {"Enter", {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {"\r"}},
      {"keypad Enter", {KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {"\r"}},
      {"Ctrl+Enter", {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)}, {"\n"}},
      {"Esc", {KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {"\x1B"}},
      {"Backspace", {KeyDown(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {"\b"}},
      {"Tab", {KeyDown(SDL_SCANCODE_TAB, SDLK_TAB)}, {"\t"}},
      {"Shift+Tab", {KeyDown(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)}, {Extended(15)}},
      {"Ctrl+A", {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LCTRL)}, {"\x01"}},
      {"Ctrl+Z by the layout's letter", {KeyDown(SDL_SCANCODE_Y, 'z', KMOD_RCTRL)}, {"\x1A"}},
      {"Ctrl+digit is the digit, once",
       {KeyDown(SDL_SCANCODE_1, '1', KMOD_LCTRL), Text("1")},
       {"1"}},

      // Keys without a character: 0 and the scan code.
      {"F1", {KeyDown(SDL_SCANCODE_F1, SDLK_F1)}, {Extended(59)}},
      {"F10", {KeyDown(SDL_SCANCODE_F10, SDLK_F10)}, {Extended(68)}},
      {"F11", {KeyDown(SDL_SCANCODE_F11, SDLK_F11)}, {Extended(133)}},
      {"F12", {KeyDown(SDL_SCANCODE_F12, SDLK_F12)}, {Extended(134)}},
      {"Shift+F1", {KeyDown(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)}, {Extended(84)}},
      {"Ctrl+F1", {KeyDown(SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL)}, {Extended(94)}},
      {"Alt+F12", {KeyDown(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT)}, {Extended(140)}},
      {"Up", {KeyDown(SDL_SCANCODE_UP, SDLK_UP)}, {Extended(72)}},
      {"Down", {KeyDown(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {Extended(80)}},
      {"Left", {KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {Extended(75)}},
      {"Right", {KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {Extended(77)}},
      {"Home", {KeyDown(SDL_SCANCODE_HOME, SDLK_HOME)}, {Extended(71)}},
      {"End", {KeyDown(SDL_SCANCODE_END, SDLK_END)}, {Extended(79)}},
      {"PgUp", {KeyDown(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)}, {Extended(73)}},
      {"PgDn", {KeyDown(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {Extended(81)}},
      {"Ins", {KeyDown(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {Extended(82)}},
      {"Del", {KeyDown(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {Extended(83)}},
      {"Ctrl+Left", {KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL)}, {Extended(115)}},
      {"keypad 7 without Num Lock is Home",
       {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7)},
       {Extended(71)}},
      {"keypad . without Num Lock is Del",
       {KeyDown(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)},
       {Extended(83)}},
      {"keypad 7 with Num Lock",
       {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Text("7")},
       {"7"}},
      {"keypad 2 with Num Lock and Shift is Down",
       {KeyDown(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM | KMOD_LSHIFT)},
       {Extended(80)}},
      {"keypad 4 with Num Lock, text lost",
       {KeyDown(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM)},
       {"4"}},
      {"Alt+A, with the text X11 sends",
       {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LALT), Text("a")},
       {Extended(30)}},
      {"Alt+Shift+A",
       {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LALT | KMOD_LSHIFT), Text("A")},
       {Extended(30)}},
      {"Alt+A, no text", {KeyDown(SDL_SCANCODE_A, 'a', KMOD_LALT)}, {Extended(30)}},
      {"Alt+Q by position on a French layout",
       {KeyDown(SDL_SCANCODE_A, 'q', KMOD_LALT), Text("q")},
       {Extended(30)}},
      {"Alt+1", {KeyDown(SDL_SCANCODE_1, '1', KMOD_LALT), Text("1")}, {Extended(120)}},
      {"Alt+=", {KeyDown(SDL_SCANCODE_EQUALS, '=', KMOD_LALT)}, {Extended(131)}},

      // Keys that give the program nothing.
      {"modifiers and locks alone",
       {KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), KeyDown(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT),
        KeyDown(SDL_SCANCODE_LCTRL, SDLK_LCTRL), KeyDown(SDL_SCANCODE_RCTRL, SDLK_RCTRL),
        KeyDown(SDL_SCANCODE_LALT, SDLK_LALT), KeyDown(SDL_SCANCODE_RALT, SDLK_RALT),
        KeyDown(SDL_SCANCODE_LGUI, SDLK_LGUI), KeyDown(SDL_SCANCODE_MODE, SDLK_MODE),
        KeyDown(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK),
        KeyDown(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR),
        KeyDown(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK),
        KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, true)},
       {}},
      {"releases", {KeyUp(SDL_SCANCODE_A, 'a'), KeyUp(SDL_SCANCODE_F1, SDLK_F1)}, {}},

      // Keys the BIOS has no code for still end the wait: 0xE0 (Pause 0xE1) and their scan code.
      {"keys of later keyboards",
       {KeyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE),
        KeyDown(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION), KeyDown(SDL_SCANCODE_F13, SDLK_F13),
        KeyDown(SDL_SCANCODE_F24, SDLK_F24), KeyDown(SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP),
        KeyDown(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY),
        KeyDown(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), KeyDown(SDL_SCANCODE_HELP, SDLK_HELP)},
       {"\xE1\x45", "\xE0\x5D", "\xE0\x64", "\xE0\x76", "\xE0\x30", "\xE0\x22", "\xE0\x6A",
        std::string("\xE0\0", 2)}},
      {"Ctrl+PrintScreen reaches the window as a screenshot too",
       {KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LCTRL)},
       {kScreenshot}},

      // Host keys.
      {"PrintScreen, held",
       {KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN),
        KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE, true)},
       {kScreenshot}},
      {"Alt+PrintScreen",
       {KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LALT)},
       {kScreenshot}},
      {"Alt+Enter, held",
       {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
        KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)},
       {kFullscreen}},
  };
  for (const KeyCase& c : cases) {
    // A new translator for each case, so that a waiting press or a held key of one case cannot
    // change the next.
    KeyTranslator keys;
    // Everything is fed before the first Take, so the translator has to queue several keystrokes
    // and keep their order.
    for (const SDL_Event& event : c.events) keys.Feed(event);
    EXPECT_EQ(TakeAll(keys, 1000), c.texts) << c.what;
  }
}

TEST(KeyTranslator, ACharacterKeyWaitsForItsTextThenFallsBackToItsKey) {
  // Shift is held while the key itself is 'g', so the "G" expected below shows that the fallback
  // applies the modifiers of the press.
  SDL_Event press = KeyDown(SDL_SCANCODE_G, 'g', KMOD_LSHIFT);
  // The wait is counted from the event's own timestamp, as Feed is given no clock.
  press.key.timestamp = 5000;
  KeyTranslator keys;
  keys.Feed(press);
  // One millisecond before the wait is over the press is still held back; at exactly kTextWaitMs
  // it is given.
  EXPECT_EQ(keys.Take(5000 + KeyTranslator::kTextWaitMs - 1), std::nullopt);
  EXPECT_EQ(TakeAll(keys, 5000 + KeyTranslator::kTextWaitMs), std::vector<std::string>{"G"});
  // The text turning up late belongs to the press already given, not to a new one.
  keys.Feed(Text("G"));
  // Text without a press normally counts as input of its own, so a translator that forgot the
  // settled press would give a second "G" here.
  EXPECT_EQ(keys.Take(6000), std::nullopt);
}

// A key held down from before the window had the keyboard: its auto-repeat is no key, with or
// without text, until it is let go; other keys meanwhile, and the same key pressed again, count.
TEST(KeyTranslator, ARepeatOfAPressTheWindowNeverSawIsNoKey) {
  const struct {
    const char* what;
    SDL_Event down;
    // SDL_Event{} has type 0, which the loops below test for to leave the text out.
    SDL_Event text;  // the text it types, or an empty one
  } held[] = {
      {"Enter", KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN), SDL_Event{}},
      {"a letter", KeyDown(SDL_SCANCODE_A, 'a'), Text("a")},
  };
  for (const auto& h : held) {
    SCOPED_TRACE(h.what);
    KeyTranslator keys;
    // Has to come before the first event: the next press fed is then taken for the key that was
    // already down.
    keys.SkipNextPressUntilReleased();
    SDL_Event repeat = h.down;
    repeat.key.repeat = 1;
    // The first press is not marked as a repeat and must be dropped all the same; two marked
    // repeats follow, each with its text if the key types one.
    for (const SDL_Event& event : {h.down, h.text, repeat, h.text, repeat, h.text}) {
      if (event.type != 0) keys.Feed(event);
    }
    // Another key pressed meanwhile must come through, and must not end the skipping: the repeat
    // fed after it is still dropped.
    keys.Feed(KeyDown(SDL_SCANCODE_F1, SDLK_F1));
    keys.Feed(repeat);
    // The clock is far past the wait, so a letter's repeat wrongly kept would have settled by now
    // and would show up beside F1.
    EXPECT_EQ(TakeAll(keys, 1000), std::vector<std::string>{Extended(0x3B)}) << "F1 alone";
    // The release carries the same scan code and key as the press, and it ends the skipping for
    // that key.
    keys.Feed(KeyUp(h.down.key.keysym.scancode, h.down.key.keysym.sym));
    keys.Feed(h.down);
    if (h.text.type != 0) keys.Feed(h.text);
    // The size is enough for both rows, since Enter and the letter give different texts; for the
    // letter it also shows that the press and its text make one keystroke, not two.
    EXPECT_EQ(TakeAll(keys, 2000).size(), 1U) << "pressed again after it was let go";
  }
}

}  // namespace
}  // namespace narrowfont
