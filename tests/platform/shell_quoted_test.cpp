/*
 * Keeps a table of awkward names with the text ShellQuoted must give for each in its two styles,
 * and uses it twice. The parameterised test compares ShellQuoted with the table. The last test
 * creates a file for every name and compares ShellQuoted with what ls itself lists, so a wrong
 * table entry and a different ls show up as different failures. Empty text has a test of its own.
 */
#include "hosts/files/shell_quoted.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace narrowfont {
namespace {

// Each text also becomes a file name in MatchesTheSystemsLs, so a new case must not be empty, hold
// a slash or be longer than a file name may be.
struct QuotingCase {
  const char* text;
  const char* always;       // inside a sentence
  const char* when_needed;  // on a line of its own
};

// What coreutils' ls prints for a file of each name.
const std::vector<QuotingCase> kCases = {
    {"plain.bdf", "'plain.bdf'", "plain.bdf"},
    {"a b", "'a b'", "'a b'"},
    {"it's", "\"it's\"", "\"it's\""},
    {"it's $x", "'it'\\''s $x'", "'it'\\''s $x'"},
    {"a\"b", "'a\"b'", "'a\"b'"},
    {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
    {"\nb", "''$'\\n''b'", "''$'\\n''b'"},
    {"a\n", "'a'$'\\n'", "'a'$'\\n'"},
    {"\x1b]0;pwned\a\x1b[2J.bdf", "''$'\\033'']0;pwned'$'\\a\\033''[2J.bdf'",
     "''$'\\033'']0;pwned'$'\\a\\033''[2J.bdf'"},
    {"a\tb\r", "'a'$'\\t''b'$'\\r'", "'a'$'\\t''b'$'\\r'"},
    {"~x", "'~x'", "'~x'"},
    {"x~", "'x~'", "x~"},
    {"#x", "'#x'", "'#x'"},
    {"{", "'{'", "'{'"},
    {"{a}", "'{a}'", "{a}"},
    {"a=b", "'a=b'", "'a=b'"},
    {"-x", "'-x'", "-x"},
    {"a\\b", "'a\\b'", "'a\\b'"},
    {"\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'", "\xc3\xa9t\xc3\xa9"},
    {"\x7f", "''$'\\177'", "''$'\\177'"},
    {"\xc2\x85", "''$'\\302\\205'", "''$'\\302\\205'"},                // a C1 control, NEXT LINE
    {"a\xff", "'a'$'\\377'", "'a'$'\\377'"},                           // no UTF-8
    {"\xed\xa0\x80", "''$'\\355\\240\\200'", "''$'\\355\\240\\200'"},  // a surrogate
    {"\xe2\x80\xa8", "''$'\\342\\200\\250'", "''$'\\342\\200\\250'"},  // LINE SEPARATOR
};

class ShellQuotedTest : public testing::TestWithParam<QuotingCase> {};

TEST_P(ShellQuotedTest, QuotesAsLsDoes) {
  EXPECT_EQ(ShellQuoted(GetParam().text), GetParam().always);
  EXPECT_EQ(ShellQuoted(GetParam().text, Quotes::kWhenNeeded), GetParam().when_needed);
}

INSTANTIATE_TEST_SUITE_P(Names, ShellQuotedTest, testing::ValuesIn(kCases));

// The empty text cannot join kCases: the path built from it would be the directory itself, which
// open refuses to open for writing.
TEST(ShellQuoted, EmptyTextIsTwoQuotes) {
  EXPECT_EQ(ShellQuoted(""), "''");
  EXPECT_EQ(ShellQuoted("", Quotes::kWhenNeeded), "''");
}

// The table above against the real ls of this machine, so that it cannot drift from what users
// see in their own listings.
std::set<std::string> LsListing(const std::string& directory, const char* style) {
  const std::string command =
      "LC_ALL=C.UTF-8 ls -1 -A --quoting-style=" + std::string(style) + " " + directory;
  std::set<std::string> lines;
  FILE* ls = popen(command.c_str(), "r");
  // The empty set cannot equal the expected one, so a popen that fails makes the comparison fail
  // too.
  if (ls == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(ls)) != EOF;) {
    // A raw newline can only end an entry, because both styles write one inside a name as an
    // escape: a, newline, b arrives as the single line 'a'$'\n''b'.
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    lines.insert(line);
    line.clear();
  }
  pclose(ls);
  return lines;
}

TEST(ShellQuoted, MatchesTheSystemsLs) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "narrowfont-quoted-XXXXXX").string();
  // mkdtemp fills in the name inside pattern's own buffer, so directory is valid only as long as
  // pattern lives unchanged.
  const char* directory = mkdtemp(pattern.data());
  ASSERT_NE(directory, nullptr);
  std::set<std::string> always;
  std::set<std::string> when_needed;
  for (const QuotingCase& c : kCases) {
    const int file =
        open((std::string(directory) + "/" + c.text).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0) << c.always;
    close(file);
    always.insert(ShellQuoted(c.text));
    when_needed.insert(ShellQuoted(c.text, Quotes::kWhenNeeded));
  }
  EXPECT_EQ(LsListing(directory, "shell-escape-always"), always);
  EXPECT_EQ(LsListing(directory, "shell-escape"), when_needed);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace narrowfont
