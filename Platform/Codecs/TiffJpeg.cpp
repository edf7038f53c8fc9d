/*
 * Reads a few tags from the first image directory of a TIFF's raw bytes to answer yes-or-no
 * questions, and divides premultiplied colours in a decoded frame by their alpha. Each Is…
 * function builds a FirstDirectory on the bytes. The constructor checks the byte order, the magic
 * 42 and the directory offset once. Find and Value then walk that directory's 12-byte entries,
 * which are bounded by the buffer size, and any failed check yields false.
 */
#include "Platform/Codecs/TiffJpeg.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

// Tag codes and field values as the TIFF standard numbers them.
constexpr uint32_t TAG_COMPRESSION = 259;
constexpr uint32_t TAG_TILE_WIDTH = 322;
constexpr uint32_t TAG_EXTRA_SAMPLES = 338;
constexpr uint32_t TAG_SAMPLE_FORMAT = 339;
constexpr uint32_t TAG_DNG_VERSION = 50706;
constexpr uint32_t TYPE_SHORT = 3;
constexpr uint32_t TYPE_LONG = 4;
constexpr uint32_t COMPRESSION_JPEG = 7;
constexpr uint32_t EXTRA_SAMPLE_ASSOCIATED_ALPHA = 1;
constexpr uint32_t SAMPLE_FORMAT_FLOAT = 3;

// The first directory of a TIFF file's bytes; finds nothing in other bytes.
class FirstDirectory {
 public:
  FirstDirectory(const uint8_t* data, size_t size) : data_(data), size_(size) {
    // directory_ stays 0, meaning no directory, unless the header is whole: II or MM, 42 at offset
    // 2, and an offset whose two-byte entry count lies inside the bytes.
    if (size < 8) return;
    little_ = data[0] == 'I' && data[1] == 'I';
    if (!little_ && !(data[0] == 'M' && data[1] == 'M')) return;
    if (Read(2, 2) != 42) return;
    const size_t directory = Read(4, 4);
    if (directory > size || size - directory < 2) return;
    directory_ = directory;
  }

  // The entry of the tag, 0 when it is not there.
  size_t Find(uint32_t tag) const {
    if (directory_ == 0) return 0;
    const size_t count = Read(directory_, 2);
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = directory_ + 2 + 12 * i;
      // Stops at the first entry that would run past the end of the bytes, so a count larger than
      // the file holds reads nothing more.
      if (size_ - entry < 12) return 0;
      if (Read(entry, 2) == tag) return entry;
    }
    return 0;
  }

  // The first value of a SHORT or LONG tag; false when the tag is not there or of another type.
  bool Value(uint32_t tag, uint32_t& value) const {
    const size_t entry = Find(tag);
    if (entry == 0) return false;
    const uint32_t type = Read(entry + 2, 2);
    if (type != TYPE_SHORT && type != TYPE_LONG) return false;
    const int bytes = type == TYPE_SHORT ? 2 : 4;
    // Values that do not fit in the entry are where it points (one per sample for SampleFormat).
    size_t at = entry + 8;
    // Example: SampleFormat as SHORT with 3 samples needs 6 bytes, more than the field's 4, so the
    // first value is read at the offset stored there. With 1 sample the value sits in the field
    // itself, in its first bytes in either byte order.
    if (uint64_t(Read(entry + 4, 4)) * bytes > 4) {
      at = Read(entry + 8, 4);
      if (at > size_ || size_ - at < size_t(bytes)) return false;
    }
    value = Read(at, bytes);
    return true;
  }

 private:
  uint32_t Read(size_t at, int bytes) const {
    uint32_t number = 0;
    for (int i = 0; i < bytes; ++i) {
      // Byte i weighs 256 to the power i. Little-endian takes it from at + i and big-endian from
      // the other end, so big-endian bytes 00 2A read as 42.
      const uint32_t byte = data_[at + size_t(little_ ? i : bytes - 1 - i)];
      number |= byte << (8 * i);
    }
    return number;
  }

  const uint8_t* data_;
  size_t size_;
  bool little_ = false;
  size_t directory_ = 0;
};

}  // namespace

bool IsJpegCompressedTiff(const uint8_t* data, size_t size) {
  uint32_t compression = 0;
  return FirstDirectory(data, size).Value(TAG_COMPRESSION, compression) && compression == COMPRESSION_JPEG;
}

bool IsTiledTiff(const uint8_t* data, size_t size) {
  const FirstDirectory directory(data, size);
  // A DNG's first directory may declare tiles, yet it answers false here.
  return directory.Find(TAG_TILE_WIDTH) != 0 && directory.Find(TAG_DNG_VERSION) == 0;
}

bool IsFloatTiff(const uint8_t* data, size_t size) {
  uint32_t format = 0;
  return FirstDirectory(data, size).Value(TAG_SAMPLE_FORMAT, format) && format == SAMPLE_FORMAT_FLOAT;
}

bool IsAssociatedAlphaTiff(const uint8_t* data, size_t size) {
  uint32_t extra = 0;
  return FirstDirectory(data, size).Value(TAG_EXTRA_SAMPLES, extra) && extra == EXTRA_SAMPLE_ASSOCIATED_ALPHA;
}

void UnpremultiplyAlpha(IDataVideo& frame) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(frame.GetPixelFormat());
  // Only one packed plane of four components with an 8-bit alpha every fourth byte is changed; any
  // other format returns untouched.
  if (!d || d->nb_components != 4 || !(d->flags & AV_PIX_FMT_FLAG_ALPHA) || (d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
      d->comp[3].depth != 8 || d->comp[3].step != 4) {
    return;
  }
  const int alpha = d->comp[3].offset;
  Picture& picture = frame.GetPicture();
  for (uint32_t y = 0; y < frame.GetHeight(); ++y) {
    uint8_t* p = picture.data[0] + ptrdiff_t(y) * picture.linesize[0];
    for (uint32_t x = 0; x < frame.GetWidth(); ++x, p += 4) {
      const unsigned a = p[alpha];
      // Alpha 0 would divide by zero and 255 leaves colours as they are, so both are skipped.
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 4; ++c) {
        // Rounds to nearest and clamps. Colour 100 at alpha 128 gives (25500 + 64) / 128 = 199,
        // and colour 200 at alpha 100 would give 510, which is held to 255.
        if (c != alpha) p[c] = uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
      }
    }
  }
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
