// Metadata that FFmpeg's decoders unpack without a limit and the decoded picture never uses: the
// program reads the metadata from the file itself (not installed).
// Each function copies a file's bytes to out (of at least size bytes) without those parts and returns
// the count copied; bytes it does not recognise are copied as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// Without the text chunks (tEXt, zTXt, iTXt) and the colour profile (iCCP): a file of a few hundred
// kilobytes could hold gigabytes of compressed text.
size_t CopyPngWithoutMetadata(const uint8_t* data, size_t size, uint8_t* out);

// Without the EXIF segments before the first scan: a 64 KB segment whose thousands of entries share
// one long value costs over a hundred megabytes as text.
size_t CopyJpegWithoutExif(const uint8_t* data, size_t size, uint8_t* out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
