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
  bytes.resize((bytes.size() + kAlignment - 1) / kAlignment * kAlignment, '\0');
  // Where the Windows header starts.
  PutLittleEndian(bytes, kNewHeaderPointer, bytes.size(), 4);
  return bytes;
}

struct Resource {
  std::uint16_t type;
  std::uint16_t id;       // an integer id (kIntegerId set), unless the resource has a name
  std::string_view name;  // empty for an integer id
  std::uint16_t flags;
  std::string data;
};

// Windows' own font files describe themselves so ("FONTRES aspect, horizontal and vertical
// resolution : name"), and the font installer shows what follows the colon.
std::string ModuleDescription() {
  std::string sizes;
  for (const int scale : kFntScales) {
    if (!sizes.empty()) sizes += ",";
    sizes += std::to_string(FntPointSize(scale));
  }
  return "FONTRES 100," + std::to_string(kFntResolution) + "," + std::to_string(kFntResolution) +
         " : " + std::string(kFontFamily) + " " + sizes;
}

// The font directory, the fonts and the version, each type's resources one after the other as
// the resource table lists them.
std::vector<Resource> Resources() {
  std::string directory;
  AppendUint16(directory, std::size(kFntScales));
  std::vector<Resource> resources;
  resources.push_back(
      {kFontDirectoryType, 0, kFontDirectoryName, kMoveable | kShareable | kPreload, ""});
  std::uint16_t ordinal = 1;
  for (const int scale : kFntScales) {
    FntResource font = MakeFntResource(scale);
    AppendUint16(directory, ordinal);
    directory += font.directory_entry;
    resources.push_back({kFontType, static_cast<std::uint16_t>(kIntegerId | ordinal), "",
                         kMoveable | kShareable | kDiscardable, std::move(font.bytes)});
    ++ordinal;
  }
  resources.front().data = directory;
  resources.push_back({kVersionType, kIntegerId | 1, "", kMoveable | kShareable | kDiscardable,
                       MakeVersionResource()});
  return resources;
}

std::size_t Aligned(std::size_t offset) {
  return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

// The resource table for resources whose data follow one another, aligned, from `data_offset`
// in the file: the alignment, each type with its resources, then the resources' names.
std::string ResourceTable(const std::vector<Resource>& resources, std::size_t data_offset) {
  std::size_t types = 0;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    types += i == 0 || resources[i].type != resources[i - 1].type ? 1 : 0;
  }
  std::string names;
  std::size_t names_offset = 2 + types * 8 + resources.size() * 12 + 2;
  std::string table;
  AppendUint16(table, kAlignmentShift);
  for (std::size_t first = 0; first < resources.size();) {
    std::size_t end = first;
    while (end < resources.size() && resources[end].type == resources[first].type) ++end;
    AppendUint16(table, resources[first].type);
    AppendUint16(table, end - first);
    AppendUint32(table, 0);  // reserved
    for (std::size_t i = first; i < end; ++i) {
      const Resource& resource = resources[i];
      data_offset = Aligned(data_offset);
      const std::size_t units = Aligned(resource.data.size()) >> kAlignmentShift;
      AppendUint16(table, data_offset >> kAlignmentShift);
      AppendUint16(table, units);
      AppendUint16(table, resource.flags);
      if (resource.name.empty()) {
        AppendUint16(table, resource.id);
      } else {
        AppendUint16(table, names_offset + names.size());
        names += CountedString(resource.name);
      }
      AppendUint32(table, 0);  // reserved
      data_offset += units << kAlignmentShift;
    }
    first = end;
  }
  AppendUint16(table, 0);  // the end of the types
  table += names;
  AppendUint8(table, 0);  // the end of the names
  return table;
}

// Where the NE header's tables lie, from the header on, and the non-resident names, which the
// format places from the start of the file.
struct TableOffsets {
  std::size_t resources = 0;
  std::size_t resident_names = 0;
  std::size_t imported_names = 0;
  std::size_t entries = 0;
  std::size_t entries_size = 0;
  std::size_t nonresident_names = 0;  // in the file
  std::size_t nonresident_names_size = 0;
};

std::string NeHeader(const TableOffsets& at) {
  std::string header = "NE";
  AppendUint8(header, 5);  // the linker's version
  AppendUint8(header, 0);
  AppendUint16(header, at.entries);
  AppendUint16(header, at.entries_size);
  AppendUint32(header, 0);  // checksum, unused
  AppendUint16(header, kLibraryModule);
  AppendUint16(header, 0);  // automatic data segment: none
  AppendUint16(header, 0);  // heap
  AppendUint16(header, 0);  // stack
  AppendUint32(header, 0);  // entry point
  AppendUint32(header, 0);  // stack pointer
  AppendUint16(header, 0);  // segments
  AppendUint16(header, 0);  // modules referenced
  AppendUint16(header, at.nonresident_names_size);
  AppendUint16(header, at.resources);  // the segment table, empty
  AppendUint16(header, at.resources);
  AppendUint16(header, at.resident_names);
  AppendUint16(header, at.imported_names);  // the module references, empty
  AppendUint16(header, at.imported_names);
  AppendUint32(header, at.nonresident_names);
  AppendUint16(header, 0);  // moveable entry points
  AppendUint16(header, kAlignmentShift);
  AppendUint16(header, 0);  // resource segments, an OS/2 field
  AppendUint8(header, kTargetWindows);
  AppendUint8(header, 0);   // other flags
  AppendUint16(header, 0);  // return thunks
  AppendUint16(header, 0);  // segment reference thunks
  AppendUint16(header, 0);  // code swap area
  AppendUint16(header, kWindowsVersion);
  return header;
}

}  // namespace

std::string WriteFonFont() {
  std::string file = DosStub();
  const std::size_t ne_offset = file.size();
  const std::vector<Resource> resources = Resources();

  std::string resident_names = CountedString(kModuleName);
  AppendUint16(resident_names, 0);  // the module name is entry 0
  AppendUint8(resident_names, 0);
  const std::string imported_names(1, '\0');
  const std::string entry_table(2, '\0');  // no entry points
  std::string nonresident_names = CountedString(ModuleDescription());
  AppendUint16(nonresident_names, 0);
  AppendUint8(nonresident_names, 0);

  // The table's size does not depend on where the data go.
  const std::size_t table_size = ResourceTable(resources, 0).size();
  TableOffsets at;
  at.resources = kNeHeaderSize;
  at.resident_names = at.resources + table_size;
  at.imported_names = at.resident_names + resident_names.size();
  at.entries = at.imported_names + imported_names.size();
  at.entries_size = entry_table.size();
  at.nonresident_names = ne_offset + at.entries + entry_table.size();
  at.nonresident_names_size = nonresident_names.size();

  file += NeHeader(at);
  file += ResourceTable(resources, at.nonresident_names + nonresident_names.size());
  file += resident_names;
  file += imported_names;
  file += entry_table;
  file += nonresident_names;
  for (const Resource& resource : resources) {
    file.resize(Aligned(file.size()), '\0');
    file += resource.data;
  }
  file.resize(Aligned(file.size()), '\0');
  return file;
}

}  // namespace narrowfont
