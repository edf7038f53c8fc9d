/*
 * Copies a JPEG file but drops the APP1 segments that hold EXIF. It walks the marker segments from
 * SOI up to the first scan and copies everything after that unchanged. Segments are only copied or
 * skipped, so the output is never longer than the input.
 */
#include "Platform/Codecs/JpegExif.h"

#include <cstring>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

constexpr uint8_t MARKER_APP1 = 0xE1;
constexpr uint8_t MARKER_SOS = 0xDA;

bool IsExif(const uint8_t* segment, size_t length) {
  return length >= 9 && std::memcmp(segment + 4, "Exif\0", 5) == 0;
}

}  // namespace

size_t CopyJpegWithoutExif(const uint8_t* data, size_t size, uint8_t* out) {
  size_t at = 0;
  size_t written = 0;
  // Without SOI nothing is parsed, and the whole input is copied as it is.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    std::memcpy(out, data, 2);
    at = written = 2;
    // Marker, then a length that counts itself: up to the first scan every segment has one.
    while (size - at >= 4 && data[at] == 0xFF && data[at + 1] >= 0xC0 && data[at + 1] != 0xFF &&
           data[at + 1] != MARKER_SOS && data[at + 1] != 0xD8 && data[at + 1] != 0xD9 &&
           (data[at + 1] < 0xD0 || data[at + 1] > 0xD7)) {
      const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
      // A length shorter than its own two bytes, or one that runs past the end, stops the walk.
      // The rest, this segment included, is then copied raw.
      if (length < 2 || length > size - at - 2) break;
      const size_t segment = length + 2;
      // Only an APP1 whose data starts with "Exif" and a zero byte is dropped; other APP1 segments
      // are kept.
      if (data[at + 1] != MARKER_APP1 || !IsExif(data + at, segment)) {
        std::memcpy(out + written, data + at, segment);
        written += segment;
      }
      at += segment;
    }
  }
  std::memcpy(out + written, data + at, size - at);
  return written + size - at;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
