#include "font_files/fon_writer.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "font_files/fnt_resource.h"
#include "font_files/font_identity.h"
#include "font_files/little_endian.h"
#include "font_files/version_resource.h"

namespace narrowfont {
namespace {

using std::string_view_literals::operator""sv;

// The DOS program every Windows executable starts with, for whoever runs the file under DOS:
// it prints its message and ends with status 1 (push cs; pop ds; mov dx, message; mov ah, 9;
// int 21h; mov ax, 4C01h; int 21h).
constexpr std::string_view kDosStubCode =
    "\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"sv;
constexpr std::string_view kDosStubMessage = "This is a Windows font file.\r\n$";
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kDosPageSize = 512;
constexpr std::size_t kNewHeaderPointer = 0x3C;

constexpr std::size_t kNeHeaderSize = 64;
constexpr std::uint16_t kLibraryModule = 0x8000;  // a library, no data segment of its own
constexpr std::uint8_t kTargetWindows = 2;
constexpr std::uint16_t kWindowsVersion = 0x0300;
// Resources start on 16-byte boundaries; the table gives offsets and lengths in those units.
constexpr int kAlignmentShift = 4;
constexpr std::size_t kAlignment = std::size_t{1} << kAlignmentShift;

constexpr std::uint16_t kIntegerId = 0x8000;
constexpr std::uint16_t kFontDirectoryType = kIntegerId | 7;
constexpr std::uint16_t kFontType = kIntegerId | 8;
constexpr std::uint16_t kVersionType = kIntegerId | 16;
constexpr std::uint16_t kMoveable = 0x0010;
constexpr std::uint16_t kShareable = 0x0020;
constexpr std::uint16_t kPreload = 0x0040;
constexpr std::uint16_t kDiscardable = 0x1000;
// The resource compiler names the font directory so, and Windows looks it up by that name.
constexpr std::string_view kFontDirectoryName = "FONTDIR";
constexpr std::string_view kModuleName = "NARROWFONT";

std::string CountedString(std::string_view text) {
  std::string counted;
  AppendUint8(counted, text.size());
  counted += text;
  return counted;
}

void PadTo(std::string& bytes, std::size_t alignment) {
  bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, '\0');
}

std::string DosStub() {
  std::string program(kDosStubCode);
  program += kDosStubMessage;
  const std::size_t image_size = kDosHeaderSize + program.size();
  std::string bytes = "MZ";
  AppendUint16(bytes, image_size % kDosPageSize);                       // bytes in the last page
  AppendUint16(bytes, (image_size + kDosPageSize - 1) / kDosPageSize);  // pages
  AppendUint16(bytes, 0);                                               // relocations
  AppendUint16(bytes, kDosHeaderSize / 16);                             // header paragraphs
  AppendUint16(bytes, 0);               // least memory beyond the image, in paragraphs
  AppendUint16(bytes, 0xFFFF);          // most memory
  AppendUint16(bytes, 0);               // stack segment
  AppendUint16(bytes, 0xB8);            // stack pointer
  AppendUint16(bytes, 0);               // checksum
  AppendUint16(bytes, 0);               // instruction pointer
  AppendUint16(bytes, 0);               // code segment
  AppendUint16(bytes, kDosHeaderSize);  // relocation table, empty
  bytes.resize(kDosHeaderSize, '\0');
  bytes += program;
  PadTo(bytes, kAlignment);
  // Where the Windows header starts.
  PutLittleEndian(bytes, kNewHeaderPointer, bytes.size(), 4);
  return bytes;
}

struct Resource {
  std::uint16_t type;
  std::uint16_t id;  // an integer id (kIntegerId set) or the offset of its name in the table
  std::uint16_t flags;
  std::string data;
};

// Windows' own font files describe themselves so ("FONTRES aspect, horizontal and vertical
// resolution : name"), and the font installer shows what follows the colon.
std::string ModuleDescription() {
  std::string sizes;
  for (const int scale : kFntScales) {
    if (!sizes.empty()) sizes += ",";
    sizes += std::to_string(8 * scale * 72 / kFntResolution);
  }
  return "FONTRES 100," + std::to_string(kFntResolution) + "," + std::to_string(kFntResolution) +
         " : " + std::string(kFontFamily) + " " + sizes;
}

// The font directory, the fonts and the version, each type's resources together as the table
// lists them.
std::vector<Resource> Resources() {
  std::string directory;
  AppendUint16(directory, std::size(kFntScales));
  std::vector<Resource> fonts;
  std::uint16_t ordinal = 1;
  for (const int scale : kFntScales) {
    FntResource font = MakeFntResource(scale);
    AppendUint16(directory, ordinal);
    directory += font.directory_entry;
    fonts.push_back({kFontType, static_cast<std::uint16_t>(kIntegerId | ordinal),
                     kMoveable | kShareable | kDiscardable, std::move(font.bytes)});
    ++ordinal;
  }
  std::vector<Resource> resources;
  resources.push_back({kFontDirectoryType, 0, kMoveable | kShareable | kPreload, directory});
  resources.insert(resources.end(), fonts.begin(), fonts.end());
  resources.push_back(
      {kVersionType, kIntegerId | 1, kMoveable | kShareable | kDiscardable, MakeVersionResource()});
  return resources;
}

}  // namespace

