/*
 * Detects CMYK JPEGs that have no Adobe APP14 segment, and inverts their samples by rewriting the
 * entropy-coded data without decoding it. WalkToScan walks the marker segments up to each scan
 * header. From those segments InvertJpegSamples collects the Huffman tables, the frame's
 * components and the restart interval. It copies the headers, then runs BitReader through
 * CopyBlock, which copies every Huffman code unchanged while CopyTurned flips each coefficient's
 * extra bits into BitWriter. Tables, frame and interval carry over from scan to scan until EOI.
 */
#include "Platform/Codecs/JpegInks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

constexpr uint8_t SOF0 = 0xC0;  // baseline
constexpr uint8_t SOF1 = 0xC1;  // extended, Huffman
constexpr uint8_t DHT = 0xC4;
constexpr uint8_t SOI = 0xD8;
constexpr uint8_t EOI = 0xD9;
constexpr uint8_t SOS = 0xDA;
constexpr uint8_t DRI = 0xDD;
constexpr uint8_t APP14 = 0xEE;

// Start-of-frame markers are C0 to CF, except DHT, C8 and CC.
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != DHT && marker != 0xC8 && marker != 0xCC;
}

bool IsRestart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

size_t Read16(const uint8_t* p) { return (size_t(p[0]) << 8) | p[1]; }

// Visits the segments after SOI up to and including the first scan's header: visit(marker, at, length)
// with at on the marker's 0xFF and length counting the length field; false from visit stops the walk.
// Returns the position after the first scan's header, 0 when there is none or the bytes end early.
template <class Visit>
size_t WalkToScan(const uint8_t* data, size_t size, size_t at, const Visit& visit) {
  while (size - at >= 4) {
    if (data[at] != 0xFF) return 0;
    const uint8_t marker = data[at + 1];
    // A run of 0xFF fill bytes before a marker is skipped one byte at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // SOI, EOI, restart markers and TEM carry no length, and none may come before a scan header.
    if (marker == SOI || marker == EOI || IsRestart(marker) || marker == 0x01) return 0;
    const size_t length = Read16(data + at + 2);
    if (length < 2 || length > size - at - 2) return 0;
    if (!visit(marker, at, length)) return 0;
    at += 2 + length;
    // Returns the position just past the SOS header, where the entropy-coded data begins.
    if (marker == SOS) return at;
  }
  return 0;
}

// Canonical Huffman decoding as the JPEG standard describes it (its figure F.16).
struct Huffman {
  // Set only once a DHT segment has filled the table; a scan naming an undefined table is refused.
  bool defined = false;
  // These arrays are indexed by code length, 1 to 16. maxCode is -1 for a length with no codes,
  // and valuePointer is the index in values of the first code of that length.
  std::array<int32_t, 18> maxCode{};
  std::array<int32_t, 17> valuePointer{};
  std::array<int32_t, 17> minCode{};
  std::array<uint8_t, 256> values{};
};

struct Component {
  uint8_t id = 0;
  int h = 1;
  int v = 1;
};

// Reads entropy-coded bits, most significant bit first, and drops the zero byte stuffed after each
// 0xFF.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}

  // -1 at a marker or at the end of the bytes.
  int Bit() {
    if (count_ == 0) {
      if (at_ >= size_) return -1;
      uint8_t byte = data_[at_];
      if (byte == 0xFF) {
        // 0xFF followed by 00 stands for one 0xFF data byte. A 0xFF followed by anything else is a
        // marker, and the reader stops in front of it without consuming it.
        if (at_ + 1 >= size_ || data_[at_ + 1] != 0) return -1;
        ++at_;
      }
      ++at_;
      current_ = byte;
      count_ = 8;
    }
    --count_;
    return (current_ >> count_) & 1;
  }

  bool Bits(int n, uint32_t& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
      const int bit = Bit();
      if (bit < 0) return false;
      value = (value << 1) | uint32_t(bit);
    }
    return true;
  }

  // The rest of the byte is padding; a restart marker must follow.
  bool Restart() {
    // Clearing count_ throws away the padding bits left in the current byte.
    count_ = 0;
    while (at_ + 1 < size_ && data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) ++at_;
    if (at_ + 1 >= size_ || data_[at_] != 0xFF || !IsRestart(data_[at_ + 1])) return false;
    // The marker is kept so that the writer can repeat the same RSTn.
    marker_ = data_[at_ + 1];
    at_ += 2;
    return true;
  }

  uint8_t Marker() const { return marker_; }
  size_t Position() const { return at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
  uint8_t current_ = 0;
  int count_ = 0;
  uint8_t marker_ = 0;
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      current_ = uint8_t((current_ << 1) | ((value >> i) & 1));
      if (++count_ == 8) Flush();
    }
  }

  // Pads the last byte with ones, as encoders do.
  void Pad() {
    while (count_ != 0) Bits(1, 1);
  }

 private:
  void Flush() {
    out_.push_back(current_);
    // A zero is stuffed after every 0xFF byte, as JPEG entropy data requires.
    if (current_ == 0xFF) out_.push_back(0);
    current_ = 0;
    count_ = 0;
  }

  std::vector<uint8_t>& out_;
  uint8_t current_ = 0;
  int count_ = 0;
};

