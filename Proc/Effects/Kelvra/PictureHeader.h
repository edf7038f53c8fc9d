// The picture size a file declares in its header, read before OpenCV decodes it: OpenCV allocates
// the whole picture first, so a damaged header of a few bytes can cost gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Zentor {
namespace Proc {
namespace OpenCV {

struct PictureHeader {
  uint64_t width = 0, height = 0;  // 0 where the header is not understood
  bool damaged = false;            // a part declares more bytes than the file has
  bool badChannels = false;        // a PAM declares a channel count no frame takes (1 to 4 do)
};

// Reads `n` bytes at `offset`; false where the file ends before.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t n)>;

// A reader of `length` bytes in memory.
ReadAt ReadFromBytes(const uint8_t* bytes, size_t length);

// The place of a JPEG's next marker from `at` on (0xFF followed by neither 0x00, 0xFF nor a restart
// marker, which lies within coded data), or `size` where there is none.
uint64_t NextJpegMarker(const ReadAt& read, uint64_t size, uint64_t at);

// The size a JPEG, PNG, BMP, PBM/PGM/PPM, PAM, PFM, TIFF, BigTIFF, JPEG 2000, Radiance HDR, Sun
// raster or extended WebP header declares, of a file of `size` bytes. Other formats give no size.
PictureHeader ReadPictureHeader(const ReadAt& read, uint64_t size);

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
