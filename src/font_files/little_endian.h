#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace narrowfont {

// The PC's formats store their integers least significant byte first. A value that does not fit
// its field is refused: truncated, it would point a reader at the wrong bytes.
inline void AppendLittleEndian(std::string& bytes, std::uint64_t value, int size) {
  if (size < 8 && value >> (8 * size) != 0) {
    throw std::out_of_range(std::to_string(value) + " does not fit " + std::to_string(size) +
                            " bytes");
  }
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

inline void AppendUint8(std::string& bytes, std::uint64_t value) {
  AppendLittleEndian(bytes, value, 1);
}
inline void AppendUint16(std::string& bytes, std::uint64_t value) {
  AppendLittleEndian(bytes, value, 2);
}
inline void AppendUint32(std::string& bytes, std::uint64_t value) {
  AppendLittleEndian(bytes, value, 4);
}

// Writes over the bytes at `offset`, for a field whose value is known only later.
inline void PutLittleEndian(std::string& bytes, std::size_t offset, std::uint64_t value, int size) {
  std::string field;
  AppendLittleEndian(field, value, size);
  bytes.replace(offset, field.size(), field);
}

}  // namespace narrowfont
