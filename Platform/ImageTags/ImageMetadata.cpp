#include "Platform/ImageTags/ImageMetadata.h"

#include "Core/Interfaces/Exception.h"
#include "Platform/FileIo/DataFile.h"
#include "Platform/ImageTags/FollowPixels.h"

#include <glog/logging.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace Zentor {
namespace Proc {

const char* const IImageMetadata::IMAGE_METADATA = "imageMetadata";
const char* const IImageMetadata::BASE_INFO_MAIN = "baseInfoMain";
const char* const IImageMetadata::BASE_INFO_FILE_TIME = "baseInfoFileTime";
const char* const IImageMetadata::EXIF = "exif";
const char* const IImageMetadata::IPTC = "iptc";
const char* const IImageMetadata::XMP_PACKET = "xmpPacket";
const char* const IImageMetadata::XMP_EXTENSION = "xmpExtension";
const char* const IImageMetadata::COMMENT = "comment";
const char* const IImageMetadata::THUMBNAIL = "thumbnail";
const char* const IImageMetadata::ICC_PROFILE = "iccProfile";
const char* const IImageMetadata::TAG_NAME = "tagName";
const char* const IImageMetadata::TEXT_VALUE = "textValue";
const char* const IImageMetadata::VALUE = "value";
const char* const IImageMetadata::TYPE_ID = "typeId";
const char* const IImageMetadata::RAW_VALUE = "rawValue";

const char* const IImageMetadata::FAMILY_EXIF = "Exif";
const char* const IImageMetadata::FAMILY_IPTC = "Iptc";
const char* const IImageMetadata::FAMILY_XMP = "Xmp";
const char* const IImageMetadata::GROUP_IMAGE = "Image";
const char* const IImageMetadata::GROUP_PHOTO = "Photo";
const char* const IImageMetadata::TAG_ORIENTATION = "Orientation";
const char* const IImageMetadata::TAG_XRESOLUTION = "XResolution";
const char* const IImageMetadata::TAG_YRESOLUTION = "YResolution";
const char* const IImageMetadata::TAG_RESOLUTION_UOM = "ResolutionUnit";
const char* const IImageMetadata::TAG_COMPRESSION = "Compression";
const char* const IImageMetadata::VAL_ORIENTATION_NORMAL = "1";
const char* const IImageMetadata::VAL_RESOLUTION_UOM_PPI = "2";

const char* const IImageMetadata::SAVE_SETTINGS = "saveSettings";
const char* const IImageMetadata::SAVE_EXIF = "saveExif";
const char* const IImageMetadata::SAVE_IPTC = "saveIptc";
const char* const IImageMetadata::SAVE_COMMENT = "saveComment";
const char* const IImageMetadata::SAVE_XMP = "saveXmp";
const char* const IImageMetadata::SAVE_THUMBNAIL = "saveThumbnail";
const char* const IImageMetadata::UPDATE_THUMBNAIL = "updateThumbnail";
const char* const IImageMetadata::REPLACE_SETTINGS = "replaceSettings";
const char* const IImageMetadata::PIXEL_MAP = "pixelMap";

IImageMetadata::~IImageMetadata() = default;

std::string IImageMetadata::GetKey(const std::string& family, const std::string& group, const std::string& tag) {
  return family + "." + group + "." + tag;
}

namespace {

using Core::Property;

void LogFromExiv2(int level, const char* text) {
  if (level >= Exiv2::LogMsg::error) {
    LOG(WARNING) << "exiv2: " << text;
  } else {
    VLOG(1) << "exiv2: " << text;
  }
}

void InitExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setHandler(&LogFromExiv2);
    Exiv2::XmpParser::initialize();
  });
}

const char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b = (uint32_t(data[i]) << 16) | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? uint32_t(data[i + 2]) : 0);
    out += BASE64[(b >> 18) & 63];
    out += BASE64[(b >> 12) & 63];
    out += i + 1 < size ? BASE64[(b >> 6) & 63] : '=';
    out += i + 2 < size ? BASE64[b & 63] : '=';
  }
  return out;
}

// Decodes base64 text; null for text that is not base64.
BlobPtr Base64Decode(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return nullptr;
  auto value = [](char c) -> int {
    if (const char* p = std::strchr(BASE64, c); p && c) return static_cast<int>(p - BASE64);
    return -1;
  };
  size_t size = text.size() / 4 * 3;
  if (text[text.size() - 1] == '=') --size;
  if (text[text.size() - 2] == '=') --size;
  BlobPtr blob = Blob::Create(size);
  size_t o = 0;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      v[k] = c == '=' && i + 4 == text.size() && k >= 2 ? 0 : value(c);
      if (v[k] < 0) return nullptr;
    }
    const uint32_t b = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    if (o < size) blob->Data()[o++] = static_cast<uint8_t>(b >> 16);
    if (o < size) blob->Data()[o++] = static_cast<uint8_t>(b >> 8);
    if (o < size) blob->Data()[o++] = static_cast<uint8_t>(b);
  }
  return blob;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Whether text is well-formed UTF-8 as far as its sequences go; Latin-1 text with letters beyond
// ASCII is not.
bool IsUtf8(const std::string& text) {
  int follow = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (follow > 0) {
      if ((byte & 0xC0) != 0x80) return false;
      --follow;
    } else if (byte >= 0xF5 || (byte >= 0x80 && byte < 0xC2)) {
      return false;
    } else {
      follow = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    }
  }
  return follow == 0;
}

Property TextEntry(const std::string& name, const std::string& tagName, const std::string& text) {
  Property entry(name);
  entry.SetChildT(IImageMetadata::TAG_NAME, tagName);
  entry.SetChildT(IImageMetadata::TEXT_VALUE, text);
  return entry;
}

Property NumberEntry(const std::string& name, long long value) {
  Property entry = TextEntry(name, name, std::to_string(value));
  entry.SetChildT(IImageMetadata::VALUE, value);
  return entry;
}

std::string TimeText(time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
  return text;
}

// File types whose metadata we read and write: the picture formats we open. exiv2 also parses
// videos and camera raw files, whose parsers a damaged picture must never reach (a 151-byte file
// taken for a QuickTime movie kept its parser busy for good).
bool IsPictureType(int type) {
  namespace T = Exiv2::ImageType;
  return type == T::jpeg || type == T::png || type == T::tiff || type == T::jp2 || type == T::gif ||
         type == T::bmp || type == T::tga;
}

