// TIFF pictures whose strips hold JPEG data, which FFmpeg's decoder gives back black or in wrong
// colours without an error (not installed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// True for the bytes of a TIFF whose first directory declares JPEG compression (code 7).
bool IsJpegCompressedTiff(const uint8_t* data, size_t size);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
