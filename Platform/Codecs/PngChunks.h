// PNG chunks that FFmpeg's decoder inflates without a limit (not installed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// Copies a PNG file's bytes to out (of at least size bytes) without its text chunks (tEXt, zTXt, iTXt)
// and its colour profile (iCCP); the count copied. A small file could otherwise hold gigabytes of
// compressed text for the decoder to inflate, and the decoded picture keeps neither: the metadata is
// read from the file itself. Bytes that are not a well-formed chunk are copied as they are.
size_t CopyPngWithoutMetadata(const uint8_t* data, size_t size, uint8_t* out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