// EXIF tags that describe the pixel layout of the file they came from; never written into another file.
bool IsLayoutTag(const std::string& key) {
  static const char* const keys[] = {
      "Exif.Image.NewSubfileType",   "Exif.Image.SubfileType",       "Exif.Image.ImageWidth",
      "Exif.Image.ImageLength",      "Exif.Image.BitsPerSample",     "Exif.Image.Compression",
      "Exif.Image.PhotometricInterpretation", "Exif.Image.FillOrder", "Exif.Image.StripOffsets",
      "Exif.Image.SamplesPerPixel",  "Exif.Image.RowsPerStrip",      "Exif.Image.StripByteCounts",
      "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",      "Exif.Image.ColorMap",
      "Exif.Image.TileWidth",        "Exif.Image.TileLength",        "Exif.Image.TileOffsets",
      "Exif.Image.TileByteCounts",   "Exif.Image.SubIFDs",           "Exif.Image.ExtraSamples",
      "Exif.Image.SampleFormat",     "Exif.Image.JPEGTables",        "Exif.Image.JPEGInterchangeFormat",
      "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.YCbCrSubSampling", "Exif.Image.Thresholding",
      "Exif.Image.CellWidth",        "Exif.Image.CellLength",        "Exif.Image.GrayResponseUnit",
      "Exif.Image.GrayResponseCurve", "Exif.Image.T4Options",        "Exif.Image.T6Options",
      "Exif.Image.ImageResources",   "Exif.Image.XMLPacket",        "Exif.Image.InterColorProfile",
      "Exif.Image.IPTCNAA",          "Exif.Thumbnail.JPEGInterchangeFormat",
      "Exif.Thumbnail.JPEGInterchangeFormatLength", "Exif.Thumbnail.StripOffsets",
      "Exif.Thumbnail.StripByteCounts"};
  for (const char* k : keys) {
    if (key == k) return true;
  }
  return false;
}

constexpr long MAX_VALUE_BYTES = 256 * 1024;
// All values of one block together: a damaged directory can name the same bytes over and over,
// which swelled a 250 KB picture's tree and session file to hundreds of megabytes.
constexpr long MAX_BLOCK_BYTES = 4 * 1024 * 1024;

// A JPEG segment holds 65533 bytes after its length; exiv2 puts the XMP namespace (29 bytes) before
// the packet and a terminator after a comment, and refuses the whole write for a larger block.
constexpr size_t MAX_JPEG_XMP_PACKET = 0xffff - 2 - 29;
constexpr size_t MAX_JPEG_COMMENT = 0xffff - 3;
// exiv2 puts the "Exif" header (6 bytes) before the block.
constexpr size_t MAX_JPEG_EXIF = 0xffff - 2 - 6;

// XMP too large for one JPEG segment: the main packet names a GUID under HAS_EXTENDED_XMP, and
// segments that begin with the extension's namespace, the GUID, the whole extended packet's length
// and the part's offset (big-endian, 4 bytes each) carry the extended packet in parts.
const char* const HAS_EXTENDED_XMP = "Xmp.xmpNote.HasExtendedXMP";
const std::string JPEG_XMP_NAMESPACE("http://ns.adobe.com/xap/1.0/", 29);  // with its terminator
const std::string JPEG_XMP_EXTENSION("http://ns.adobe.com/xmp/extension/", 35);
constexpr size_t XMP_GUID_SIZE = 32;
constexpr size_t XMP_EXTENSION_HEADER = 35 + XMP_GUID_SIZE + 4 + 4;
constexpr size_t XMP_EXTENSION_PART = 65400;  // a segment holds up to 65458 bytes after the header

// Looked up by name: exiv2 has no namespace of its own for the pointer, and its keys raise for a
// namespace no packet has brought.
Exiv2::XmpData::iterator FindXmp(Exiv2::XmpData& xmp, const char* key) {
  return std::find_if(xmp.begin(), xmp.end(), [key](const Exiv2::Xmpdatum& d) { return d.key() == key; });
}

// exiv2 writes a PNG's IPTC as a Photoshop resource (a 12-byte header, padded to even length) in
// hex into a compressed text chunk: a 16-byte header, then two digits a byte and a line break
// every 36 bytes. It reads such a chunk back into at most 131072 bytes and otherwise refuses all of
// the file's metadata, which a block of more IPTC bytes than these would cost.
constexpr long MAX_PNG_IPTC = 64618;
// A comment goes into a compressed text chunk of its own, read back into the same 131072 bytes.
constexpr size_t MAX_PNG_COMMENT = 131072;

// Whether exiv2's encoding of the XMP data (in its own format flags) fits one JPEG segment.
bool FitsJpegSegment(const Exiv2::XmpData& xmp) {
  if (xmp.empty()) return true;
  std::string packet;
  const int flags = Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting;
  // A packet that cannot be encoded is left to exiv2, which reports it.
  if (Exiv2::XmpParser::encode(packet, xmp, flags) > 1) return true;
  return packet.size() <= MAX_JPEG_XMP_PACKET;
}

// Leaves out the largest values until exiv2's encoding of the block fits one JPEG segment (its own
// trimming only drops previews and maker notes). Each round drops at least as many bytes as are
// too many, so a block of many small values takes few rounds.
void FitJpegSegment(Exiv2::ExifData& exif, const std::string& path) {
  const auto bySize = [](const Exiv2::Exifdatum& a, const Exiv2::Exifdatum& b) { return a.size() < b.size(); };
  while (!exif.empty()) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    if (blob.size() <= MAX_JPEG_EXIF) return;
    size_t dropped = 0;
    while (!exif.empty() && dropped < blob.size() - MAX_JPEG_EXIF) {
      const auto largest = std::max_element(exif.begin(), exif.end(), bySize);
      LOG(WARNING) << "Not writing " << largest->key() << " into " << path << ": EXIF too large for a JPEG";
      dropped += static_cast<size_t>(largest->size()) + 12;  // the value and its directory entry
      exif.erase(largest);
    }
  }
}

// Tags the EXIF standard gives to compressed (JPEG) pictures only; TIFF readers refuse them.
bool IsJpegOnlyTag(const std::string& key) {
  return key == "Exif.Photo.ComponentsConfiguration" || key == "Exif.Photo.CompressedBitsPerPixel" ||
         key == "Exif.Photo.PixelXDimension" || key == "Exif.Photo.PixelYDimension";
}

bool HasGroup(const Exiv2::ExifData& exif, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::any_of(exif.begin(), exif.end(),
                     [&](const Exiv2::Exifdatum& d) { return d.key().compare(0, n, prefix) == 0; });
}

// A resolution of the main picture for the thumbnail's directory, which must carry one too.
Exiv2::URational Resolution(const Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it != exif.end() && it->count() > 0) {
    const Exiv2::Rational value = it->toRational(0);
    if (value.first > 0 && value.second > 0) return {uint32_t(value.first), uint32_t(value.second)};
  }
  return {72, 1};
}

uint16_t ResolutionUnit(const Exiv2::ExifData& exif) {
  auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
  if (it != exif.end() && it->count() > 0) {
    const long unit = it->toLong(0);
    if (unit == 2 || unit == 3) return uint16_t(unit);
  }
  return 2;
}

void PutBe32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