// Parses every table of one DHT segment. Each table is a class/id byte, 16 counts of codes per
// length, then its symbols. DC tables go to slots 0 to 3 and AC tables to 4 to 7, and a later
// table replaces an earlier one in the same slot.
bool ReadTables(const uint8_t* p, size_t length, std::array<Huffman, 8>& tables) {
  size_t at = 0;
  while (at < length) {
    if (length - at < 17) return false;
    const int type = p[at] >> 4;
    const int id = p[at] & 15;
    if (type > 1 || id > 3) return false;
    Huffman& table = tables[size_t(type * 4 + id)];
    table = Huffman();
    const uint8_t* counts = p + at + 1;
    size_t total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    if (total > 256 || length - at - 17 < total) return false;
    std::memcpy(table.values.data(), p + at + 17, total);
    int32_t code = 0;
    int32_t k = 0;
    // Canonical codes by length. Counts 0, 1, 5 for lengths 1 to 3 give: length 1, no codes
    // (maxCode -1); length 2, code 00 (min 0, max 0, pointer 0); then code becomes 2, and length 3
    // gets 010 to 110 (min 2, max 6, pointer 1).
    for (int bits = 1; bits <= 16; ++bits) {
      const int n = counts[bits - 1];
      if (n == 0) {
        table.maxCode[size_t(bits)] = -1;
      } else {
        table.valuePointer[size_t(bits)] = k;
        table.minCode[size_t(bits)] = code;
        code += n;
        k += n;
        table.maxCode[size_t(bits)] = code - 1;
      }
      code <<= 1;
    }
    table.defined = true;
    at += 17 + total;
  }
  return true;
}

// Copies one code and gives its symbol; false for a code the table does not have.
bool CopyCode(BitReader& in, BitWriter& out, const Huffman& table, uint8_t& symbol) {
  int32_t code = 0;
  for (int bits = 1; bits <= 16; ++bits) {
    const int bit = in.Bit();
    if (bit < 0) return false;
    code = (code << 1) | bit;
    // A code is complete once it is no larger than the greatest code of its length; its symbol is
    // values[valuePointer + code - minCode].
    if (table.maxCode[size_t(bits)] >= 0 && code <= table.maxCode[size_t(bits)]) {
      const int32_t index = table.valuePointer[size_t(bits)] + code - table.minCode[size_t(bits)];
      if (index < 0 || index > 255) return false;
      symbol = table.values[size_t(index)];
      // The code is written back exactly as read, so the file's tables still fit the output.
      out.Bits(uint32_t(code), bits);
      return true;
    }
  }
  return false;
}

// A coefficient's extra bits hold its magnitude with the sign in their first bit: all turned, it is negated.
bool CopyTurned(BitReader& in, BitWriter& out, int n) {
  // Size 0 carries no extra bits; here that means a zero DC difference.
  if (n == 0) return true;
  if (n > 16) return false;
  uint32_t value = 0;
  if (!in.Bits(n, value)) return false;
  // Negative values are coded as the ones' complement of their magnitude, so flipping all n bits
  // negates the value: with n = 3, 101 (5) becomes 010 (-5). Since the inverse DCT is linear and
  // samples are shifted by 128, negating every coefficient inverts every sample.
  out.Bits(~value & ((1u << n) - 1), n);
  return true;
}

