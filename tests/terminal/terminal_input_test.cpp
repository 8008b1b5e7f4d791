#include "hosts/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_abilities.h"
#include "hosts/terminal/terminal_front_end.h"

namespace narrowfont {
namespace {

struct KeyCase {
  const char* name;
  std::string bytes;
  std::string pc_text;  // what PollKey hands out for it
};
void PrintTo(const KeyCase& value, std::ostream* out) { *out << value.name; }

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

// What a terminal sends for a key, and the PC text it must become, as the BIOS gives it.
TEST_P(TerminalKeys, BecomeTheirPcTexts) {
  TerminalInput input;
  input.Feed(GetParam().bytes);
  const auto token = input.Next(false);
  ASSERT_TRUE(token.has_value());
  ASSERT_TRUE(token->key.has_value()) << "taken for a reply";
  EXPECT_EQ(PcKeyText(*token->key), GetParam().pc_text);
  EXPECT_TRUE(input.empty()) << "the sequence was not taken whole";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalKeys,
    ::testing::Values(KeyCase{"Letter", "a", "a"}, KeyCase{"Capital", "Q", "Q"},
                      KeyCase{"Umlaut", "\xc3\xa4", "\x84"},  // U+00E4, code page 437 byte 132
                      KeyCase{"Enter", "\r", "\r"}, KeyCase{"Tab", "\t", "\t"},
                      KeyCase{"Backspace", "\x7f", "\b"}, KeyCase{"LoneEscape", "\x1b", "\x1b"},
                      KeyCase{"CtrlC", "\x03", "\x03"}, KeyCase{"CtrlH", "\x08", "\x08"},
                      KeyCase{"AltX", "\x1bx", std::string("\0\x2d", 2)},
                      KeyCase{"Up", "\x1b[A", std::string("\0\x48", 2)},
                      KeyCase{"DownApplication", "\x1bOB", std::string("\0\x50", 2)},
                      KeyCase{"CtrlRight", "\x1b[1;5C", std::string("\0\x74", 2)},
                      KeyCase{"Home", "\x1b[H", std::string("\0\x47", 2)},
                      KeyCase{"EndTilde", "\x1b[4~", std::string("\0\x4f", 2)},
                      KeyCase{"Delete", "\x1b[3~", std::string("\0\x53", 2)},
                      KeyCase{"PageDown", "\x1b[6~", std::string("\0\x51", 2)},
                      KeyCase{"F1", "\x1bOP", std::string("\0\x3b", 2)},
                      KeyCase{"F5", "\x1b[15~", std::string("\0\x3f", 2)},
                      KeyCase{"ShiftF5", "\x1b[15;2~", std::string("\0\x58", 2)},
                      KeyCase{"F12", "\x1b[24~", std::string("\0\x86", 2)},
                      KeyCase{"LinuxF3", "\x1b[[C", std::string("\0\x3d", 2)},
                      KeyCase{"ShiftTab", "\x1b[Z", std::string("\0\x0f", 2)},
                      KeyCase{"KeypadEnter", "\x1bOM", "\r"},
                      KeyCase{"UnknownSequence", "\x1b[99~", std::string("\xe0\0", 2)},
                      KeyCase{"UnknownFinal", "\x1b[1;2W", std::string("\xe0\0", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// xterm's modifier parameter is 1 plus a bit each for Shift (1), Alt (2), Ctrl (4) and Meta (8);
// a PC has no Meta key, so Meta is Alt, as a terminal's Meta is the user's Alt. Every combination,
// in every form a key carries it: CSI 1;m letter, CSI n;m ~, SS3 m letter and CSI code;m u.
TEST(TerminalInputTest, EveryModifierCombinationHoldsItsKeys) {
  for (int modifier = 1; modifier <= 16; ++modifier) {
    const int bits = modifier - 1;
    HeldKeys expected;
    expected.shift = (bits & 1) != 0;
    expected.alt = (bits & (2 | 8)) != 0;
    expected.ctrl = (bits & 4) != 0;
    const std::string m = std::to_string(modifier);
    for (const auto& [bytes, key] :
         {std::pair{"\x1b[1;" + m + "A", PcKey::kArrowUp},
          std::pair{"\x1b[3;" + m + "~", PcKey::kDelete}, std::pair{"\x1bO" + m + "Q", PcKey::kF2},
          std::pair{"\x1b[97;" + m + "u", PcKey::kA}}) {
      SCOPED_TRACE(testing::PrintToString(bytes));
      TerminalInput input;
      input.Feed(bytes);
      const auto token = input.Next(false);
      ASSERT_TRUE(token && token->key);
      EXPECT_EQ(token->key->key, key);
      const HeldKeys held = token->key->held;
      EXPECT_EQ((std::array{held.shift, held.alt, held.ctrl}),
                (std::array{expected.shift, expected.alt, expected.ctrl}))
          << "shift, alt, ctrl";
      EXPECT_TRUE(input.empty());
    }
  }
}

// A sequence split across reads waits for its rest; once nothing more is coming it still counts.
TEST(TerminalInputTest, WaitsForTheRestOfASequenceAndTakesALoneEscAsEsc) {
  TerminalInput input;
  input.Feed("\x1b[1");
  EXPECT_FALSE(input.Next(true).has_value());
  input.Feed(";5A");
  const auto up = input.Next(true);
  ASSERT_TRUE(up && up->key);
  EXPECT_EQ(up->key->key, PcKey::kArrowUp);
  EXPECT_TRUE(up->key->held.ctrl);

  input.Feed("\x1b");
  EXPECT_FALSE(input.Next(true).has_value());
  const auto escape = input.Next(false);
  ASSERT_TRUE(escape && escape->key);
  EXPECT_EQ(escape->key->key, PcKey::kEscape);
}

// What a cut sequence may still become decides how long it is held: nothing that opens like an
// answer (a control sequence, a string) is ever a key, even when its rest never comes.
TEST(TerminalInputTest, ACutSequenceThatMayBeAnAnswerIsNeverAKey) {
  using Unfinished = TerminalInput::Unfinished;
  struct Case {
    std::string bytes;
    Unfinished unfinished;
    bool a_key;  // once nothing more is coming
  };
  for (const Case& c :
       {Case{"\x1b", Unfinished::kEscape, true}, Case{"\x1b[", Unfinished::kAnswerLike, false},
        Case{"\x1b[?62;", Unfinished::kAnswerLike, false},
        Case{"\x1b[20", Unfinished::kAnswerLike, false},
        Case{"\x1b_Gi=31;O", Unfinished::kAnswerLike, false},
        Case{"\x1bO", Unfinished::kKeyLike, true}, Case{"\x1b[[", Unfinished::kKeyLike, true},
        Case{"\xc3", Unfinished::kKeyLike, true}}) {
    TerminalInput input;
    input.Feed(c.bytes);
    EXPECT_FALSE(input.Next(true).has_value()) << c.bytes;
    EXPECT_EQ(input.unfinished(), c.unfinished) << c.bytes;
    const auto token = input.Next(false);
    EXPECT_EQ(token.has_value() && token->key.has_value(), c.a_key) << c.bytes;
  }
  TerminalInput status;
  status.Feed("\x1b[0n");
  const auto report = status.Next(false);
  ASSERT_TRUE(report && report->reply);
  EXPECT_EQ(report->reply->kind, TerminalReply::Kind::kStatusReport);
}

// Bytes that are no UTF-8 (a Latin-1 terminal's letters, a surrogate) are one replacement each,
// and the keys typed after them still come; a character split across reads waits for its rest.
TEST(TerminalInputTest, BytesThatAreNoUtf8LoseNoKeysAfterThem) {
  struct Case {
    std::string bytes;
    std::u32string typed;
  };
  for (const Case& c :
       {Case{"\xe9"
             "ab",
             U"\uFFFDab"},
        Case{"\xed\xa0\x80x", U"\uFFFD\uFFFD\uFFFDx"}, Case{"\xe0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},
        Case{"\x1b\xe9z", U"\uFFFDz"}}) {
    TerminalInput input;
    input.Feed(c.bytes);
    std::u32string typed;
    while (const auto token = input.Next(false)) {
      ASSERT_TRUE(token->key.has_value()) << c.bytes;
      typed += token->key->typed;
    }
    EXPECT_EQ(typed, c.typed) << c.bytes;
  }

  TerminalInput input;
  input.Feed("\xc3");
  EXPECT_FALSE(input.Next(true).has_value());
  input.Feed("\xa4");
  const auto umlaut = input.Next(true);
  ASSERT_TRUE(umlaut && umlaut->key);
  EXPECT_EQ(umlaut->key->typed, U'\u00E4');
}

// The answers to the program's questions are never keys, even when they come late, amid keys.
TEST(TerminalInputTest, AnswersAreRepliesAndNoteWhatTheTerminalHas) {
  TerminalInput input;
  input.Feed(
      "\x1b_Gi=31;OK\x1b\\"           // kitty graphics
      "\x1b[?1;0;16S"                 // 16 colour registers
      "\x1b[?2;0;1000;1000S"          // sixel geometry
      "\x1b[4;416;720t"               // the text area in pixels
      "\x1b[6;13;6t"                  // a cell in pixels
      "\x1b]11;rgb:0000/0000/0000\a"  // an OSC report nobody asked for
      "z"
      "\x1b[?63;1;2;4;6;9;15;22c");  // a VT340's attributes, 4 among them
  TerminalAbilities abilities;
  std::vector<KeyEvent> keys;
  while (const auto token = input.Next(false)) {
    if (token->reply) NoteReply(*token->reply, abilities);
    if (token->key) keys.push_back(*token->key);
  }
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].typed, U'z');
  EXPECT_TRUE(abilities.answered);
  EXPECT_TRUE(abilities.sixel);
  EXPECT_TRUE(abilities.kitty_graphics);
  EXPECT_EQ(abilities.colour_registers, 16);
  EXPECT_EQ(abilities.sixel_max_width, 1000);
  EXPECT_EQ(abilities.sixel_max_height, 1000);
  EXPECT_EQ(abilities.window_width_pixels, 720);
  EXPECT_EQ(abilities.window_height_pixels, 416);
  EXPECT_EQ(abilities.cell_width_pixels, 6);
  EXPECT_EQ(abilities.cell_height_pixels, 13);

  TerminalAbilities plain;
  TerminalInput other;
  other.Feed("\x1b[?1;2c\x1b_Gi=31;ENOTSUPPORTED\x1b\\");
  while (const auto token = other.Next(false)) {
    ASSERT_TRUE(token->reply.has_value());
    NoteReply(*token->reply, plain);
  }
  EXPECT_TRUE(plain.answered);
  EXPECT_FALSE(plain.sixel);
  EXPECT_FALSE(plain.kitty_graphics);
}

// The keys in what comes, read in the pieces given, as the front end reads them.
std::vector<KeyEvent> KeysIn(TerminalInput& input, const std::vector<std::string>& pieces) {
  std::vector<KeyEvent> keys;
  for (const std::string& piece : pieces) {
    input.Feed(piece);
    while (const auto token = input.Next(true)) {
      if (token->key) keys.push_back(*token->key);
    }
  }
  return keys;
}

struct PasteCase {
  const char* name;
  std::vector<std::string> pieces;  // as the reads bring them
  std::size_t keys;                 // presses in it
  bool still_pasting;               // the paste's end has not come
};
void PrintTo(const PasteCase& value, std::ostream* out) { *out << value.name; }

class BracketedPaste : public ::testing::TestWithParam<PasteCase> {};

// A paste is one press however long and however it is cut; its text, Esc and sequences among
// it, is never keys, and the end marker cut across reads is still found.
TEST_P(BracketedPaste, IsOnePressAndItsTextNoKeys) {
  TerminalInput input;
  const std::vector<KeyEvent> keys = KeysIn(input, GetParam().pieces);
  ASSERT_EQ(keys.size(), GetParam().keys);
  if (!keys.empty()) {
    EXPECT_EQ(PcKeyText(keys[0]), std::string("\xe0\0", 2));
  }
  EXPECT_EQ(input.in_paste(), GetParam().still_pasting);
}

INSTANTIATE_TEST_SUITE_P(
    Pastes, BracketedPaste,
    ::testing::Values(PasteCase{"Whole", {"\x1b[200~echo one\recho two\r\x1b[201~"}, 1, false},
                      PasteCase{
                          "WithEscapes", {"\x1b[200~\x1b[A\x1b\x1bq\x03\r\x1b[201~"}, 1, false},
                      PasteCase{"EndCut", {"\x1b[200~rm -rf x\r\x1b[20", "1~"}, 1, false},
                      PasteCase{"EndCutAfterEsc", {"\x1b[200~ls\r\x1b", "[201~"}, 1, false},
                      PasteCase{"NotEndedYet", {"\x1b[200~ls\r", "pwd\r"}, 1, true},
                      PasteCase{"KeyAfterIt", {"\x1b[200~ls\r\x1b[201~q"}, 2, false},
                      PasteCase{"EndWithoutStart", {"\x1b[201~"}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What comes after its end is read as keys again, so a paste cannot hide the next key.
TEST(TerminalInputTest, ReadsKeysAgainAfterAPaste) {
  TerminalInput input;
  const std::vector<KeyEvent> keys = KeysIn(input, {"\x1b[200~x\x1b[201~\x1b[B"});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].key, PcKey::kArrowDown);
}

struct HostileCase {
  const char* name;
  std::string reply;
};
void PrintTo(const HostileCase& value, std::ostream* out) { *out << value.name; }

class HostileAnswers : public ::testing::TestWithParam<HostileCase> {};

// Sizes no screen has, and numbers too long for any integer, are as good as no answer: the
// program goes on as if it had not been told, and nothing overflows.
TEST_P(HostileAnswers, AreTakenForNoAnswer) {
  TerminalInput input;
  input.Feed(GetParam().reply);
  TerminalAbilities abilities;
  while (const auto token = input.Next(false)) {
    ASSERT_TRUE(token->reply.has_value()) << "taken for a key";
    NoteReply(*token->reply, abilities);
  }
  EXPECT_EQ(abilities.window_width_pixels, 0);
  EXPECT_EQ(abilities.window_height_pixels, 0);
  EXPECT_EQ(abilities.cell_width_pixels, 0);
  EXPECT_EQ(abilities.cell_height_pixels, 0);
  EXPECT_EQ(abilities.sixel_max_width, 0);
  EXPECT_EQ(abilities.sixel_max_height, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileAnswers,
    ::testing::Values(HostileCase{"HugeWindow", "\x1b[4;9999999;9999999t"},
                      HostileCase{"HugeCell", "\x1b[6;40000;40000t"},
                      HostileCase{"HugeSixelGeometry", "\x1b[?2;0;9999999;9999999S"},
                      HostileCase{"EndlessDigits", "\x1b[4;" + std::string(5000, '9') + ";" +
                                                       std::string(5000, '9') + "t"},
                      HostileCase{"ZeroSizes", "\x1b[6;0;0t\x1b[4;0;0t"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each bound on a terminal's answers, at its edge: the largest a screen may have (32768 pixels
// across the text area or a sixel image, 1024 pixels a cell, 65536 colour registers) is taken,
// one more is as good as no answer, and so is 0.
TEST(TerminalInputTest, EveryBoundOnAnAnswerTakesItsLargestAndRefusesOneMore) {
  struct Bound {
    const char* name;
    const char* before;  // the reply up to the number
    const char* after;
    int most;
    int TerminalAbilities::*field;
  };
  for (const Bound& bound : {
           Bound{"text area height", "\x1b[4;", ";720t", 32768,
                 &TerminalAbilities::window_height_pixels},
           Bound{"text area width", "\x1b[4;416;", "t", 32768,
                 &TerminalAbilities::window_width_pixels},
           Bound{"cell height", "\x1b[6;", ";6t", 1024, &TerminalAbilities::cell_height_pixels},
           Bound{"cell width", "\x1b[6;13;", "t", 1024, &TerminalAbilities::cell_width_pixels},
           Bound{"sixel width", "\x1b[?2;0;", ";1000S", 32768, &TerminalAbilities::sixel_max_width},
           Bound{"sixel height", "\x1b[?2;0;1000;", "S", 32768,
                 &TerminalAbilities::sixel_max_height},
           Bound{"colour registers", "\x1b[?1;0;", "S", 65536,
                 &TerminalAbilities::colour_registers},
       }) {
    for (const auto& [value, taken] :
         {std::pair{bound.most, bound.most}, std::pair{bound.most + 1, 0}, std::pair{1, 1},
          std::pair{0, 0}}) {
      TerminalInput input;
      input.Feed(bound.before + std::to_string(value) + bound.after);
      TerminalAbilities abilities;
      while (const auto token = input.Next(false)) {
        ASSERT_TRUE(token->reply.has_value()) << bound.name << " taken for a key";
        NoteReply(*token->reply, abilities);
      }
      EXPECT_EQ(abilities.*bound.field, taken) << bound.name << " " << value;
    }
  }
}

struct LocaleCase {
  const char* setting;
  bool blocks;  // block characters can be shown
};
void PrintTo(const LocaleCase& value, std::ostream* out) { *out << value.setting; }

class CharacterSet : public ::testing::TestWithParam<LocaleCase> {};

// Block characters need UTF-8, whatever the locale's spelling of it; the C locale is ASCII.
TEST_P(CharacterSet, DecidesWhetherBlocksCanBeShown) {
  const std::string why = WhyNoBlocks(GetParam().setting);
  EXPECT_EQ(why.empty(), GetParam().blocks) << why;
  if (!why.empty()) {
    EXPECT_NE(why.find("--terminal"), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CharacterSet,
    ::testing::Values(LocaleCase{"LANG=C.UTF-8", true}, LocaleCase{"LC_ALL=en_US.utf8", true},
                      LocaleCase{"LANG=de_DE.UTF-8@euro", true}, LocaleCase{"LANG=C", false},
                      LocaleCase{"LC_CTYPE=POSIX", false},
                      LocaleCase{"LANG=de_DE.ISO-8859-1", false}, LocaleCase{"", false}));

TEST(TerminalTextTest, ADumbTerminalShowsNoPicture) {
  EXPECT_NE(WhyNoPicture("dumb"), "");
  EXPECT_NE(WhyNoPicture(nullptr), "");
  EXPECT_EQ(WhyNoPicture("xterm-256color"), "");
  EXPECT_EQ(WhyNoPicture("linux"), "");
}

}  // namespace
}  // namespace narrowfont