std::string PngChunk(const char* type, const std::string& data) {
  std::string body = type;
  body += data;
  std::string chunk;
  PutBe32(chunk, static_cast<uint32_t>(data.size()));
  chunk += body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutBe32(chunk, static_cast<uint32_t>(crc));
  return chunk;
}

// exiv2 names a PNG colour profile after the one it read, and a new file's has no name, which the
// PNG standard forbids (1 to 79 characters).
std::string PngProfileChunk(const BlobPtr& profile) {
  uLongf packedSize = compressBound(static_cast<uLong>(profile->Size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, profile->Data(), static_cast<uLong>(profile->Size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    ZENTOR_THROW_DESC(Core::FileException, "Cannot compress the colour profile");
  }
  packed.resize(packedSize);
  std::string data = "ICC Profile";
  data += '\0';  // end of the name
  data += '\0';  // compression method: deflate
  return PngChunk("iCCP", data + packed);
}

// exiv2 puts a PNG's EXIF into a text chunk of ImageMagick's own; the PNG standard's place for it
// is an eXIf chunk holding the TIFF structure.
std::string PngExifChunk(const Exiv2::ExifData& exif) {
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  return blob.empty() ? std::string() : PngChunk("eXIf", std::string(blob.begin(), blob.end()));
}

// The chunks go right after the header chunk, before the pixels as the standard places them.
std::string WithPngChunks(const Exiv2::byte* png, size_t size, const std::string& chunks) {
  static const char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
  const size_t headerEnd = 8 + 4 + 4 + 13 + 4;
  if (size < headerEnd || std::memcmp(png, SIGNATURE, 8) != 0 || std::memcmp(png + 12, "IHDR", 4) != 0) {
    ZENTOR_THROW_DESC(Core::FileException, "Not a PNG file");
  }
  std::string out(reinterpret_cast<const char*>(png), headerEnd);
  out += chunks;
  out.append(reinterpret_cast<const char*>(png) + headerEnd, size - headerEnd);
  return out;
}

// Hands each whole segment of a JPEG before its scan to visit (its marker, where its 0xFF stands,
// its length field) and returns where the walk stopped: at the scan or at the first bytes that are
// no whole segment; 0 when the bytes are no JPEG.
template <class Visit>
size_t WalkJpegSegments(const char* p, size_t size, const Visit& visit) {
  if (size < 4 || uint8_t(p[0]) != 0xFF || uint8_t(p[1]) != 0xD8) return 0;
  size_t at = 2;
  while (at + 4 <= size && uint8_t(p[at]) == 0xFF && uint8_t(p[at + 1]) != 0xDA) {
    const size_t length = (size_t(uint8_t(p[at + 2])) << 8) | uint8_t(p[at + 3]);
    if (length < 2 || length > size - at - 2) break;
    visit(uint8_t(p[at + 1]), at, length);
    at += length + 2;
  }
  return at;
}

// The resolution of a JPEG's JFIF header as EXIF values: its units (0 none, 1 inch, 2 cm) become
// the EXIF unit codes 1, 2 and 3. False without a JFIF header or with a density of 0.
bool JfifResolution(const std::string& file, uint16_t& x, uint16_t& y, uint16_t& unit) {
  bool found = false;
  WalkJpegSegments(file.data(), file.size(), [&](uint8_t marker, size_t start, size_t length) {
    if (found || marker != 0xE0 || length < 16 || file.compare(start + 4, 5, std::string("JFIF", 5)) != 0) return;
    const auto be16 = [&](size_t at) { return uint16_t(uint8_t(file[at]) << 8 | uint8_t(file[at + 1])); };
    unit = uint16_t(uint8_t(file[start + 11]) + 1);
    x = be16(start + 12);
    y = be16(start + 14);
    found = unit <= 3 && x > 0 && y > 0;
  });
  return found;
}

// The colour space a profile must describe for the picture's samples, in the profile's own terms
// ("RGB ", "GRAY", "CMYK"); empty when the file does not tell.
std::string PictureColourSpace(int type, const std::string& file, const Exiv2::ExifData& exif) {
  if (type == Exiv2::ImageType::png) {
    if (file.size() < 26) return std::string();
    const uint8_t colourType = uint8_t(file[25]);
    return colourType == 0 || colourType == 4 ? "GRAY" : "RGB ";
  }
  if (type == Exiv2::ImageType::jpeg) {
    int components = 0;
    WalkJpegSegments(file.data(), file.size(), [&](uint8_t marker, size_t start, size_t length) {
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame && length >= 8 && components == 0) components = uint8_t(file[start + 9]);
    });
    return components == 1 ? "GRAY" : components == 3 ? "RGB " : components == 4 ? "CMYK" : std::string();
  }
  if (type == Exiv2::ImageType::tiff) {
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.PhotometricInterpretation"));
    if (it == exif.end() || it->count() == 0) return std::string();
    switch (it->toLong()) {
      case 0:
      case 1: return "GRAY";
      case 2:
      case 6: return "RGB ";
      case 5: return "CMYK";
      default: return std::string();
    }
  }
  return std::string();
}

// False for a profile of another colour space than the picture's, which readers reject or apply
// to the wrong samples: a grey or CMYK picture opened and saved is written in RGB.
bool ProfileFits(const BlobPtr& profile, const std::string& pictureSpace) {
  if (!profile || profile->Size() < 20 || pictureSpace.empty()) return true;
  const std::string space(reinterpret_cast<const char*>(profile->Data()) + 16, 4);
  return (space != "RGB " && space != "GRAY" && space != "CMYK") || space == pictureSpace;
}

// The JPEG with the extended XMP packet in parts right after its main XMP segment (before its
// first segment that is no application segment or comment, when it has none), and without the
// parts it held before; empty when there is nothing to change.
std::string WithXmpExtension(const Exiv2::byte* jpeg, size_t size, const std::string& guid,
                             const std::string& extension) {
  std::string segments;
  for (size_t offset = 0; offset < extension.size(); offset += XMP_EXTENSION_PART) {
    const std::string part = extension.substr(offset, XMP_EXTENSION_PART);
    const size_t length = 2 + XMP_EXTENSION_HEADER + part.size();
    segments += "\xFF\xE1";
    segments += char(length >> 8);
    segments += char(length & 0xFF);
    segments += JPEG_XMP_EXTENSION + guid;
    PutBe32(segments, static_cast<uint32_t>(extension.size()));
    PutBe32(segments, static_cast<uint32_t>(offset));
    segments += part;
  }
  const char* p = reinterpret_cast<const char*>(jpeg);
  std::string out(p, std::min<size_t>(size, 2));
  bool dropped = false;
  size_t afterXmp = std::string::npos, beforeFrame = std::string::npos;
  const size_t at = WalkJpegSegments(p, size, [&](uint8_t marker, size_t start, size_t length) {
    const std::string_view body(p + start + 4, length - 2);
    if (marker == 0xE1 && body.substr(0, JPEG_XMP_EXTENSION.size()) == JPEG_XMP_EXTENSION) {
      dropped = true;
      return;
    }
    if (beforeFrame == std::string::npos && (marker < 0xE0 || marker > 0xEF) && marker != 0xFE) {
      beforeFrame = out.size();
    }
    out.append(p + start, length + 2);
    if (marker == 0xE1 && body.substr(0, JPEG_XMP_NAMESPACE.size()) == JPEG_XMP_NAMESPACE) afterXmp = out.size();
  });
  if (at == 0 || (!dropped && segments.empty())) return std::string();
  const size_t insertAt = afterXmp != std::string::npos ? afterXmp : std::min(beforeFrame, out.size());
  out.append(p + at, size - at);
  out.insert(insertAt, segments);
  return out;
}

bool SameXmp(const Exiv2::XmpData& a, const Exiv2::XmpData& b) {
  return a.count() == b.count() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Exiv2::Xmpdatum& x, const Exiv2::Xmpdatum& y) {
           return x.key() == y.key() && x.typeId() == y.typeId() && x.toString() == y.toString();
         });
}