std::string WriteFonFont() {
  std::string file = DosStub();
  const std::size_t ne_offset = file.size();
  std::vector<Resource> resources = Resources();

  // The resource table: the alignment, then each type with its resources, then the names.
  std::vector<std::uint16_t> types;
  for (const Resource& resource : resources) {
    if (types.empty() || types.back() != resource.type) types.push_back(resource.type);
  }
  const std::size_t types_size = 2 + types.size() * 8 + resources.size() * 12 + 2;
  const std::string names = CountedString(kFontDirectoryName);
  resources.front().id = static_cast<std::uint16_t>(types_size);  // the font directory's name
  const std::size_t resource_table_size = types_size + names.size() + 1;

  std::string resident_names = CountedString(kModuleName);
  AppendUint16(resident_names, 0);  // the module name is entry 0
  AppendUint8(resident_names, 0);
  const std::string imported_names(1, '\0');
  const std::string entry_table(2, '\0');  // no entry points
  std::string nonresident_names = CountedString(ModuleDescription());
  AppendUint16(nonresident_names, 0);
  AppendUint8(nonresident_names, 0);

  const std::size_t resource_table = kNeHeaderSize;
  const std::size_t resident_table = resource_table + resource_table_size;
  const std::size_t imported_table = resident_table + resident_names.size();
  const std::size_t entries = imported_table + imported_names.size();
  const std::size_t nonresident_table = ne_offset + entries + entry_table.size();
  std::size_t next_resource = nonresident_table + nonresident_names.size();

  std::string header = "NE";
  AppendUint8(header, 5);  // the linker's version
  AppendUint8(header, 0);
  AppendUint16(header, entries);
  AppendUint16(header, entry_table.size());
  AppendUint32(header, 0);  // checksum, unused
  AppendUint16(header, kLibraryModule);
  AppendUint16(header, 0);  // automatic data segment: none
  AppendUint16(header, 0);  // heap
  AppendUint16(header, 0);  // stack
  AppendUint32(header, 0);  // entry point
  AppendUint32(header, 0);  // stack pointer
  AppendUint16(header, 0);  // segments
  AppendUint16(header, 0);  // modules referenced
  AppendUint16(header, nonresident_names.size());
  AppendUint16(header, resource_table);  // the segment table, empty
  AppendUint16(header, resource_table);
  AppendUint16(header, resident_table);
  AppendUint16(header, imported_table);  // the module references, empty
  AppendUint16(header, imported_table);
  AppendUint32(header, nonresident_table);
  AppendUint16(header, 0);  // moveable entry points
  AppendUint16(header, kAlignmentShift);
  AppendUint16(header, 0);  // resource segments, an OS/2 field
  AppendUint8(header, kTargetWindows);
  AppendUint8(header, 0);   // other flags
  AppendUint16(header, 0);  // return thunks
  AppendUint16(header, 0);  // segment reference thunks
  AppendUint16(header, 0);  // code swap area
  AppendUint16(header, kWindowsVersion);

  std::string table;
  AppendUint16(table, kAlignmentShift);
  std::string data;
  for (const std::uint16_t type : types) {
    std::size_t count = 0;
    for (const Resource& resource : resources) count += resource.type == type ? 1 : 0;
    AppendUint16(table, type);
    AppendUint16(table, count);
    AppendUint32(table, 0);  // reserved
    for (const Resource& resource : resources) {
      if (resource.type != type) continue;
      next_resource = (next_resource + kAlignment - 1) / kAlignment * kAlignment;
      const std::size_t units = (resource.data.size() + kAlignment - 1) / kAlignment;
      AppendUint16(table, next_resource >> kAlignmentShift);
      AppendUint16(table, units);
      AppendUint16(table, resource.flags);
      AppendUint16(table, resource.id);
      AppendUint32(table, 0);  // reserved
      next_resource += units << kAlignmentShift;
    }
  }
  AppendUint16(table, 0);  // the end of the types
  table += names;
  AppendUint8(table, 0);  // the end of the names

  file += header;
  file += table;
  file += resident_names;
  file += imported_names;
  file += entry_table;
  file += nonresident_names;
  for (const std::uint16_t type : types) {
    for (const Resource& resource : resources) {
      if (resource.type != type) continue;
      PadTo(file, kAlignment);
      file += resource.data;
    }
  }
  PadTo(file, kAlignment);
  return file;
}

}  // namespace narrowfont
