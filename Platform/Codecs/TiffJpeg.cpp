#include "Platform/Codecs/TiffJpeg.h"

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

constexpr uint32_t TAG_COMPRESSION = 259;
constexpr uint32_t TAG_TILE_WIDTH = 322;
constexpr uint32_t TAG_DNG_VERSION = 50706;
constexpr uint32_t TYPE_SHORT = 3;
constexpr uint32_t TYPE_LONG = 4;
constexpr uint32_t COMPRESSION_JPEG = 7;

// The first directory of a TIFF file's bytes; finds nothing in other bytes.
class FirstDirectory {
 public:
  FirstDirectory(const uint8_t* data, size_t size) : data_(data), size_(size) {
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
    value = Read(entry + 8, type == TYPE_SHORT ? 2 : 4);
    return true;
  }

 private:
  uint32_t Read(size_t at, int bytes) const {
    uint32_t number = 0;
    for (int i = 0; i < bytes; ++i) {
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
  return directory.Find(TAG_TILE_WIDTH) != 0 && directory.Find(TAG_DNG_VERSION) == 0;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