// Entries of a metadata container: name = key, tag name, text, type code.
template <class Container>
Property Entries(const char* name, const Container& data, bool skipLayout) {
  Property group(name);
  long kept = 0;
  for (const auto& datum : data) {
    const std::string key = datum.key();
    if (skipLayout && key.compare(0, 15, "Exif.Thumbnail.") == 0 && IsLayoutTag(key)) continue;
    // Bulky binary values (embedded profiles, resources) would swell the tree and the session file.
    if (datum.size() > MAX_VALUE_BYTES || kept + datum.size() > MAX_BLOCK_BYTES) {
      VLOG(1) << "Not keeping " << key << ": " << datum.size() << " bytes";
      continue;
    }
    kept += datum.size();
    const std::string text = datum.toString();
    Property entry = TextEntry(key, datum.tagName(), text);
    entry.SetChildT(IImageMetadata::TYPE_ID, static_cast<long long>(datum.typeId()));
    if constexpr (std::is_same_v<Container, Exiv2::ExifData>) {
      // A comment whose character code exiv2 does not know reads as "charset=InvalidCharsetId ...",
      // which it refuses to write: the bytes are kept as they are.
      if (datum.size() > 0 && Exiv2::ExifKey(key).defaultTypeId() == Exiv2::comment &&
          Exiv2::Value::create(Exiv2::comment)->read(text) != 0) {
        Exiv2::Blob bytes(static_cast<size_t>(datum.size()));
        datum.copy(bytes.data(), Exiv2::littleEndian);
        entry.SetChildT(IImageMetadata::RAW_VALUE, Base64Encode(bytes.data(), bytes.size()));
      }
    }
    group.AppendChild(std::move(entry));
  }
  return group;
}

// Rebuilds a container from its entries; entries that do not parse are skipped.
template <class Container, class Key>
Container FromEntries(const Property& tree, const char* name, bool skipLayout) {
  Container data;
  auto group = tree.FindChild(name);
  if (group == tree.end() || group->GetType() != PT_GROUP) return data;
  for (const Property& entry : *group) {
    try {
      if (skipLayout && IsLayoutTag(entry.GetName())) continue;
      if (!entry.ChildExists(IImageMetadata::TEXT_VALUE) || !entry.ChildExists(IImageMetadata::TYPE_ID)) continue;
      // A type code exiv2 does not have comes from a damaged tree: no value is made from it.
      const long long code = Core::GetValue<long long>(entry[IImageMetadata::TYPE_ID]);
      if (code < Exiv2::unsignedByte || code >= Exiv2::invalidTypeId) continue;
      auto type = static_cast<Exiv2::TypeId>(code);
      Key key(entry.GetName());
      if constexpr (std::is_same_v<Key, Exiv2::ExifKey>) {
        if (entry.ChildExists(IImageMetadata::RAW_VALUE)) {
          const BlobPtr bytes = Base64Decode(Core::GetValue<std::string>(entry[IImageMetadata::RAW_VALUE]));
          if (!bytes) continue;
          Exiv2::DataValue value(Exiv2::undefined);
          value.read(bytes->Data(), static_cast<long>(bytes->Size()));
          data.add(key, &value);
          continue;
        }
        // Comment tags are stored as "undefined" bytes but read as text with a character set.
        if (key.defaultTypeId() == Exiv2::comment) type = Exiv2::comment;
      }
      Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
      if (value->read(Core::GetValue<std::string>(entry[IImageMetadata::TEXT_VALUE])) != 0) continue;
      data.add(key, value.get());
    } catch (const std::exception& e) {
      VLOG(1) << "Skipping metadata entry " << entry.GetName() << ": " << e.what();
    }
  }
  return data;
}

bool Flag(const Property& settings, const char* name) {
  if (settings.GetType() != PT_GROUP || !settings.ChildExists(name)) return true;
  try {
    return Core::GetValue<bool>(settings[name]);
  } catch (const Zentor::Exception&) {
    return true;
  }
}

std::string TextChild(const Property& tree, const char* name) {
  auto it = tree.FindChild(name);
  if (it == tree.end() || it->GetType() != PT_STRING) return std::string();
  return it->GetString();
}

class ImageMetadataImpl : public RefCounted<IImageMetadata> {
 public:
  explicit ImageMetadataImpl(Property tree) : tree_(std::move(tree)) {
    const std::string thumb = TextChild(tree_, THUMBNAIL);
    if (!thumb.empty()) thumbnail_ = Base64Decode(thumb);
  }

  Property GetTag(const std::string& family, const std::string& group, const std::string& tag) const override {
    const char* list = family == FAMILY_EXIF ? EXIF : family == FAMILY_IPTC ? IPTC : nullptr;
    if (!list) return Property();
    auto entries = tree_.FindChild(list);
    if (entries == tree_.end()) return Property();
    auto entry = entries->FindChild(GetKey(family, group, tag));
    if (entry == entries->end()) return Property();
    return *entry;
  }

  const Property& GetMetadata() const override { return tree_; }

  BlobPtr GetThumbnail() const override { return thumbnail_; }

  void Write(const Property& settings, const BlobPtr& thumbnail) const override {
    InitExiv2();
    std::string path;
    if (settings.GetType() == PT_GROUP && settings.ChildExists(Conf::IFormatFile::TAG_FILENAME)) {
      path = Core::GetValue<std::string>(settings[Conf::IFormatFile::TAG_FILENAME]);
    }
    if (path.empty()) ZENTOR_THROW_DESC(Core::FileException, "No file to write the metadata into");
    try {
      WriteInto(path, settings, thumbnail);
    } catch (const Zentor::Exception&) {
      throw;
    } catch (const std::exception& e) {
      // exiv2 raises its own errors and, for damaged files, standard ones (length_error, bad_alloc).
      ZENTOR_THROW_DESC(Core::FileException, "Cannot write the metadata of " + path + ": " + e.what());
    }
  }

