// RGB and grey pictures of more than 8 bits a sample. swscale reduces them to 8 bits through its
// YUV stage, which leaves colours up to two levels off; they are rounded here instead.
#pragma once

#include "Proc/Interfaces/IDataVideo.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace Zentor {
namespace Proc {
namespace FF {

// True for an RGB or grey format, with or without alpha, of 9 to 16 integer bits a sample.
bool IsDeepRgbOrGrey(AVPixelFormat format);

// Writes the picture into an 8-bit RGB24, BGRA or GRAY8 frame of its size, each sample rounded to the
// nearest level; grey is spread over red, green and blue, and alpha is opaque where there is none.
void ReduceDeepSamples(AVPixelFormat format, const uint8_t* const data[], const int lines[], IDataVideo& out);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
