// CMYK JPEGs whose inks are stored as they are, without Adobe's marker: FFmpeg's decoder reads every
// CMYK JPEG as Adobe's inverted inks and gives such a picture back nearly black (not installed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zentor {
namespace Proc {
namespace FF {

// True for a JPEG of four components without an Adobe segment before its first scan.
bool IsPlainInkCmykJpeg(const uint8_t* data, size_t size);

// The JPEG with every sample v turned into 256 - v (255 for 0): the sign of every coefficient is
// turned where it is coded, so the codes and the rest of the file stay. False, with out unspecified,
// for codings other than sequential Huffman and for damaged data.
bool InvertJpegSamples(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