 private:
  void WriteInto(const std::string& path, const Property& settings, const BlobPtr& thumbnail) const {
    Exiv2::Image::AutoPtr image;
    int type = Exiv2::ImageType::none;
    try {
      type = Exiv2::ImageFactory::getType(path);
    } catch (const std::exception& e) {
      // exiv2's probes read past the end of a file of a few bytes (a small PBM, PGM or PPM) and
      // raise: such a file is of no type exiv2 writes, and the picture is saved without metadata.
      VLOG(1) << "No metadata written into " << path << ": " << e.what();
      return;
    }
    if (!IsPictureType(type)) {
      VLOG(1) << "No metadata written into " << path << ": format not supported";
      return;
    }
    auto writable = [type](Exiv2::MetadataId id) {
      return (Exiv2::ImageFactory::checkMode(type, id) & Exiv2::amWrite) != 0;
    };
    const bool exifOk = writable(Exiv2::mdExif);
    const bool iptcOk = writable(Exiv2::mdIptc);
    const bool xmpOk = writable(Exiv2::mdXmp);
    const bool commentOk = writable(Exiv2::mdComment);
    if (!exifOk && !iptcOk && !xmpOk && !commentOk) {
      VLOG(1) << "No metadata written into " << path << ": format cannot carry it";
      return;
    }
    // exiv2's own file output drops write and close errors: it rewrites the file in memory and the
    // result goes to disk through a checked, flushed write.
    const std::string original = Core::ReadWholeFile(path);
    image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(original.data()),
                                      static_cast<long>(original.size()));
    image->readMetadata();
    // Before the file's EXIF block is replaced: a TIFF's tells its colour space.
    const std::string pictureSpace = PictureColourSpace(type, original, image->exifData());

    Property replace;
    if (settings.GetType() == PT_GROUP) {
      auto it = settings.FindChild(REPLACE_SETTINGS);
      if (it != settings.end() && it->GetType() == PT_GROUP) replace = *it;
    }

    Exiv2::XmpData xmp;
    if (xmpOk && Flag(settings, SAVE_XMP)) {
      const std::string packet = TextChild(tree_, XMP_PACKET);
      if (!packet.empty() && Exiv2::XmpParser::decode(xmp, packet) != 0) xmp.clear();
    }

    // The written file's own pixel size replaces the stored one, which a crop, resize or turn has
    // made wrong.
    const long width = image->pixelWidth();
    const long height = image->pixelHeight();
    const PixelMap map = PixelMap::Read(replace);

