// TIFF pictures that FFmpeg's decoder gets wrong without an error: strips of JPEG data (not
// installed), tiles (read only in DNG files) and half floats come back black or scrambled, and
// colours stored multiplied by their alpha stay so.
#pragma once

#include "Proc/Interfaces/IDataVideo.h"

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// True for the bytes of a TIFF whose first directory declares JPEG compression (code 7).
bool IsJpegCompressedTiff(const uint8_t* data, size_t size);

// True for the bytes of a TIFF, not a DNG, whose first directory is laid out in tiles.
bool IsTiledTiff(const uint8_t* data, size_t size);

// True for the bytes of a TIFF whose first directory declares floating-point samples; the decoder
// takes those of 16 bits for integers.
bool IsFloatTiff(const uint8_t* data, size_t size);

// True for the bytes of a TIFF whose first directory's first extra sample is associated alpha.
bool IsAssociatedAlphaTiff(const uint8_t* data, size_t size);

// Divides the colours of an 8-bit packed frame with alpha by their alpha; other frames stay.
void UnpremultiplyAlpha(IDataVideo& frame);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
