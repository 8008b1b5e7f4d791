// Writes what the page's type tester must show for the texts it is checked with: DIR/cases.json
// (each case's name, text, pitch, colours, replaced count and size), DIR/NAME.attributes (the
// expected picture drawn from the font table, one colour attribute a pixel, row by row) and
// DIR/NAME.png (that picture as --render writes it with square pixels).
#include <cstdio>
#include <fstream>
#include <string>

#include "hosts/picture/ega_png.h"
#include "platform/utf8.h"
#include "support/font_sample_cases.h"

namespace {

// The text as a JSON string: every character outside printable ASCII as a \u escape.
std::string JsonString(const std::u32string& text) {
  std::string json = "\"";
  char escape[16];
  for (const char32_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      json.push_back(static_cast<char>(c));
    } else if (c < 0x10000) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      json += escape;
    } else {
      const unsigned v = static_cast<unsigned>(c) - 0x10000;
      std::snprintf(escape, sizeof escape, "\\u%04X\\u%04X", 0xD800 + (v >> 10),
                    0xDC00 + (v & 0x3FF));
      json += escape;
    }
  }
  return json + "\"";
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  using namespace narrowfont;
  const std::string directory = argv[1];
  std::string json = "[\n";
  for (const testing::SampleCase& sample : testing::SampleCases()) {
    const testing::ExpectedSample expected = testing::DrawExpectedSample(sample);
    const std::string stem = directory + "/" + sample.name;
    if (!Write(stem + ".attributes", expected.pixels) ||
        !Write(stem + ".png", EncodeEgaPng(expected.pixels.data(), expected.width, expected.height,
                                           PixelShape::kSquare))) {
      std::fprintf(stderr, "%s: not written\n", stem.c_str());
      return 1;
    }
    if (json.size() > 2) json += ",\n";
    json += "{\"name\": \"" + sample.name + "\", \"text\": " + JsonString(DecodeUtf8(sample.text)) +
            ", \"pitch\": " + std::to_string(sample.style.pitch) +
            ", \"ink\": " + std::to_string(sample.style.ink) +
            ", \"paper\": " + std::to_string(sample.style.paper) +
            ", \"replaced\": " + std::to_string(sample.replaced) +
            ", \"width\": " + std::to_string(expected.width) +
            ", \"height\": " + std::to_string(expected.height) + "}";
  }
  json += "\n]\n";
  std::ofstream(directory + "/cases.json") << json;
  return 0;
}
