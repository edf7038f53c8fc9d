#include "Platform/Codecs/BmpRuns.h"

#include <cstdlib>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

constexpr uint32_t RLE8 = 1;
constexpr uint32_t RLE4 = 2;

}  // namespace

bool IsCutShortRunLengthBmp(const uint8_t* data, size_t size) {
  // File header, then an info header of at least 40 bytes: the core header has no compression.
  if (size < 34 || data[0] != 'B' || data[1] != 'M' || Le32(data + 14) < 40) return false;
  const uint32_t compression = Le32(data + 30);
  const uint32_t depth = Le16(data + 28);
  if (!(compression == RLE8 && depth == 8) && !(compression == RLE4 && depth == 4)) return false;
  const uint64_t width = uint64_t(std::llabs(int32_t(Le32(data + 18))));
  const uint64_t height = uint64_t(std::llabs(int32_t(Le32(data + 22))));

  // Lines ended so far and pixels of the current line.
  uint64_t lines = 0;
  uint64_t pixels = 0;
  size_t i = Le32(data + 10);
  while (i < size && size - i >= 2) {
    const uint8_t count = data[i];
    const uint8_t code = data[i + 1];
    i += 2;
    if (count > 0) {
      pixels += count;
    } else if (code == 0) {
      if (++lines >= height) return false;
      pixels = 0;
    } else if (code == 1) {
      return false;
    } else if (code == 2) {
      if (size - i < 2) return true;
      pixels += data[i];
      lines += data[i + 1];
      i += 2;
      if (lines >= height) return false;
    } else {
      // A literal run of `code` pixels, padded to an even byte count.
      const size_t bytes = compression == RLE8 ? code : (code + 1u) / 2;
      if (size - i < bytes) return true;
      i += bytes + (bytes & 1);
      pixels += code;
    }
  }
  // Without an end-of-picture code the last line must be complete.
  return !(lines + 1 >= height && pixels >= width);
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
