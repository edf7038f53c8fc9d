/*
 * Finds the print resolution of BMP, PNG and JPEG files by reading their headers, and writes a
 * resolution into encoded BMP and PCX bytes. Create looks up the codec id in one of two tables of
 * factory functions, one for file paths and one for byte blobs. An unknown id, or a factory that
 * throws, yields a plain FormatHelper whose resolution stays "72/1". Readers turn pixels per metre
 * or per centimetre into whole dots per inch and keep the default when that rounds to zero.
 * Writers patch fixed header offsets of the held blob, so they act only on helpers made from
 * bytes.
 */
#include "GlimraCore/Helpers/FormatHelpers.h"

#include "Core/Interfaces/Exception.h"
#include "GlimraCore/GlimraExceptions.h"
#include "Platform/Bedrock/Ratio.h"
#include "Platform/FileIo/DataFile.h"
#include "Platform/Formats/IFormatCodec.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace Zentor {
namespace Glimra {
namespace Helpers {

const std::string FormatHelper::RESOLUTION_72PPI = "72/1";

namespace {

using FromFileFn = std::function<std::unique_ptr<FormatHelper>(const std::string&)>;
using FromBlobFn = std::function<std::unique_ptr<FormatHelper>(const BlobPtr&)>;

// A function-local static is built on its first call, so the table exists before any Create
// however the library's globals are ordered.
const std::map<std::string, FromFileFn>& FileCreators() {
  static const std::map<std::string, FromFileFn> creators = {
      {Conf::IFormatCodecVideo::CODEC_ID_BMP, &FormatHelperBmp::CreateFromFile},
      {Conf::IFormatCodecVideo::CODEC_ID_PNG, &FormatHelperPng::CreateFromFile},
      {Conf::IFormatCodecVideo::CODEC_ID_MJPEG, &FormatHelperJpeg::CreateFromFile},
  };
  return creators;
}

// The PNG entry yields only a default helper, while the BMP and PCX entries keep the bytes for
// patching.
const std::map<std::string, FromBlobFn>& BlobCreators() {
  static const std::map<std::string, FromBlobFn> creators = {
      {Conf::IFormatCodecVideo::CODEC_ID_BMP, &FormatHelperBmp::CreateFromBlob},
      {Conf::IFormatCodecVideo::CODEC_ID_PCX, &FormatHelperPcx::CreateFromBlob},
      {Conf::IFormatCodecVideo::CODEC_ID_PNG, &FormatHelperPng::CreateFromBlob},
  };
  return creators;
}

// Fill the registries while the library loads.
const bool s_registered = (FileCreators(), BlobCreators(), true);

// Only valid inside a catch handler: the bare throw rethrows the exception being handled, and the
// first handler that matches turns it into log text.
std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const Zentor::Exception& e) {
    return GetDescription(e, "Unknown exception");
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown IO error";
  }
}

[[noreturn]] void ThrowNotABitmap(const char* text) {
  ZENTOR_THROW_DESC(IOException, text);
}

// Values are built from single bytes, so the host's byte order does not matter: bytes 0x34 0x12
// give 0x1234 from Le16 and 0x3412 from Be16.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint16_t ReadLe16(Core::IDataInput& in) {
  uint8_t b[2];
  in.Read(b, sizeof b);
  return Le16(b);
}
uint32_t ReadLe32(Core::IDataInput& in) {
  uint8_t b[4];
  in.Read(b, sizeof b);
  return Le32(b);
}

// The input is read sequentially, so skipping means reading and discarding in pieces of at most
// 4096 bytes: 10000 bytes take reads of 4096, 4096 and 1808.
void Skip(Core::IDataInput& in, uint64_t size) {
  uint8_t buffer[4096];
  while (size > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, sizeof buffer));
    in.Read(buffer, n);
    size -= n;
  }
}

// The ratio text of a resolution in dots per metre, rounded to whole dots per inch; empty when it
// rounds to 0.
std::string ResolutionFromPpm(uint64_t ppm) {
  // Dots per metre times 127/5000 (0.0254 m per inch), rounded half up by adding 2500 before
  // dividing: 11811 ppm gives (1499997 + 2500) / 5000 = 300, so "300/1".
  const uint64_t dpi = (ppm * 127 + 2500) / 5000;
  if (dpi == 0) return std::string();
  return Core::StringFromRatio(boost::rational<long long>(static_cast<long long>(dpi), 1));
}

void CheckSignature(const uint8_t sig[2]) {
  static const char* const accepted[] = {"BM", "BA", "IC", "CI", "CP"};
  for (const char* s : accepted) {
    if (sig[0] == static_cast<uint8_t>(s[0]) && sig[1] == static_cast<uint8_t>(s[1])) return;
  }
  ThrowNotABitmap("File is not a bitmap: wrong signature");
}

// The 14-byte file header; only the signature is used.
void ReadFileHeader(Core::IDataInput& in, uint8_t sig[2]) {
  in.Read(sig, 2);
  ReadLe32(in);  // file size
  ReadLe16(in);  // reserved
  ReadLe16(in);  // reserved
  ReadLe32(in);  // pixel data offset
}

}  // namespace

