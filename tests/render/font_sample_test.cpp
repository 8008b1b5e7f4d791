#include "render/font_sample.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <sstream>
#include <string>

#include "support/font_sample_cases.h"
#include "support/screen_fixture.h"

namespace narrowfont {

namespace testing {
void PrintTo(const SampleCase& value, std::ostream* out) { *out << value.name; }
}  // namespace testing

namespace {

using testing::SampleCase;

// Where two pictures of the same size first differ, or "" when they are the same.
std::string FirstDifference(const FontSample& drawn, const testing::ExpectedSample& expected) {
  std::ostringstream difference;
  if (drawn.width != expected.width || drawn.height != expected.height) {
    difference << drawn.width << "x" << drawn.height << " drawn, " << expected.width << "x"
               << expected.height << " expected";
    return difference.str();
  }
  const auto width = static_cast<std::size_t>(drawn.width);
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    if (drawn.pixels[i] != expected.pixels[i]) {
      difference << "(" << i % width << ", " << i / width << ") is " << int{drawn.pixels[i]}
                 << ", not " << int{expected.pixels[i]};
      return difference.str();
    }
  }
  return "";
}

class FontSampleTest : public testing::ScreenTest,
                       public ::testing::WithParamInterface<SampleCase> {};

TEST_P(FontSampleTest, MatchesTheDrawingFromTheFontTable) {
  const SampleCase& c = GetParam();
  const FontSample sample = DrawFontSample(c.text, c.style);
  EXPECT_EQ(FirstDifference(sample, testing::DrawExpectedSample(c)), "");
  EXPECT_EQ(sample.replaced, c.replaced);
}

// The web page draws samples while the demonstration's clock loop is paused in the middle of
// its run: it must find its screen and its drawing values as it left them.
TEST_P(FontSampleTest, LeavesTheScreenAndTheDrawingValuesAlone) {
  FillWithNoise(7);
  EgaScreen.changed = {};
  const Screen before = EgaScreen;
  CharPitch = 4, LinePitch = 8, BackColour = 0, ForeColour = 12;
  DrawFontSample(GetParam().text, GetParam().style);
  EXPECT_EQ(EgaScreen.pixels, before.pixels);
  EXPECT_TRUE(EgaScreen.changed.Empty());
  EXPECT_EQ((std::array{CharPitch, LinePitch, BackColour, ForeColour}),
            (std::array<std::int16_t, 4>{4, 8, 0, 12}));
}

INSTANTIATE_TEST_SUITE_P(Texts, FontSampleTest, ::testing::ValuesIn(testing::SampleCases()),
                         [](const auto& info) { return info.param.name; });

using FontSampleLimits = testing::ScreenTest;

TEST_F(FontSampleLimits, TellsWhatIsLeftOut) {
  struct Limit {
    std::string text;
    int pitch;
    bool cut;
  };
  const Limit limits[] = {
      {std::string(160, 'A'), 4, false},  // exactly 640 pixels
      {std::string(161, 'A'), 4, true},
      {std::string(40, 'A'), 16, false},  // 16 * 39 + 4 = 628
      {std::string(41, 'A'), 16, true},
      {std::string(43, '\n'), 4, false},
      {std::string(44, '\n') + "x", 4, true},
  };
  for (const Limit& limit : limits) {
    EXPECT_EQ(DrawFontSample(limit.text, {limit.pitch, 15, 0}).cut, limit.cut)
        << limit.text.size() << " characters at pitch " << limit.pitch;
  }
}

TEST_F(FontSampleLimits, TextWithoutCharactersGivesNoPicture) {
  for (const char* text : {"", "\n", "\n\n\n", "\r\n"}) {
    const FontSample sample = DrawFontSample(text, {});
    EXPECT_EQ(sample.width, 0) << '"' << text << '"';
    EXPECT_TRUE(sample.pixels.empty());
  }
}

// A line far longer than the screen: the 16-bit character positions DrawText counts would wrap
// round and draw its end over its beginning.
TEST_F(FontSampleLimits, AVeryLongLineKeepsItsBeginning) {
  const std::string text = "A" + std::string(70000, ' ');
  const FontSample sample = DrawFontSample(text, {4, 15, 0});
  ASSERT_EQ(sample.width, 640);
  const FontSample alone = DrawFontSample("A", {4, 15, 0});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(sample.pixels[static_cast<std::size_t>(y * 640 + x)],
                alone.pixels[static_cast<std::size_t>(y * 4 + x)]);
    }
  }
}

}  // namespace
}  // namespace narrowfont
