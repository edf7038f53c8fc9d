/*
 * Turns RGB and grey pictures of 9 to 16 bits a sample into 8-bit frames, rounding each sample
 * itself. IsDeepRgbOrGrey accepts only formats whose every sample sits alone in an aligned 16-bit
 * word. ReduceDeepSamples reads each sample as two bytes in the format's byte order, so it depends
 * on that test having passed.
 */
#include "Platform/Codecs/DeepSamples.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace Zentor {
namespace Proc {
namespace FF {

bool IsDeepRgbOrGrey(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  // Palette, float, bit-packed, hardware and Bayer formats have no plain integer sample to scale.
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BITSTREAM |
                         AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER))) {
    return false;
  }
  const bool rgb = (d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
  // Grey means: no RGB flag, one or two components (grey, or grey and alpha), and no chroma
  // subsampling.
  const bool grey = !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components <= 2 && d->log2_chroma_w == 0 &&
                    d->log2_chroma_h == 0;
  if (!rgb && !grey) return false;
  // Each sample in a 16-bit word of its own.
  for (int c = 0; c < d->nb_components; ++c) {
    const AVComponentDescriptor& comp = d->comp[c];
    // Depth must be 9 to 16 with every bit inside the word, and step and offset must be even, so
    // each sample starts on a word boundary.
    if (comp.depth <= 8 || comp.shift + comp.depth > 16 || comp.step % 2 != 0 || comp.offset % 2 != 0) return false;
  }
  return true;
}

void ReduceDeepSamples(AVPixelFormat format, const uint8_t* const data[], const int lines[], IDataVideo& out) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const AVPixFmtDescriptor* o = av_pix_fmt_desc_get(out.GetPixelFormat());
  const int width = static_cast<int>(out.GetWidth());
  const bool grey = !(d->flags & AV_PIX_FMT_FLAG_RGB);
  const int colours = grey ? 1 : 3;
  const bool alpha = (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  // Source component of each output component (red, green, blue, alpha): -1 for none.
  const int from[4] = {0, grey ? 0 : 1, grey ? 0 : 2, alpha ? colours : -1};
  const bool big = (d->flags & AV_PIX_FMT_FLAG_BE) != 0;
  Picture& picture = out.GetPicture();
  for (int y = 0; y < static_cast<int>(out.GetHeight()); ++y) {
    for (int c = 0; c < o->nb_components; ++c) {
      // A GRAY8 output has a single component, which takes source component 0.
      const int source = o->nb_components == 1 ? 0 : from[c];
      // Output components are placed by their descriptor's offset and step in plane 0, so one loop
      // fills RGB24, BGRA and GRAY8.
      uint8_t* row = picture.data[0] + ptrdiff_t(y) * picture.linesize[0] + o->comp[c].offset;
      const int step = o->comp[c].step;
      if (source < 0) {
        for (int x = 0; x < width; ++x) row[x * step] = 255;
        continue;
      }
      const AVComponentDescriptor& comp = d->comp[source];
      // Indexing data by comp.plane serves packed and planar sources alike.
      const uint8_t* in = data[comp.plane] + ptrdiff_t(y) * lines[comp.plane] + comp.offset;
      const uint32_t most = (1u << comp.depth) - 1;
      for (int x = 0; x < width; ++x, in += comp.step) {
        const uint32_t word = big ? uint32_t(in[0]) << 8 | in[1] : uint32_t(in[1]) << 8 | in[0];
        // This rounds value * 255 / most to the nearest level. For 10 bits most is 1023: 512 gives
        // (130560 + 511) / 1023 = 128, and 1023 gives 255.
        row[x * step] = uint8_t((((word >> comp.shift) & most) * 255u + most / 2) / most);
      }
    }
  }
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
