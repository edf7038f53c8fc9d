// X10 bitmaps: XBM files whose bits are 16-bit words ("short") with the leftmost pixel in the
// lowest bit. FFmpeg's decoder reads each word's hexadecimal digits as two bytes, high byte first,
// so every two groups of eight pixels come out exchanged (not installed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zentor {
namespace Proc {
namespace FF {

// For an X10 bitmap, its picture as an X11 bitmap of bytes in out; false for other bytes, which stay
// for the decoder to judge.
bool X10ToX11Xbm(const uint8_t* data, size_t size, std::string& out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
