// Run-length BMP pictures, whose data FFmpeg's decoder takes as whole even when it ends early
// (not installed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// True for the bytes of a run-length BMP (8 or 4 bits) whose runs end before the picture does:
// neither an end-of-picture code nor the end of its last line comes before the data ends.
bool IsCutShortRunLengthBmp(const uint8_t* data, size_t size);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
