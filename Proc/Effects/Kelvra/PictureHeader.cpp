#include "Proc/Effects/Kelvra/PictureHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace Zentor {
namespace Proc {
namespace OpenCV {

namespace {

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }

bool IsSpace(int c) { return c >= 0 && std::isspace(c); }

// The bytes of a file from `at` on, one at a time through a block; -1 at the end.
class Bytes {
 public:
  Bytes(const ReadAt& read, uint64_t size, uint64_t at) : read_(read), size_(size), at_(at), start_(at) {}

  int Next() {
    if (at_ >= size_) return -1;
    if (at_ >= start_ + filled_) {
      start_ = at_;
      filled_ = static_cast<size_t>(std::min<uint64_t>(sizeof block_, size_ - at_));
      if (!read_(start_, block_, filled_)) {
        size_ = at_;
        return -1;
      }
    }
    return block_[at_++ - start_];
  }

 private:
  const ReadAt& read_;
  uint64_t size_, at_, start_;
  size_t filled_ = 0;
  uint8_t block_[4096];
};

// The decimal number at text[i] after white space and a plus sign, as scanf and atoi read it; 0 for
// a negative number or none. Saturates far above any size a picture may have.
uint64_t Decimal(const std::string& text, size_t& i) {
  while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  uint64_t number = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    number = std::min<uint64_t>(number * 10 + uint64_t(text[i] - '0'), uint64_t(1) << 40);
  }
  return number;
}

// PNG: the size from IHDR; every chunk up to IEND must fit in the file (libpng allocates an
// ancillary chunk's declared length before it finds the file too short).
PictureHeader Png(const ReadAt& read, uint64_t size) {
  PictureHeader header;
  uint8_t ihdr[16];
  if (!read(8, ihdr, sizeof ihdr) || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return header;
  header.width = Big32(ihdr + 8);
  header.height = Big32(ihdr + 12);
  for (uint64_t at = 8; at < size;) {
    uint8_t chunk[8];
    if (!read(at, chunk, sizeof chunk)) break;
    const uint64_t next = at + 12 + Big32(chunk);
    if (next > size) {
      header.damaged = true;
      break;
    }
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
    at = next;
  }
  return header;
}

// JPEG: the size from the first start-of-frame segment, found by the segments' lengths. Like
// libjpeg, bytes where a marker should be are skipped up to the next marker, and a length below 2
// skips nothing.
PictureHeader Jpeg(const ReadAt& read, uint64_t size) {
  PictureHeader header;
  auto nextMarker = [&](uint64_t at) { return NextJpegMarker(read, size, at); };
  for (uint64_t at = nextMarker(2); at < size;) {
    uint8_t segment[9];
    if (!read(at, segment, 2)) break;
    const uint8_t m = segment[1];
    if (m == 0xD9 || m == 0xDA) break;  // the end, or coded data before any frame
    if (m == 0x01) {  // no length
      at = nextMarker(at + 2);
      continue;
    }
    if (!read(at, segment, sizeof segment)) break;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      header.height = Big16(segment + 5);
      header.width = Big16(segment + 7);
      break;
    }
    at = nextMarker(at + 2 + std::max<uint32_t>(2, Big16(segment + 2)));
  }
  return header;
}

// BMP: the size from the core or info header; a negative height is a picture stored top down.
PictureHeader Bmp(const ReadAt& read) {
  PictureHeader header;
  uint8_t info[12];
  if (!read(14, info, sizeof info)) return header;
  if (Little32(info) == 12) {
    header.width = Little16(info + 4);
    header.height = Little16(info + 6);
  } else {
    const int32_t width = static_cast<int32_t>(Little32(info + 4)), height = static_cast<int32_t>(Little32(info + 8));
    header.width = uint64_t(width < 0 ? -int64_t(width) : width);
    header.height = uint64_t(height < 0 ? -int64_t(height) : height);
  }
  return header;
}

// TIFF and BigTIFF: the width and length tags of the first directory.
PictureHeader Tiff(const ReadAt& read, bool little, bool big) {
  PictureHeader header;
  auto u16 = [&](const uint8_t* p) { return little ? Little16(p) : Big16(p); };
  auto u32 = [&](const uint8_t* p) { return little ? Little32(p) : Big32(p); };
  auto u64 = [&](const uint8_t* p) {
    return little ? uint64_t(u32(p + 4)) << 32 | u32(p) : uint64_t(u32(p)) << 32 | u32(p + 4);
  };
  const size_t offsetSize = big ? 8 : 4, countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
  uint8_t word[8];
  if (!read(big ? 8 : 4, word, offsetSize)) return header;
  const uint64_t directory = big ? u64(word) : u32(word);
  if (!read(directory, word, countSize)) return header;
  // libtiff refuses a directory of more entries.
  const uint64_t count = std::min<uint64_t>(big ? u64(word) : u16(word), 65535);
  for (uint64_t e = 0; e < count; ++e) {
    uint8_t entry[20];
    if (!read(directory + countSize + entrySize * e, entry, entrySize)) break;
    const uint32_t tag = u16(entry), type = u16(entry + 2);
    if (tag != 256 && tag != 257) continue;
    const uint8_t* value = entry + offsetSize + 4;
    (tag == 256 ? header.width : header.height) = type == 3    ? u16(value)
                                                   : type == 4  ? u32(value)
                                                   : type == 16 ? u64(value)
                                                                : 0;
  }
  return header;
}

// WebP: the canvas of an extended file, up to 2^24 on each side (the simple forms hold at most
// 16384 x 16384); libwebp reports it before any picture data is found.
PictureHeader WebP(const ReadAt& read) {
  uint8_t chunk[18];
  if (!read(12, chunk, sizeof chunk) || std::memcmp(chunk, "VP8X", 4) != 0) return PictureHeader{};
  return PictureHeader{1 + (Little32(chunk + 12) & 0xFFFFFF), 1 + (Little32(chunk + 14) >> 8)};
}

// A JPEG 2000 codestream at `at`: the size of its reference grid less the picture's offset in it.
PictureHeader Codestream(const ReadAt& read, uint64_t at) {
  PictureHeader header;
  uint8_t siz[24];
  if (!read(at, siz, sizeof siz) || Big16(siz) != 0xFF4F || Big16(siz + 2) != 0xFF51) return header;
  const uint32_t width = Big32(siz + 8), height = Big32(siz + 12), left = Big32(siz + 16), top = Big32(siz + 20);
  header.width = width > left ? width - left : 0;
  header.height = height > top ? height - top : 0;
  return header;
}

// A JP2 file: the larger of the sizes its image header box and its codestream declare (the decoder
// goes by the codestream's).
PictureHeader Jp2(const ReadAt& read, uint64_t size) {
  PictureHeader header;
  auto widen = [&](const PictureHeader& other) {
    header.width = std::max(header.width, other.width);
    header.height = std::max(header.height, other.height);
  };
  // The boxes in [from, to): each is called with its type and where its contents lie.
  auto boxes = [&](uint64_t from, uint64_t to, const auto& each) {
    for (uint64_t at = from; at + 8 <= to;) {
      uint8_t box[16];
      if (!read(at, box, 8)) return;
      uint64_t length = Big32(box), start = at + 8;
      if (length == 1) {
        if (!read(at + 8, box + 8, 8)) return;
        length = uint64_t(Big32(box + 8)) << 32 | Big32(box + 12);
        start = at + 16;
      } else if (length == 0) {
        length = to - at;
      }
      if (length < start - at || length > to - at) return;
      if (!each(box + 4, start, at + length)) return;
      at += length;
    }
  };
  boxes(0, size, [&](const uint8_t* type, uint64_t start, uint64_t end) {
    if (std::memcmp(type, "jp2h", 4) == 0) {
      boxes(start, end, [&](const uint8_t* inner, uint64_t from, uint64_t) {
        uint8_t ihdr[8];
        if (std::memcmp(inner, "ihdr", 4) != 0 || !read(from, ihdr, sizeof ihdr)) return true;
        widen(PictureHeader{Big32(ihdr + 4), Big32(ihdr)});
        return false;
      });
    }
    if (std::memcmp(type, "jp2c", 4) != 0) return true;
    widen(Codestream(read, start));
    return false;
  });
  return header;
}

// PBM, PGM, PPM: two decimal numbers after the magic, between white space and comments of any
// length.
PictureHeader Pnm(const ReadAt& read, uint64_t size) {
  Bytes in(read, size, 2);
  uint64_t numbers[2] = {0, 0};
  int c = in.Next();
  for (uint64_t& number : numbers) {
    for (; c < 0 || !std::isdigit(c); c = in.Next()) {
      if (c == '#') {
        while (c >= 0 && c != '\n' && c != '\r') c = in.Next();
      } else if (!IsSpace(c)) {
        return PictureHeader{};
      }
    }
    std::string digits;
    for (; c >= 0 && std::isdigit(c) && digits.size() < 20; c = in.Next()) digits += static_cast<char>(c);
    size_t i = 0;
    number = Decimal(digits, i);
  }
  return PictureHeader{numbers[0], numbers[1]};
}

// Radiance HDR: "-Y height +X width" on the line after the first empty one. The lines are taken as
// OpenCV's reader takes them: in pieces of at most 127 bytes, the first one skipped.
PictureHeader Radiance(const ReadAt& read, uint64_t size) {
  Bytes in(read, size, 0);
  auto line = [&in] {
    std::string text;
    for (int c; text.size() < 127 && (c = in.Next()) >= 0;) {
      text += static_cast<char>(c);
      if (c == '\n') break;
    }
    return text;
  };
  line();
  for (std::string text = line(); text.empty() || text[0] != '\n'; text = line()) {
    if (text.empty()) return PictureHeader{};
  }
  const std::string text = line();
  if (text.compare(0, 2, "-Y") != 0) return PictureHeader{};
  size_t i = 2;
  PictureHeader header;
  header.height = Decimal(text, i);
  while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  if (text.compare(i, 2, "+X") != 0) return PictureHeader{};
  i += 2;
  header.width = Decimal(text, i);
  return header;
}

// PAM: "WIDTH", "HEIGHT" and "DEPTH" lines up to "ENDHDR"; a name is followed by white space and
// its value by the end of the line. An OpenCV without its own check reserves DEPTH channels a pixel
// (up to 512, and a DEPTH of 0 or below wraps round to as many): only the counts a frame takes pass.
PictureHeader Pam(const ReadAt& read, uint64_t size) {
  PictureHeader header;
  Bytes in(read, size, 3);
  for (;;) {
    int c = in.Next();
    while (IsSpace(c)) c = in.Next();
    if (c == '#') {
      while (c >= 0 && c != '\n' && c != '\r') c = in.Next();
      continue;
    }
    std::string name;
    for (; c >= 0 && !IsSpace(c) && name.size() <= 8; c = in.Next()) name += static_cast<char>(c);
    if (c < 0 || name.size() > 8) return PictureHeader{};
    if (name == "ENDHDR") return header;
    if (c != '\n' && c != '\r') {
      do c = in.Next();
      while (IsSpace(c));
    }
    std::string value;
    for (; c >= 0 && c != '\n' && c != '\r'; c = in.Next()) {
      if (value.size() < 256) value += static_cast<char>(c);
    }
    size_t i = 0;
    if (name == "WIDTH") header.width = Decimal(value, i);
    if (name == "HEIGHT") header.height = Decimal(value, i);
    if (name == "DEPTH") {
      const uint64_t depth = Decimal(value, i);
      header.badChannels = depth < 1 || depth > 4;
    }
  }
}

// PFM: width and height are the first two words after the magic line, each ended by one white space.
PictureHeader Pfm(const ReadAt& read, uint64_t size) {
  Bytes in(read, size, 3);
  auto word = [&in] {
    std::string text;
    for (int c; text.size() < 2048 && (c = in.Next()) >= 0 && !IsSpace(c);) text += static_cast<char>(c);
    return text;
  };
  PictureHeader header;
  size_t i = 0;
  header.width = Decimal(word(), i);
  i = 0;
  header.height = Decimal(word(), i);
  return header;
}

}  // namespace