FormatHelper::FormatHelper() : resolution_(RESOLUTION_72PPI) {}
FormatHelper::~FormatHelper() = default;

const std::string& FormatHelper::GetResolution() const { return resolution_; }
void FormatHelper::SetResolution(double) {}

// An unknown codec id gives the plain helper without opening the file; a reader that throws is
// logged with the path and replaced in the same way, so every call returns a helper.
std::unique_ptr<FormatHelper> FormatHelper::Create(const std::string& codecId, const std::string& path) {
  (void)s_registered;
  const auto& creators = FileCreators();
  auto it = creators.find(codecId);
  if (it == creators.end()) return std::make_unique<FormatHelper>();
  try {
    return it->second(path);
  } catch (...) {
    LOG(WARNING) << path << ": " << CurrentExceptionText();
  }
  return std::make_unique<FormatHelper>();
}

std::unique_ptr<FormatHelper> FormatHelper::Create(const std::string& codecId, const BlobPtr& blob) {
  const auto& creators = BlobCreators();
  auto it = creators.find(codecId);
  if (it == creators.end()) return std::make_unique<FormatHelper>();
  try {
    return it->second(blob);
  } catch (...) {
    LOG(WARNING) << CurrentExceptionText();
  }
  return std::make_unique<FormatHelper>();
}

// A 12-byte core header has 16-bit fields and no resolution, so xPpm and yPpm stay 0 and "72/1" is
// kept. Larger headers give the pixels-per-metre pair, and the larger of the two is used. A helper
// made from a path holds no blob, so SetResolution on it does nothing even when patchable_ is set.
FormatHelperBmp::FormatHelperBmp(const std::string& path) {
  Core::DataInputPtr in = Core::DataInputFile::Create(path);
  uint8_t sig[2];
  ReadFileHeader(*in, sig);
  if (sig[0] == 'B' && sig[1] == 'A') ReadFileHeader(*in, sig);  // an array of bitmaps: judge the first one
  CheckSignature(sig);

  const uint32_t infoSize = ReadLe32(*in);
  uint32_t xPpm = 0;
  uint32_t yPpm = 0;
  if (infoSize == 12) {
    ReadLe16(*in);  // width
    ReadLe16(*in);  // height
    ReadLe16(*in);  // planes
    ReadLe16(*in);  // bits per pixel
  } else {
    ReadLe32(*in);  // width
    ReadLe32(*in);  // height
    ReadLe16(*in);  // planes
    ReadLe16(*in);  // bits per pixel
    ReadLe32(*in);  // compression
    ReadLe32(*in);  // image size
    xPpm = ReadLe32(*in);
    yPpm = ReadLe32(*in);
    ReadLe32(*in);  // colours used
    ReadLe32(*in);  // important colours
  }

  // Below 20 pixels per metre the resolution rounds to 0 dpi: no usable resolution.
  const std::string resolution = ResolutionFromPpm(std::max(xPpm, yPpm));
  if (resolution.empty()) return;
  resolution_ = resolution;
  patchable_ = true;
}

// Patching needs an info header of at least 40 bytes, the size field read at offset 14, since that
// header holds the resolution fields at offsets 38 and 42.
FormatHelperBmp::FormatHelperBmp(const BlobPtr& blob) {
  blob_ = blob;
  const size_t size = blob ? blob->Size() : 0;
  if (size < 2) ThrowNotABitmap("File is not a bitmap: too short");
  const uint8_t* data = blob->Data();
  CheckSignature(data);
  if (size < 18) ThrowNotABitmap("File is not a bitmap: header not found");
  if (Le32(data + 14) >= 40 && size >= 47) patchable_ = true;
}

// dpi is first rounded to a whole number and then converted to pixels per metre rounded to
// nearest: 300 dpi gives (1500000 + 64) / 127 = 11811, written to both fields.
void FormatHelperBmp::SetResolution(double dpi) {
  if (!patchable_ || !blob_ || blob_->Size() < 46) return;
  // Resolutions that do not fit the 32-bit field are left alone.
  if (!(dpi >= 0.0) || dpi >= 800000.0) return;
  const uint64_t t = static_cast<uint64_t>(dpi + 0.5);
  const uint32_t ppm = static_cast<uint32_t>((t * 5000 + 64) / 127);
  uint8_t* data = blob_->Data();
  PutLe32(data + 38, ppm);
  PutLe32(data + 42, ppm);
}

std::unique_ptr<FormatHelper> FormatHelperBmp::CreateFromFile(const std::string& path) {
  return std::make_unique<FormatHelperBmp>(path);
}

std::unique_ptr<FormatHelper> FormatHelperBmp::CreateFromBlob(const BlobPtr& blob) {
  return std::make_unique<FormatHelperBmp>(blob);
}

