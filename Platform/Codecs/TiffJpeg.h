// TIFF pictures that FFmpeg's decoder gives back black or scrambled without an error: strips of
// JPEG data (not installed) and tiles (read only in DNG files).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// True for the bytes of a TIFF whose first directory declares JPEG compression (code 7).
bool IsJpegCompressedTiff(const uint8_t* data, size_t size);

// True for the bytes of a TIFF, not a DNG, whose first directory is laid out in tiles.
bool IsTiledTiff(const uint8_t* data, size_t size);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