    // Chunks of a PNG that are written here rather than by exiv2.
    std::string pngChunks;
    if (exifOk) {
      Exiv2::ExifData exif;
      if (Flag(settings, SAVE_EXIF)) {
        exif = FromEntries<Exiv2::ExifData, Exiv2::ExifKey>(tree_, EXIF, true);
        // Readers require the pixel size in an EXIF block, as a JPEG reader requires the chroma
        // position in the main directory.
        if (width > 0 && height > 0 && HasGroup(exif, "Exif.Photo.")) {
          exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
          exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
        }
        FollowPixels(exif, map, width, height);
        // Readers require the resolution in a JPEG's main directory: it is the JFIF header's, as
        // the encoder wrote it.
        uint16_t x = 0, y = 0, unit = 0;
        if (type == Exiv2::ImageType::jpeg && (!exif.empty() || (thumbnail && thumbnail->Size() > 0)) &&
            exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution")) == exif.end() &&
            exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution")) == exif.end() &&
            JfifResolution(original, x, y, unit)) {
          exif["Exif.Image.XResolution"] = Exiv2::URational(x, 1);
          exif["Exif.Image.YResolution"] = Exiv2::URational(y, 1);
          exif["Exif.Image.ResolutionUnit"] = unit;
        }
        if (type == Exiv2::ImageType::jpeg && HasGroup(exif, "Exif.Image.") &&
            exif.findKey(Exiv2::ExifKey("Exif.Image.YCbCrPositioning")) == exif.end()) {
          exif["Exif.Image.YCbCrPositioning"] = uint16_t(1);  // centred, as JPEG places it
        }
        Exiv2::ExifThumb thumb(exif);
        thumb.erase();
        if (type == Exiv2::ImageType::tiff) {
          // No thumbnail: a TIFF's second directory is a page to its readers, and exiv2's thumbnail
          // directory is no readable page. Nor the tags meant for compressed pictures only.
          for (auto it = exif.begin(); it != exif.end();) it = IsJpegOnlyTag(it->key()) ? exif.erase(it) : ++it;
        } else if (thumbnail && thumbnail->Size() > 0) {
          thumb.setJpegThumbnail(thumbnail->Data(), static_cast<long>(thumbnail->Size()),
                                 Resolution(exif, "Exif.Image.XResolution"), Resolution(exif, "Exif.Image.YResolution"),
                                 ResolutionUnit(exif));
        }
        Replace(replace, "Exif.", [&exif](const std::string& key, const std::string& value) {
          exif[key].setValue(value);
        });
      }
      // A TIFF has no comment of its own: the comment becomes its description where the EXIF has none.
      const std::string comment = commentOk || !Flag(settings, SAVE_COMMENT) ? std::string() : TextChild(tree_, COMMENT);
      const Exiv2::ExifKey description("Exif.Image.ImageDescription");
      if (!comment.empty() && exif.findKey(description) == exif.end()) exif[description.key()] = comment;
      if (type == Exiv2::ImageType::png) {
        if (!exif.empty()) pngChunks += PngExifChunk(exif);
        image->clearExifData();
      } else {
        // A block too large for a JPEG would cost the picture all of its metadata, and the save.
        if (type == Exiv2::ImageType::jpeg) FitJpegSegment(exif, path);
        image->setExifData(exif);
      }
    }
    if (iptcOk) {
      Exiv2::IptcData iptc;
      if (Flag(settings, SAVE_IPTC)) iptc = FromEntries<Exiv2::IptcData, Exiv2::IptcKey>(tree_, IPTC, false);
      // IPTC and XMP values are replaced only in blocks the file already had.
      Replace(replace, "Iptc.", [&iptc](const std::string& key, const std::string& value) {
        if (!iptc.empty()) iptc[key].setValue(value);
      });
      if (type == Exiv2::ImageType::png && Exiv2::IptcParser::encode(iptc).size_ > MAX_PNG_IPTC) {
        LOG(WARNING) << "Not writing the IPTC block into " << path << ": too large to be read back from a PNG";
        iptc.clear();
      }
      image->setIptcData(iptc);
    }
    // The extended XMP packet and its GUID, when the extension is written again.
    std::string xmpExtension, xmpGuid;
    if (xmpOk) {
      // What a save changes in XMP values: they follow the picture written.
      const auto follow = [&](Exiv2::XmpData& values) {
        FollowPixels(values, map, width, height);
        Replace(replace, "Xmp.", [&values](const std::string& key, const std::string& value) {
          if (!values.empty()) values[key].setValue(value);
        });
        // The XMP copies of replaced EXIF values follow them: a turned picture must not be turned
        // again by the XMP orientation, nor a new print resolution be contradicted.
        for (const char* tag : {TAG_ORIENTATION, TAG_XRESOLUTION, TAG_YRESOLUTION, TAG_RESOLUTION_UOM}) {
          const std::string exifKey = GetKey(FAMILY_EXIF, GROUP_IMAGE, tag);
          if (replace.GetType() != PT_GROUP || !replace.ChildExists(exifKey)) continue;
          auto it = values.findKey(Exiv2::XmpKey(std::string("Xmp.tiff.") + tag));
          if (it != values.end()) it->setValue(Core::GetValue<std::string>(replace[exifKey]));
        }
        // The XMP copies of the pixel size follow the EXIF ones; none is added.
        if (width > 0 && height > 0) {
          for (const auto& size : {std::make_pair("Xmp.tiff.ImageWidth", width),
                                   std::make_pair("Xmp.tiff.ImageLength", height),
                                   std::make_pair("Xmp.exif.PixelXDimension", width),
                                   std::make_pair("Xmp.exif.PixelYDimension", height)}) {
            auto it = values.findKey(Exiv2::XmpKey(size.first));
            if (it != values.end()) it->setValue(std::to_string(size.second));
          }
        }
      };
      follow(xmp);
      // The extended packet goes into a JPEG as it was read. Where it cannot (another format, a save
      // that changes values it holds, none was read), the pointer goes too: readers would look for
      // parts that are not there.
      const auto pointer = FindXmp(xmp, HAS_EXTENDED_XMP);
      if (pointer != xmp.end()) {
        xmpGuid = pointer->toString();
        xmpExtension = TextChild(tree_, XMP_EXTENSION);
        Exiv2::XmpData read;
        if (type != Exiv2::ImageType::jpeg || xmpGuid.size() != XMP_GUID_SIZE || xmpExtension.empty() ||
            Exiv2::XmpParser::decode(read, xmpExtension) != 0) {
          xmpExtension.clear();
        } else {
          Exiv2::XmpData followed = read;
          follow(followed);
          if (!SameXmp(read, followed)) xmpExtension.clear();
        }
        if (xmpExtension.empty()) {
          LOG(WARNING) << "Not writing the extended XMP packet into " << path;
          xmp.erase(pointer);
        }
      }
      // A packet too large for a JPEG would cost the picture all of its metadata, and the save.
      if (type == Exiv2::ImageType::jpeg && !FitsJpegSegment(xmp)) {
        LOG(WARNING) << "Not writing the XMP packet into " << path << ": too large for a JPEG segment";
        xmp.clear();
        xmpExtension.clear();
      }
      image->setXmpData(xmp);
    }
    if (commentOk) {
      std::string comment = Flag(settings, SAVE_COMMENT) ? TextChild(tree_, COMMENT) : std::string();
      if (type == Exiv2::ImageType::jpeg && comment.size() > MAX_JPEG_COMMENT) {
        LOG(WARNING) << "Not writing the comment into " << path << ": too large for a JPEG segment";
        comment.clear();
      }
      // A PNG's comment is UTF-8; a comment that is not (a JPEG's, often Latin-1) is taken as Latin-1.
      if (type == Exiv2::ImageType::png && !IsUtf8(comment)) comment = Latin1ToUtf8(comment);
      if (type == Exiv2::ImageType::png && comment.size() > MAX_PNG_COMMENT) {
        LOG(WARNING) << "Not writing the comment into " << path << ": too large to be read back from a PNG";
        comment.clear();
      }
      if (comment.empty()) {
        image->clearComment();
      } else {
        image->setComment(comment);
      }
    }
    // exiv2's table of modes leaves colour profiles out; these are the formats it writes them into.
    BlobPtr profile;
    if (type == Exiv2::ImageType::png || type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::tiff) {
      const std::string text = TextChild(tree_, ICC_PROFILE);
      profile = text.empty() ? nullptr : Base64Decode(text);
      if (!ProfileFits(profile, pictureSpace)) {
        LOG(WARNING) << "Not writing the colour profile into " << path
                     << ": it is not for the picture's colour space \"" << pictureSpace << "\"";
        profile = nullptr;
      }
    }
    if (type == Exiv2::ImageType::png) {
      if (profile) pngChunks = PngProfileChunk(profile) + pngChunks;
      image->clearIccProfile();
    } else if (type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::tiff) {
      if (profile) {
        Exiv2::DataBuf buffer(profile->Data(), static_cast<long>(profile->Size()));
        try {
          image->setIccProfile(buffer, true);
        } catch (const std::exception& e) {
          LOG(WARNING) << "Not writing the colour profile into " << path << ": " << e.what();
        }
      } else {
        image->clearIccProfile();
      }
    }
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    const long size = io.size();
    if (size <= 0 || io.open() != 0 || io.seek(0, Exiv2::BasicIo::beg) != 0) {
      ZENTOR_THROW_DESC(Core::FileException, "Cannot write the metadata of " + path);
    }
    const Exiv2::byte* data = io.mmap();
    std::string rebuilt;
    if (!pngChunks.empty()) {
      rebuilt = WithPngChunks(data, static_cast<size_t>(size), pngChunks);
    } else if (type == Exiv2::ImageType::jpeg) {
      rebuilt = WithXmpExtension(data, static_cast<size_t>(size), xmpGuid, xmpExtension);
    }
    Core::DataOutputPtr out = Core::DataOutputFile::Create(path, Core::DataOutputFile::TRUNCATE);
    if (!rebuilt.empty()) {
      out->Write(rebuilt.data(), rebuilt.size());
    } else {
      out->Write(data, static_cast<size_t>(size));
    }
    out->Commit();
    io.munmap();
    io.close();
  }

  template <class Fn>
  static void Replace(const Property& replace, const char* family, Fn set) {
    if (replace.GetType() != PT_GROUP) return;
    const size_t n = std::strlen(family);
    for (const Property& child : replace) {
      if (child.GetName().compare(0, n, family) != 0) continue;
      try {
        set(child.GetName(), Core::GetValue<std::string>(child));
      } catch (const std::exception& e) {
        LOG(WARNING) << "Cannot set " << child.GetName() << ": " << e.what();
      }
    }
  }

  Property tree_;
  BlobPtr thumbnail_;
};

