/*
 * Copies a PNG file but drops its text and iCCP chunks. It walks the chunks after the signature
 * and copies every other chunk, CRC included, unchanged. The output is never longer than the
 * input.
 */
#include "Platform/Codecs/PngChunks.h"

#include <cstring>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const char* const LEFT_OUT[] = {"tEXt", "zTXt", "iTXt", "iCCP"};

bool IsLeftOut(const uint8_t* type) {
  for (const char* name : LEFT_OUT) {
    if (std::memcmp(type, name, 4) == 0) return true;
  }
  return false;
}

}  // namespace

size_t CopyPngWithoutMetadata(const uint8_t* data, size_t size, uint8_t* out) {
  size_t at = 0;
  size_t written = 0;
  if (size >= sizeof SIGNATURE && std::memcmp(data, SIGNATURE, sizeof SIGNATURE) == 0) {
    std::memcpy(out, data, sizeof SIGNATURE);
    at = written = sizeof SIGNATURE;
    // Length, type, data, CRC.
    while (size - at >= 12) {
      const size_t length = (size_t(data[at]) << 24) | (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8) |
                            size_t(data[at + 3]);
      // The 12 bytes are the length, type and CRC fields. A length that runs past the end stops
      // the walk, and the remaining bytes are copied raw.
      if (length > size - at - 12) break;
      const size_t chunk = length + 12;
      // Types are compared as four exact bytes, so a type that differs only in letter case is
      // kept.
      if (!IsLeftOut(data + at + 4)) {
        std::memcpy(out + written, data + at, chunk);
        written += chunk;
      }
      at += chunk;
    }
  }
  std::memcpy(out + written, data + at, size - at);
  return written + size - at;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
