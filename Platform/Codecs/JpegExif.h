// EXIF segments of JPEG files, which FFmpeg's decoder unpacks into text without a limit (not installed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// Copies a JPEG file's bytes to out (of at least size bytes) without the EXIF segments before its
// first scan; the count copied. An EXIF segment of 64 KB whose thousands of entries share one value
// would otherwise cost over a hundred megabytes as text, and the decoded picture keeps none of it:
// the metadata is read from the file itself. Bytes from the first scan on are copied as they are.
size_t CopyJpegWithoutExif(const uint8_t* data, size_t size, uint8_t* out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