void AddFileInfo(Property& tree, const std::string& path, const Conf::FormatCodecVideoPtr& codec) {
  namespace fs = boost::filesystem;
  const fs::path p(path);
  Property& main = tree.SetChild(IImageMetadata::BASE_INFO_MAIN);
  std::string extension = p.extension().string();
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  main.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILENAME, Conf::IFormatFile::TAG_FILENAME, p.filename().string()));
  main.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILE_EXTENSION, Conf::IFormatFile::TAG_FILE_EXTENSION, extension));
  // The folder in full: a name relative to the working folder has no folder part of its own.
  boost::system::error_code error;
  const fs::path working = fs::current_path(error);
  const fs::path folder = (error ? p : fs::absolute(p, working)).lexically_normal().parent_path();
  main.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILE_PATH, Conf::IFormatFile::TAG_FILE_PATH, folder.string()));
  if (codec) {
    const Property settings = codec->GetSettings();
    for (const char* key : {Conf::IFormatCodecVideo::TAG_WIDTH, Conf::IFormatCodecVideo::TAG_HEIGHT}) {
      if (settings.GetType() == PT_GROUP && settings.ChildExists(key)) {
        main.AppendChild(NumberEntry(key, Core::GetValue<long long>(settings[key])));
      }
    }
    main.AppendChild(TextEntry(Conf::IFormatCodec::TAG_CODEC_ID, Conf::IFormatCodec::TAG_CODEC_ID, codec->GetCodecId()));
  }

  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    main.AppendChild(NumberEntry(Conf::IFormatFile::TAG_FORMAT_FILE_SIZE, static_cast<long long>(st.st_size)));
    Property& times = tree.SetChild(IImageMetadata::BASE_INFO_FILE_TIME);
#ifdef STATX_BTIME
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
      times.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILE_CREATE_TIME, Conf::IFormatFile::TAG_FILE_CREATE_TIME,
                                  TimeText(static_cast<time_t>(sx.stx_btime.tv_sec))));
    }
#endif
    times.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILE_MODIFY_TIME, Conf::IFormatFile::TAG_FILE_MODIFY_TIME,
                                TimeText(st.st_mtime)));
    times.AppendChild(TextEntry(Conf::IFormatFile::TAG_FILE_LAST_ACCESS_TIME,
                                Conf::IFormatFile::TAG_FILE_LAST_ACCESS_TIME, TimeText(st.st_atime)));
  }
}

// A zlib stream inflated into out, when it is sound and inflates to at most limit bytes. The room
// grows as it fills: a file of many small packed chunks cleared room for the limit for each.
bool InflateAtMost(const std::string& packed, size_t limit, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  out.assign(std::min(limit + 1, std::max<size_t>(256, 4 * packed.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  size_t size = 0;
  int result = Z_OK;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(&out[size]);
    z.avail_out = static_cast<uInt>(out.size() - size);
    result = inflate(&z, Z_FINISH);
    size = out.size() - z.avail_out;
    if ((result != Z_OK && result != Z_BUF_ERROR) || z.avail_out > 0 || out.size() > limit) break;
    out.resize(std::min(limit + 1, 2 * out.size()));
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END || size > limit) return false;
  out.resize(size);
  return true;
}

uint32_t Be32(const char* p) {
  return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
         uint32_t(uint8_t(p[3]));
}

// The keyword and text of a PNG text chunk, the text in UTF-8 (tEXt and zTXt hold Latin-1, iTXt
// UTF-8); false for a chunk that is damaged or whose text inflates past what exiv2 reads (the
// MAX_PNG_COMMENT bytes it reads any compressed text into).
bool DecodePngText(const std::string& type, const std::string& data, std::string& keyword, std::string& text) {
  const size_t nameEnd = data.find('\0');
  if (nameEnd == std::string::npos) return false;
  keyword = data.substr(0, nameEnd);
  const std::string body = data.substr(nameEnd + 1);
  if (type == "tEXt") {
    text = Latin1ToUtf8(body);
    return true;
  }
  if (type == "zTXt") {
    if (body.empty() || body[0] != 0 || !InflateAtMost(body.substr(1), MAX_PNG_COMMENT, text)) return false;
    text = Latin1ToUtf8(text);
    return true;
  }
  // iTXt: compression flag and method, then the language and the translated keyword.
  const size_t language = body.size() >= 2 ? body.find('\0', 2) : std::string::npos;
  const size_t translated = language == std::string::npos ? language : body.find('\0', language + 1);
  if (translated == std::string::npos) return false;
  text = body.substr(translated + 1);
  if (body[0] == 0) return true;
  const std::string packed = text;
  return body[1] == 0 && InflateAtMost(packed, MAX_PNG_COMMENT, text);
}

bool IsPngText(const std::string& type) { return type == "tEXt" || type == "zTXt" || type == "iTXt"; }

// exiv2 takes a PNG's comment from its "Description" text alone; the PNG standard names a comment
// "Comment". A comment larger than a saved PNG could carry is not read.
std::string PngComment(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8];
  if (!in.read(head, sizeof head)) return std::string();
  while (in.read(head, sizeof head)) {
    const uint32_t length = Be32(head);
    const std::string type(head + 4, 4);
    if (type == "IEND") break;
    if (!IsPngText(type) || length > MAX_PNG_COMMENT + 1024) {
      in.seekg(std::streamoff(length) + 4, std::ios::cur);
      continue;
    }
    std::string data(length, '\0');
    if (!in.read(&data[0], length) || !in.seekg(4, std::ios::cur)) break;
    std::string keyword, comment;
    if (DecodePngText(type, data, keyword, comment) && keyword == "Comment" && comment.size() <= MAX_PNG_COMMENT) {
      return comment;
    }
  }
  return std::string();
}

// The PNG without the text chunks exiv2 cannot read, or without any text chunk; empty when none
// is left out.
std::string WithoutPngText(const std::string& png, const std::string& path, bool everyText) {
  std::string out = png.substr(0, 8);
  bool dropped = false;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const size_t length = Be32(&png[at]);
    if (length > png.size() - at - 12) break;
    const std::string type = png.substr(at + 4, 4);
    std::string keyword, text;
    if (IsPngText(type) && (everyText || !DecodePngText(type, png.substr(at + 8, length), keyword, text))) {
      LOG(WARNING) << "Reading the metadata of " << path << " without a " << type << " chunk";
      dropped = true;
    } else {
      out.append(png, at, length + 12);
    }
    at += length + 12;
  }
  if (!dropped) return std::string();
  out.append(png, at, std::string::npos);
  return out;
}

// The JPEG without its colour profile segments; empty when it has none.
std::string WithoutJpegProfile(const std::string& jpeg, const std::string& path) {
  static const std::string ICC("ICC_PROFILE", 12);  // with its terminator
  std::string out = jpeg.substr(0, 2);
  bool dropped = false;
  // The scan and what follows are kept as they are.
  const size_t at = WalkJpegSegments(jpeg.data(), jpeg.size(), [&](uint8_t marker, size_t start, size_t length) {
    if (marker == 0xE2 && jpeg.compare(start + 4, ICC.size(), ICC) == 0) {
      dropped = true;
    } else {
      out.append(jpeg, start, length + 2);
    }
  });
  if (at == 0 || !dropped) return std::string();
  LOG(WARNING) << "Reading the metadata of " << path << " without its colour profile";
  out.append(jpeg, at, std::string::npos);
  return out;
}