ReadAt ReadFromBytes(const uint8_t* bytes, size_t length) {
  return [bytes, length](uint64_t offset, uint8_t* out, size_t n) {
    if (offset > length || n > length - offset) return false;
    std::memcpy(out, bytes + offset, n);
    return true;
  };
}

// The block grows while no marker is found: segments mostly follow one another, and a file of many
// small ones would otherwise be read many times over.
uint64_t NextJpegMarker(const ReadAt& read, uint64_t size, uint64_t at) {
  std::vector<uint8_t> block;
  for (size_t want = 64; at + 1 < size; want = std::min<size_t>(want * 2, 64 * 1024)) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want, size - at));
    block.resize(n);
    if (!read(at, block.data(), n)) break;
    for (size_t i = 0; i + 1 < n; ++i) {
      const uint8_t next = block[i + 1];
      if (block[i] == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at + i;
    }
    at += n - 1;
  }
  return size;
}

PictureHeader ReadPictureHeader(const ReadAt& read, uint64_t size) {
  uint8_t magic[12] = {};
  if (size < 8 || !read(0, magic, static_cast<size_t>(std::min<uint64_t>(size, sizeof magic)))) return PictureHeader{};
  if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return Png(read, size);
  if (magic[0] == 0xFF && magic[1] == 0xD8) return Jpeg(read, size);
  if (magic[0] == 'B' && magic[1] == 'M') return Bmp(read);
  if (magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6') return Pnm(read, size);
  if (std::memcmp(magic, "\0\0\0\x0cjP  ", 8) == 0) return Jp2(read, size);
  if (magic[0] == 0xFF && magic[1] == 0x4F && magic[2] == 0xFF && magic[3] == 0x51) return Codestream(read, 0);
  if (std::memcmp(magic, "II", 2) == 0 && (magic[2] == '*' || magic[2] == '+') && magic[3] == 0) {
    return Tiff(read, true, magic[2] == '+');
  }
  if (std::memcmp(magic, "MM\0", 3) == 0 && (magic[3] == '*' || magic[3] == '+')) {
    return Tiff(read, false, magic[3] == '+');
  }
  if (std::memcmp(magic, "#?RGBE", 6) == 0 || std::memcmp(magic, "#?RADIANCE", 10) == 0) return Radiance(read, size);
  if (Big32(magic) == 0x59A66A95 && size >= 12) return PictureHeader{Big32(magic + 4), Big32(magic + 8)};
  if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0) return WebP(read);
  if (magic[0] == 'P' && magic[1] == '7' && IsSpace(magic[2])) return Pam(read, size);
  if (magic[0] == 'P' && (magic[1] == 'f' || magic[1] == 'F') && IsSpace(magic[2])) return Pfm(read, size);
  return PictureHeader{};
}

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
