#include "Platform/Codecs/DpxHeader.h"

#include <cstring>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

constexpr uint32_t GENERIC_HEADER = 1664;
constexpr uint32_t FILM_HEADER = 256;
constexpr uint32_t TV_HEADER = 128;
constexpr uint32_t INDUSTRY_HEADER = FILM_HEADER + TV_HEADER;
// Where the generic header holds the image data offset, the file size, the three header sizes,
// the number of image elements and the first element's data offset (72 bytes per element).
constexpr size_t AT_IMAGE_OFFSET = 4;
constexpr size_t AT_FILE_SIZE = 16;
constexpr size_t AT_GENERIC_SIZE = 24;
constexpr size_t AT_INDUSTRY_SIZE = 28;
constexpr size_t AT_USER_SIZE = 32;
constexpr size_t AT_ELEMENTS = 770;
constexpr size_t AT_ELEMENT_OFFSET = 808;
constexpr size_t ELEMENT_SIZE = 72;
constexpr int MAX_ELEMENTS = 8;

uint32_t Get32(const uint8_t* d, size_t at, bool big) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(d[at + i]) << (big ? 24 - 8 * i : 8 * i);
  return v;
}

uint16_t Get16(const uint8_t* d, size_t at, bool big) {
  return big ? uint16_t(d[at] << 8 | d[at + 1]) : uint16_t(d[at] | d[at + 1] << 8);
}

void Set32(uint8_t* d, size_t at, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
}

}  // namespace

BlobPtr WithDpxIndustryHeader(const IBlob& dpx) {
  const size_t size = dpx.Size();
  if (size < GENERIC_HEADER || size > UINT32_MAX - INDUSTRY_HEADER) return nullptr;
  const bool big = std::memcmp(dpx.Data(), "SDPX", 4) == 0;
  if (!big && std::memcmp(dpx.Data(), "XPDS", 4) != 0) return nullptr;
  const uint8_t* in = dpx.Data();
  const uint16_t elements = Get16(in, AT_ELEMENTS, big);
  if (Get32(in, AT_IMAGE_OFFSET, big) != GENERIC_HEADER || Get32(in, AT_GENERIC_SIZE, big) != GENERIC_HEADER ||
      Get32(in, AT_INDUSTRY_SIZE, big) != 0 || Get32(in, AT_USER_SIZE, big) != 0 || elements > MAX_ELEMENTS) {
    return nullptr;
  }

  BlobPtr out = Blob::Create(size + INDUSTRY_HEADER);
  uint8_t* d = out->Data();
  std::memcpy(d, in, GENERIC_HEADER);
  // Text fields and reserved bytes are empty; numbers are all ones, the standard's "undefined".
  uint8_t* film = d + GENERIC_HEADER;
  uint8_t* tv = film + FILM_HEADER;
  std::memset(film, 0, INDUSTRY_HEADER);
  std::memset(film + 48, 0xFF, 20);  // frame position, sequence length, held count, frame rate, shutter angle
  std::memset(tv, 0xFF, 11);         // time code, user bits, interlace, field number, video signal
  std::memset(tv + 12, 0xFF, 40);    // sample rates, frame rate, time offset, gamma, levels, integration times
  std::memcpy(tv + TV_HEADER, in + GENERIC_HEADER, size - GENERIC_HEADER);

  Set32(d, AT_IMAGE_OFFSET, GENERIC_HEADER + INDUSTRY_HEADER, big);
  Set32(d, AT_FILE_SIZE, uint32_t(size + INDUSTRY_HEADER), big);
  Set32(d, AT_INDUSTRY_SIZE, INDUSTRY_HEADER, big);
  for (uint16_t i = 0; i < elements; ++i) {
    const size_t at = AT_ELEMENT_OFFSET + ELEMENT_SIZE * i;
    const uint32_t offset = Get32(d, at, big);
    if (offset >= GENERIC_HEADER && offset != UINT32_MAX) Set32(d, at, offset + INDUSTRY_HEADER, big);
  }
  return out;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