// Manufacturer 10 and run-length encoding 1 lead a PCX header of 128 bytes.
FormatHelperPcx::FormatHelperPcx(const BlobPtr& blob) {
  // This check covers null and short blobs once, so SetResolution writes at offsets 12 and 14
  // without testing the blob again.
  if (!blob || blob->Size() < 128 || blob->Data()[0] != 0x0A || blob->Data()[2] != 1) {
    ZENTOR_THROW_DESC(IOException, "Not a PCX header");
  }
  blob_ = blob;
}

void FormatHelperPcx::SetResolution(double dpi) {
  // Horizontal and vertical dots per inch, 16 bits each.
  if (!(dpi >= 1.0) || dpi >= 65535.5) return;
  // Rounded to nearest; the bounds above keep the value within 1 to 65535, and both fields get it.
  const auto value = static_cast<uint16_t>(dpi + 0.5);
  PutLe16(blob_->Data() + 12, value);
  PutLe16(blob_->Data() + 14, value);
}

std::unique_ptr<FormatHelper> FormatHelperPcx::CreateFromBlob(const BlobPtr& blob) {
  return std::make_unique<FormatHelperPcx>(blob);
}

// Each chunk header is a 4-byte big-endian length and a 4-byte type. A pHYs of any length but 9 is
// skipped like other chunks. After a 9-byte pHYs the search ends whatever its unit.
FormatHelperPng::FormatHelperPng(const std::string& path) {
  Core::DataInputPtr in = Core::DataInputFile::Create(path);
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  uint8_t head[8];
  in->Read(head, sizeof head);
  if (std::memcmp(head, signature, sizeof head) != 0) ZENTOR_THROW_DESC(IOException, "File is not a PNG");
  // pHYs comes before the first IDAT chunk.
  for (;;) {
    in->Read(head, sizeof head);
    const uint32_t length = Be32(head);
    if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) return;
    if (std::memcmp(head + 4, "pHYs", 4) == 0 && length == 9) {
      uint8_t phys[9];
      in->Read(phys, sizeof phys);
      // Unit 1 is the metre; unit 0 gives only the pixels' aspect.
      if (phys[8] != 1) return;
      const std::string resolution = ResolutionFromPpm(std::max(Be32(phys), Be32(phys + 4)));
      if (!resolution.empty()) resolution_ = resolution;
      return;
    }
    Skip(*in, uint64_t(length) + 4);  // the data and its CRC
  }
}

// Each step reads a 2-byte marker and a 2-byte big-endian length that counts itself. The walk
// stops at a non-marker byte, the start of scan or the end of image, keeping the default.
FormatHelperJpeg::FormatHelperJpeg(const std::string& path) {
  Core::DataInputPtr in = Core::DataInputFile::Create(path);
  uint8_t head[4];
  in->Read(head, 2);
  if (head[0] != 0xff || head[1] != 0xd8) ZENTOR_THROW_DESC(IOException, "File is not a JPEG");
  // The JFIF segment leads, though some writers put others before it; the scan ends the header.
  for (;;) {
    in->Read(head, sizeof head);
    if (head[0] != 0xff || head[1] == 0xda || head[1] == 0xd9) return;
    const uint16_t length = Be16(head + 2);
    if (length < 2) return;
    // The 12 bytes read are the 5-byte identifier with its zero, a 2-byte version, the unit byte
    // at 7 and the two 2-byte densities at 8 and 10.
    if (head[1] == 0xe0 && length >= 16) {
      uint8_t jfif[12];
      in->Read(jfif, sizeof jfif);
      if (std::memcmp(jfif, "JFIF", 5) == 0) {
        // Units 1 are dots per inch, 2 dots per centimetre; 0 gives only the pixels' aspect.
        const uint8_t units = jfif[7];
        const uint64_t density = std::max(Be16(jfif + 8), Be16(jfif + 10));
        if (units == 1 && density > 0) {
          resolution_ = Core::StringFromRatio(boost::rational<long long>(static_cast<long long>(density), 1));
        } else if (units == 2) {
          // Dots per centimetre times 100 give dots per metre: 118 per cm is 11800 ppm, which
          // rounds to 300 dpi.
          const std::string resolution = ResolutionFromPpm(density * 100);
          if (!resolution.empty()) resolution_ = resolution;
        }
        return;
      }
      // An APP0 that is not JFIF: the 12 bytes already read come off the rest of its data.
      Skip(*in, length - 2 - sizeof jfif);
      continue;
    }
    Skip(*in, length - 2);
  }
}

std::unique_ptr<FormatHelper> FormatHelperJpeg::CreateFromFile(const std::string& path) {
  return std::make_unique<FormatHelperJpeg>(path);
}

std::unique_ptr<FormatHelper> FormatHelperPng::CreateFromFile(const std::string& path) {
  return std::make_unique<FormatHelperPng>(path);
}

// The bytes are not used: the default helper reports "72/1" and does nothing on SetResolution.
std::unique_ptr<FormatHelper> FormatHelperPng::CreateFromBlob(const BlobPtr&) {
  return std::make_unique<FormatHelperPng>();
}

}  // namespace Helpers
}  // namespace Glimra
}  // namespace Zentor
