// mkfontdir, which writes the fonts.dir the X server reads, describes each bitmap font by the
// XLFD names it gives it: the pixel size, point size and resolution must say what the font is.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "font_files/case_name.h"
#include "font_files/run_command.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

struct IndexCase {
  const char* file;
  std::set<std::string> names;  // its Unicode names in fonts.dir
};

// The OTB's average width is mkfontscale's own fixed 60 for every OpenType strike; the rest comes
// from the font.
const IndexCase kCases[] = {
    {"narrowfont.pcf.gz", {"-narrowfont-narrowfont-medium-r-normal--8-80-75-75-c-40-iso10646-1"}},
    {"narrowfont-8x16.pcf.gz",
     {"-narrowfont-narrowfont-medium-r-normal--16-160-75-75-c-80-iso10646-1"}},
    {"narrowfont.otb",
     {"-misc-narrowfont-medium-r-normal--8-77-75-75-c-60-iso10646-1",
      "-misc-narrowfont-medium-r-normal--16-154-75-75-c-60-iso10646-1",
      "-misc-narrowfont-medium-r-normal--24-231-75-75-c-60-iso10646-1",
      "-misc-narrowfont-medium-r-normal--32-308-75-75-c-60-iso10646-1"}},
};

void PrintTo(const IndexCase& index, std::ostream* out) { *out << index.file; }

class X11FontIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(X11FontIndex, MkfontdirNamesEachSizeAsItIs) {
  testing::ScratchDirectory scratch;
  fs::copy_file(fs::path(NARROWFONT_FONT_DIR) / GetParam().file, scratch.path() / GetParam().file);
  const testing::CommandResult indexed =
      testing::RunCommand({"mkfontdir", scratch.path().string()});
  ASSERT_EQ(indexed.exit_status, 0) << indexed.errors;
  std::istringstream lines(testing::ReadFileBytes(scratch.path() / "fonts.dir"));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos || !line.ends_with("-iso10646-1")) continue;
    EXPECT_EQ(line.substr(0, space), GetParam().file);
    names.insert(line.substr(space + 1));
  }
  EXPECT_EQ(names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, X11FontIndex, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IndexCase>& info) {
                           return testing::CaseName(info.param.file);
                         });

}  // namespace
}  // namespace narrowfont
