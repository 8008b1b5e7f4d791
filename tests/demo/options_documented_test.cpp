// The options are written three times, in --help, the README's table and the man page; each must
// name the same ones, so that none is added to the program and forgotten in a document.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "demo/command_line.h"

namespace narrowfont {
namespace {

using Options = std::set<std::string>;

void AddLongOptions(const std::string& text, Options& options) {
  static const std::regex kLongOption("--[a-z][a-z-]*");
  for (std::sregex_iterator it(text.begin(), text.end(), kLongOption), end; it != end; ++it) {
    options.insert(it->str());
  }
}

std::string ReadSourceFile(const std::string& name) {
  std::ifstream file(std::string(NARROWFONT_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The heads of the option lines below "Options:": two spaces, then the option.
Options InHelp() {
  char program[] = "narrowfont";
  char help[] = "--help";
  char* argv[] = {program, help, nullptr};
  std::istringstream text(ReadCommandLine(2, argv).output);
  Options options;
  bool in_options = false;
  for (std::string line; std::getline(text, line);) {
    if (line == "Options:")
      in_options = true;
    else if (in_options && line.rfind("  -", 0) == 0)
      AddLongOptions(line, options);
  }
  return options;
}

// The first cells of the table under "## Options".
Options InReadme() {
  std::istringstream text(ReadSourceFile("README.md"));
  Options options;
  bool in_options = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("## ", 0) == 0)
      in_options = line == "## Options";
    else if (in_options && line.rfind("| `-", 0) == 0) {
      AddLongOptions(line.substr(0, line.find('|', 1)), options);
    }
  }
  return options;
}

// The line after each .TP of the OPTIONS section, with roff's \- read as a dash.
Options InManPage() {
  std::istringstream text(ReadSourceFile("data/narrowfont.6"));
  Options options;
  bool in_options = false;
  bool after_tp = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
    if (in_options && after_tp) {
      AddLongOptions(std::regex_replace(line, std::regex(R"(\\-)"), "-"), options);
    }
    after_tp = line == ".TP";
  }
  return options;
}

TEST(Options, HelpReadmeAndManPageNameTheSameOnes) {
  const Options help = InHelp();
  EXPECT_TRUE(help.count("--fullscreen") == 1 && help.count("--export") == 1)
      << "the help's options were not found";
  EXPECT_EQ(InReadme(), help) << "README.md's table of options";
  EXPECT_EQ(InManPage(), help) << "data/narrowfont.6's OPTIONS";
}

}  // namespace
}  // namespace narrowfont
