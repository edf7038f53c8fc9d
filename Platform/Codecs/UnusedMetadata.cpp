/*
 * Strips chosen chunks from PNG bytes and EXIF segments from JPEG bytes by walking each file's
 * length-prefixed parts with one shared copier. CopyParts copies the signature, then asks a
 * per-format callback for each next part's size and whether to drop it. Everything after the last
 * recognised part is copied unchanged, and since written never passes at, out never needs more
 * than size bytes.
 */
#include "Platform/Codecs/UnusedMetadata.h"

#include <cstring>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const char* const PNG_LEFT_OUT[] = {"tEXt", "zTXt", "iTXt", "iCCP"};

constexpr uint8_t JPEG_APP1 = 0xE1;
constexpr uint8_t JPEG_SOS = 0xDA;

struct Part {
  size_t size = 0;  // 0 ends the parts
  bool leftOut = false;
};

// Copies the signature of `signature` bytes, then part by part as `next` finds them, then the rest.
template <class Next>
size_t CopyParts(const uint8_t* data, size_t size, uint8_t* out, size_t signature, Next next) {
  std::memcpy(out, data, signature);
  size_t at = signature;
  size_t written = signature;
  // The callback reads at by reference, so each call sees the offset just past the previous part.
  for (Part part = next(at); part.size > 0; part = next(at)) {
    if (!part.leftOut) {
      std::memcpy(out + written, data + at, part.size);
      written += part.size;
    }
    at += part.size;
  }
  // Bytes no part covered, such as those after a malformed length, go out as they came in.
  std::memcpy(out + written, data + at, size - at);
  return written + size - at;
}

bool IsPngLeftOut(const uint8_t* type) {
  for (const char* name : PNG_LEFT_OUT) {
    if (std::memcmp(type, name, 4) == 0) return true;
  }
  return false;
}

// Up to the first scan every segment has a length, which counts itself but not its marker.
bool HasJpegLength(uint8_t marker) {
  // Fill 0xFF, start of scan, start and end of image and the restart markers D0 to D7 carry no
  // length, and markers below C0 are not treated as segments either.
  return marker >= 0xC0 && marker != 0xFF && marker != JPEG_SOS && marker != 0xD8 && marker != 0xD9 &&
         (marker < 0xD0 || marker > 0xD7);
}

}  // namespace

size_t CopyPngWithoutMetadata(const uint8_t* data, size_t size, uint8_t* out) {
  const bool png = size >= sizeof PNG_SIGNATURE && std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
  // Length, type, data, CRC.
  return CopyParts(data, size, out, png ? sizeof PNG_SIGNATURE : 0, [&](size_t at) {
    // A chunk is at least 12 bytes; checking that first keeps size - at - 12 below from wrapping.
    if (!png || size - at < 12) return Part();
    const size_t length = (size_t(data[at]) << 24) | (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8) |
                          size_t(data[at + 3]);
    if (length > size - at - 12) return Part();
    // Example: an IEND chunk of length 0 is a 12-byte part.
    return Part{length + 12, IsPngLeftOut(data + at + 4)};
  });
}

size_t CopyJpegWithoutExif(const uint8_t* data, size_t size, uint8_t* out) {
  const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  return CopyParts(data, size, out, jpeg ? 2 : 0, [&](size_t at) {
    // A byte that is not a marker with a length, including the start of scan, ends the walk, and
    // the scan and all after it are copied unchanged.
    if (!jpeg || size - at < 4 || data[at] != 0xFF || !HasJpegLength(data[at + 1])) return Part();
    const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
    if (length < 2 || length > size - at - 2) return Part();
    // The seven bytes are the two of the length plus the five of Exif and its zero, so the compare
    // stays inside the segment.
    const bool exif = data[at + 1] == JPEG_APP1 && length >= 7 && std::memcmp(data + at + 4, "Exif\0", 5) == 0;
    return Part{length + 2, exif};
  });
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
