// What Windows itself reads of narrowfont.fon and neither FreeType nor Wine checks: the font
// directory that Windows consults when it installs the file must describe each font resource as
// that resource's own header does, and the executable's headers must lead to it. Read here
// straight from the documented layout of the NE format.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "font_files/run_command.h"

namespace narrowfont {
namespace {

struct Resource {
  std::uint16_t id = 0;  // an integer id with the high bit set, else where its name is
  std::string name;      // for a named resource
  std::string data;      // as long as the table says, in whole alignment units
};

class FonFile : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = testing::ReadFileBytes(std::filesystem::path(NARROWFONT_FONT_DIR) / "narrowfont.fon");
    ASSERT_GE(bytes_.size(), 64u);
    ASSERT_EQ(bytes_.substr(0, 2), "MZ");
    ne_ = Read(0x3C, 4);
    ASSERT_EQ(bytes_.substr(ne_, 2), "NE") << "the DOS header does not lead to the NE header";
    const std::size_t table = ne_ + Read(ne_ + 0x24, 2);
    const int shift = static_cast<int>(Read(table, 2));
    for (std::size_t type_at = table + 2; Read(type_at, 2) != 0;) {
      const std::uint16_t type = static_cast<std::uint16_t>(Read(type_at, 2));
      const std::size_t count = Read(type_at + 2, 2);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = type_at + 8 + 12 * i;
        const std::size_t offset = Read(entry, 2) << shift;
        const std::size_t length = Read(entry + 2, 2) << shift;
        ASSERT_LE(offset + length, bytes_.size()) << "resource of type " << type << " past the end";
        Resource resource;
        resource.id = static_cast<std::uint16_t>(Read(entry + 6, 2));
        if ((resource.id & 0x8000) == 0) resource.name = CountedString(table + resource.id);
        resource.data = bytes_.substr(offset, length);
        resources_[type].push_back(resource);
      }
      type_at += 8 + 12 * count;
      ASSERT_LT(type_at, bytes_.size());
    }
  }

  std::size_t Read(std::size_t at, int size) const {
    if (at + static_cast<std::size_t>(size) > bytes_.size()) {
      ADD_FAILURE() << "a field past the end of the file, at " << at;
      return 0;
    }
    std::size_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(i)]);
    }
    return value;
  }
  std::string CountedString(std::size_t at) const { return bytes_.substr(at + 1, Read(at, 1)); }
  static std::size_t Field(const std::string& data, std::size_t at, int size) {
    std::size_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(data.at(at + static_cast<std::size_t>(i)));
    }
    return value;
  }

  std::string bytes_;
  std::size_t ne_ = 0;
  std::map<std::uint16_t, std::vector<Resource>> resources_;  // by type
};

constexpr std::uint16_t kFontDirectory = 0x8007;
constexpr std::uint16_t kFont = 0x8008;
constexpr std::uint16_t kVersion = 0x8010;
constexpr std::size_t kDirectoryFields = 109;  // the font header up to the face name's offset

TEST_F(FonFile, IsAWindowsLibraryThatDescribesItselfAsAFont) {
  EXPECT_EQ(Read(ne_ + 0x0C, 2) & 0x8000, 0x8000u) << "not a library";
  EXPECT_EQ(Read(ne_ + 0x36, 1), 2u) << "not for Windows";
  EXPECT_EQ(Read(ne_ + 0x3E, 2), 0x0300u) << "not for Windows 3.0";
  EXPECT_EQ(CountedString(ne_ + Read(ne_ + 0x26, 2)), "NARROWFONT");
  // Windows' font installer shows what follows the colon.
  EXPECT_EQ(CountedString(Read(ne_ + 0x2C, 4)), "FONTRES 100,96,96 : narrowfont 6,12");
  ASSERT_EQ(resources_.size(), 3u) << "the font directory, the fonts and the version";
  EXPECT_EQ(resources_[kVersion].size(), 1u);
}

TEST_F(FonFile, FontDirectoryDescribesEachFontAsItsHeaderDoes) {
  ASSERT_EQ(resources_[kFontDirectory].size(), 1u);
  const Resource& directory = resources_[kFontDirectory][0];
  EXPECT_EQ(directory.name, "FONTDIR");
  const std::vector<Resource>& fonts = resources_[kFont];
  ASSERT_EQ(fonts.size(), 2u);
  const std::string& data = directory.data;
  ASSERT_EQ(Field(data, 0, 2), fonts.size());
  std::size_t at = 2;
  for (const Resource& font : fonts) {
    const std::size_t ordinal = Field(data, at, 2);
    EXPECT_EQ(font.id, 0x8000 | ordinal);
    // The font's own header: its size fits the resource, and the face name is where it says.
    const std::size_t size = Field(font.data, 2, 4);
    EXPECT_LE(size, font.data.size());
    const std::size_t face = Field(font.data, 105, 4);
    EXPECT_EQ(font.data.substr(face, std::string("narrowfont").size() + 1),
              std::string("narrowfont") + '\0');
    EXPECT_EQ(data.substr(at + 2, kDirectoryFields), font.data.substr(0, kDirectoryFields))
        << "font " << ordinal;
    EXPECT_EQ(Field(data, at + 2 + kDirectoryFields, 4), 0u) << "reserved";
    // Then the device name, empty for a screen font, and the face name.
    const std::string names = std::string(1, '\0') + "narrowfont" + '\0';
    EXPECT_EQ(data.substr(at + 2 + kDirectoryFields + 4, names.size()), names);
    at += 2 + kDirectoryFields + 4 + names.size();
  }
  EXPECT_LE(at, data.size());
}

}  // namespace
}  // namespace narrowfont
