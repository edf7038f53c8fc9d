#include "Platform/Codecs/TiffJpeg.h"

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

constexpr uint32_t TAG_COMPRESSION = 259;
constexpr uint32_t TYPE_SHORT = 3;
constexpr uint32_t TYPE_LONG = 4;
constexpr uint32_t COMPRESSION_JPEG = 7;

}  // namespace

bool IsJpegCompressedTiff(const uint8_t* data, size_t size) {
  if (size < 8) return false;
  const bool little = data[0] == 'I' && data[1] == 'I';
  if (!little && !(data[0] == 'M' && data[1] == 'M')) return false;
  const auto read = [data, little](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint32_t byte = data[at + size_t(little ? i : bytes - 1 - i)];
      value |= byte << (8 * i);
    }
    return value;
  };
  if (read(2, 2) != 42) return false;
  const size_t directory = read(4, 4);
  if (directory > size || size - directory < 2) return false;
  const size_t count = read(directory, 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    if (size - entry < 12) return false;
    if (read(entry, 2) != TAG_COMPRESSION) continue;
    const uint32_t type = read(entry + 2, 2);
    if (type == TYPE_SHORT) return read(entry + 8, 2) == COMPRESSION_JPEG;
    if (type == TYPE_LONG) return read(entry + 8, 4) == COMPRESSION_JPEG;
    return false;
  }
  return false;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