// The extended XMP packet whose parts the JPEG at path carries under guid; empty unless the parts
// cover it whole and it is at most MAX_BLOCK_BYTES.
std::string JpegXmpExtension(const std::string& path, const std::string& guid) {
  std::ifstream in(path, std::ios::binary);
  char head[4];
  if (guid.size() != XMP_GUID_SIZE || !in.read(head, 2) || uint8_t(head[0]) != 0xFF || uint8_t(head[1]) != 0xD8) {
    return std::string();
  }
  std::string packet;
  std::map<size_t, size_t> parts;  // offset -> size
  // The segments before the scan.
  while (in.read(head, 4) && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) != 0xDA) {
    const size_t length = (size_t(uint8_t(head[2])) << 8) | uint8_t(head[3]);
    if (length < 2) break;
    if (uint8_t(head[1]) != 0xE1 || length - 2 < XMP_EXTENSION_HEADER) {
      in.seekg(std::streamoff(length - 2), std::ios::cur);
      continue;
    }
    std::string data(length - 2, '\0');
    if (!in.read(&data[0], std::streamsize(data.size()))) break;
    if (data.compare(0, JPEG_XMP_EXTENSION.size(), JPEG_XMP_EXTENSION) != 0 ||
        data.compare(JPEG_XMP_EXTENSION.size(), XMP_GUID_SIZE, guid) != 0) {
      continue;
    }
    const size_t whole = Be32(&data[JPEG_XMP_EXTENSION.size() + XMP_GUID_SIZE]);
    const size_t offset = Be32(&data[JPEG_XMP_EXTENSION.size() + XMP_GUID_SIZE + 4]);
    const size_t size = data.size() - XMP_EXTENSION_HEADER;
    if (whole == 0 || whole > size_t(MAX_BLOCK_BYTES) || (!packet.empty() && whole != packet.size()) ||
        offset > whole || size > whole - offset) {
      return std::string();
    }
    packet.resize(whole);
    packet.replace(offset, size, data, XMP_EXTENSION_HEADER, size);
    parts[offset] = std::max(parts[offset], size);
  }
  size_t covered = 0;
  for (const auto& [offset, size] : parts) {
    if (offset > covered) return std::string();
    covered = std::max(covered, offset + size);
  }
  return covered == packet.size() ? packet : std::string();
}

void AddMetadataOf(Exiv2::Image& image, int type, const std::string& path, Property& tree) {
  const Exiv2::ExifData& exif = image.exifData();
  if (!exif.empty()) {
    tree.AppendChild(Entries(IImageMetadata::EXIF, exif, true));
    Exiv2::ExifThumbC thumb(exif);
    if (std::strcmp(thumb.mimeType(), "image/jpeg") == 0) {
      const Exiv2::DataBuf buf = thumb.copy();
      if (buf.size_ > 0) tree.SetChildT(IImageMetadata::THUMBNAIL, Base64Encode(buf.pData_, static_cast<size_t>(buf.size_)));
    }
  }
  if (!image.iptcData().empty()) tree.AppendChild(Entries(IImageMetadata::IPTC, image.iptcData(), false));
  if (!image.xmpPacket().empty()) tree.SetChildT(IImageMetadata::XMP_PACKET, image.xmpPacket());
  if (type == Exiv2::ImageType::jpeg) {
    const auto pointer = FindXmp(image.xmpData(), HAS_EXTENDED_XMP);
    const std::string extension =
        pointer == image.xmpData().end() ? std::string() : JpegXmpExtension(path, pointer->toString());
    if (!extension.empty()) tree.SetChildT(IImageMetadata::XMP_EXTENSION, extension);
  }
  std::string comment = image.comment();
  if (comment.empty() && type == Exiv2::ImageType::png) comment = PngComment(path);
  if (!comment.empty()) tree.SetChildT(IImageMetadata::COMMENT, comment);
  if (image.iccProfileDefined()) {
    const Exiv2::DataBuf* profile = image.iccProfile();
    tree.SetChildT(IImageMetadata::ICC_PROFILE,
                   Base64Encode(profile->pData_, static_cast<size_t>(profile->size_)));
  }
}

void AddEmbeddedMetadata(Property& tree, const std::string& path) {
  InitExiv2();
  int type = Exiv2::ImageType::none;
  bool read = false;
  try {
    type = Exiv2::ImageFactory::getType(path);
    if (!IsPictureType(type)) return;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    read = true;
    AddMetadataOf(*image, type, path, tree);
    return;
  } catch (const std::exception& e) {
    // Unreadable metadata leaves the picture without it.
    LOG(WARNING) << "Cannot read the metadata of " << path << ": " << e.what();
  }
  // One part exiv2 cannot read costs it all of a file's metadata: a PNG text chunk (damaged, too
  // large, or holding a damaged profile) or a JPEG's colour profile. The rest is read without the
  // damaged chunks or the profile, else without any PNG text.
  const bool png = type == Exiv2::ImageType::png;
  if (read || (!png && type != Exiv2::ImageType::jpeg)) return;
  std::string file;
  for (const bool everyText : {false, true}) {
    try {
      if (file.empty()) file = Core::ReadWholeFile(path);
      const std::string rest = png ? WithoutPngText(file, path, everyText)
                                   : everyText ? std::string() : WithoutJpegProfile(file, path);
      if (rest.empty()) continue;
      Exiv2::Image::AutoPtr image =
          Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(rest.data()), static_cast<long>(rest.size()));
      image->readMetadata();
      AddMetadataOf(*image, type, path, tree);
      return;
    } catch (const std::exception& e) {
      LOG(WARNING) << "Cannot read the metadata of " << path << ": " << e.what();
    }
  }
}

}  // namespace

ImageMetadataPtr ImageMetadata::Create(const std::string& path, const Conf::FormatCodecVideoPtr& codec) {
  Property tree(IImageMetadata::IMAGE_METADATA);
  boost::system::error_code error;
  if (boost::filesystem::is_regular_file(path, error)) {
    AddFileInfo(tree, path, codec);
    AddEmbeddedMetadata(tree, path);
  }
  return ImageMetadataPtr(new ImageMetadataImpl(std::move(tree)));
}

ImageMetadataPtr ImageMetadata::Create(const Property& tree) {
  if (tree.GetType() != PT_GROUP) return nullptr;
  if (tree.GetName() == IImageMetadata::IMAGE_METADATA) return ImageMetadataPtr(new ImageMetadataImpl(tree));
  // A tree that holds ours, such as a session file's root.
  auto own = tree.FindChild(IImageMetadata::IMAGE_METADATA);
  if (own == tree.end() || own->GetType() != PT_GROUP) return nullptr;
  return ImageMetadataPtr(new ImageMetadataImpl(*own));
}

}  // namespace Proc
}  // namespace Zentor

#pragma GCC diagnostic pop