bool CopyBlock(BitReader& in, BitWriter& out, const Huffman& dc, const Huffman& ac) {
  uint8_t symbol = 0;
  // Negating each DC difference also negates the running DC prediction. A restart resets the
  // prediction to zero, which is its own negation.
  if (!CopyCode(in, out, dc, symbol) || !CopyTurned(in, out, symbol)) return false;
  for (int k = 1; k < 64;) {
    if (!CopyCode(in, out, ac, symbol)) return false;
    const int run = symbol >> 4;
    const int bits = symbol & 15;
    // With no magnitude bits, run 15 (symbol 0xF0) skips sixteen zero coefficients, and any other
    // run ends the block.
    if (bits == 0) {
      if (run != 15) break;  // end of block
      k += 16;
      continue;
    }
    k += run;
    // A run of zeros must not carry the position past the 64th coefficient.
    if (k > 63 || !CopyTurned(in, out, bits)) return false;
    ++k;
  }
  return true;
}

}  // namespace

bool IsPlainInkCmykJpeg(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != SOI) return false;
  bool adobe = false;
  int components = 0;
  WalkToScan(data, size, 2, [&](uint8_t marker, size_t at, size_t length) {
    // An APP14 whose data starts with "Adobe" marks Adobe's inverted inks.
    if (marker == APP14 && length >= 7 && std::memcmp(data + at + 4, "Adobe", 5) == 0) adobe = true;
    // The component count sits 9 bytes past the marker's 0xFF: 2 bytes of marker, 2 of length, 1
    // of precision, 2 of height and 2 of width. If there are several frame headers, the last one
    // seen wins.
    if (IsFrameMarker(marker) && length >= 8) components = data[at + 9];
    return true;
  });
  return components == 4 && !adobe;
}

bool InvertJpegSamples(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  if (size < 4 || data[0] != 0xFF || data[1] != SOI) return false;
  out.assign(data, data + 2);
  // The reserve leaves room for extra stuffing bytes, since flipped bits can form new 0xFF bytes.
  out.reserve(size + size / 64);
  std::array<Huffman, 8> tables;
  std::vector<Component> frame;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t restartInterval = 0;
  size_t at = 2;
  for (;;) {
    std::vector<std::array<int, 3>> scan;  // component index, DC table, AC table
    // usable turns false on any segment the rewrite cannot handle, which stops the walk.
    bool usable = true;
    const size_t entropy = WalkToScan(data, size, at, [&](uint8_t marker, size_t start, size_t length) {
      const uint8_t* p = data + start + 4;
      const size_t n = length - 2;
      if (marker == DHT) {
        usable = ReadTables(p, n, tables);
      } else if (marker == SOF0 || marker == SOF1) {
        // Accepts only 8-bit baseline or extended Huffman frames of 1 to 4 components with
        // sampling factors 1 to 4. The header must hold 6 bytes plus 3 per component.
        usable = n >= 6 && p[0] == 8 && n >= 6 + size_t(p[5]) * 3 && p[5] > 0 && p[5] <= 4;
        if (usable) {
          height = uint32_t(Read16(p + 1));
          width = uint32_t(Read16(p + 3));
          frame.clear();
          for (int i = 0; i < p[5]; ++i) {
            const uint8_t* c = p + 6 + 3 * i;
            frame.push_back({c[0], c[1] >> 4, c[1] & 15});
            usable = usable && frame.back().h >= 1 && frame.back().h <= 4 && frame.back().v >= 1 && frame.back().v <= 4;
          }
        }
      } else if (IsFrameMarker(marker)) {
        usable = false;  // progressive, lossless or arithmetic coding
      } else if (marker == DRI) {
        usable = n >= 2;
        // An interval of zero switches restarts off again.
        if (usable) restartInterval = Read16(p);
      } else if (marker == SOS) {
        const size_t count = n >= 1 ? p[0] : 0;
        // Spectral start 0, end 63 and zero successive approximation mean a sequential scan of
        // whole blocks.
        usable = count >= 1 && count <= 4 && n >= 4 + 2 * count && p[1 + 2 * count] == 0 &&
                 p[2 + 2 * count] == 63 && p[3 + 2 * count] == 0;
        for (size_t i = 0; usable && i < count; ++i) {
          int index = -1;
          for (size_t j = 0; j < frame.size(); ++j) {
            if (frame[j].id == p[1 + 2 * i]) index = int(j);
          }
          const int dc = p[2 + 2 * i] >> 4;
          const int ac = p[2 + 2 * i] & 15;
          // Components are looked up by id in the latest frame header, so a scan that comes before
          // any frame header is refused.
          usable = index >= 0 && dc < 4 && ac < 4 && tables[size_t(dc)].defined && tables[size_t(4 + ac)].defined;
          scan.push_back({index, dc, 4 + ac});
        }
      }
      return usable;
    });
    // A zero width or height is refused, including a height deferred to a later DNL segment.
    if (!usable || entropy == 0 || width == 0 || height == 0) return false;
    // Everything from the previous position through the scan header is copied unchanged.
    out.insert(out.end(), data + at, data + entropy);

    int hMax = 1;
    int vMax = 1;
    for (const Component& c : frame) {
      hMax = std::max(hMax, c.h);
      vMax = std::max(vMax, c.v);
    }
    // One block per unit when the scan holds one component, else each component's h x v blocks.
    uint64_t units = 0;
    // A scan with one component is coded block by block over that component's own size. In a 4:2:0
    // picture 100 wide, chroma with h 1 of hMax 2 is 50 samples wide, which is 7 blocks.
    // Interleaved scans count MCUs of 8 * hMax by 8 * vMax pixels, and 100 / 16 rounded up is also
    // 7.
    if (scan.size() == 1) {
      const Component& c = frame[size_t(scan[0][0])];
      const uint64_t w = (uint64_t(width) * uint64_t(c.h) + uint64_t(hMax) - 1) / uint64_t(hMax);
      const uint64_t h = (uint64_t(height) * uint64_t(c.v) + uint64_t(vMax) - 1) / uint64_t(vMax);
      units = ((w + 7) / 8) * ((h + 7) / 8);
    } else {
      units = ((uint64_t(width) + 8 * uint64_t(hMax) - 1) / (8 * uint64_t(hMax))) *
              ((uint64_t(height) + 8 * uint64_t(vMax) - 1) / (8 * uint64_t(vMax)));
    }
    // Every unit takes at least one bit.
    if (units > uint64_t(size) * 8) return false;

    BitReader in(data, size, entropy);
    BitWriter writer(out);
    for (uint64_t unit = 0; unit < units; ++unit) {
      // Every restartInterval units the reader must meet an RSTn. The writer pads its current byte
      // with ones and repeats that marker.
      if (restartInterval != 0 && unit != 0 && unit % restartInterval == 0) {
        if (!in.Restart()) return false;
        writer.Pad();
        out.push_back(0xFF);
        out.push_back(in.Marker());
      }
      for (const auto& s : scan) {
        const Component& c = frame[size_t(s[0])];
        const int blocks = scan.size() == 1 ? 1 : c.h * c.v;
        for (int b = 0; b < blocks; ++b) {
          if (!CopyBlock(in, writer, tables[size_t(s[1])], tables[size_t(s[2])])) return false;
        }
      }
    }
    // The scan's last byte is padded with ones before the next marker is copied.
    writer.Pad();
    // Past the scan's padding to the marker after it.
    at = in.Position();
    while (at < size && !(data[at] == 0xFF && at + 1 < size && data[at + 1] != 0 && !IsRestart(data[at + 1]))) ++at;
    // If no marker follows the scan, the data is cut short.
    if (at + 1 >= size) return false;
    // At EOI the rest of the input, trailing bytes included, is copied. Any other marker starts
    // the next round, where WalkToScan reads the segments up to the next scan.
    if (data[at + 1] == EOI) {
      out.insert(out.end(), data + at, data + size);
      return true;
    }
  }
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor
