// Metadata read at open, held in memory and written into the saved file.
#include "CodecTestSupport.h"

#include "Platform/Bedrock/PropertySerializer.h"
#include "Platform/FileIo/DataFile.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "Platform/ImageTags/PixelMap.h"

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <map>

using namespace CodecTest;
using Zentor::Conf::IFormatCodecVideo;
using Zentor::Proc::IImageMetadata;
using Zentor::Proc::ImageMetadata;

namespace {
// What operator new was asked for, summed.
std::atomic<size_t> g_newBytes{0};
}  // namespace

// Every plain allocation in the process, including those made inside exiv2 and the metadata code,
// adds its requested size to the counter. The packed-text-chunk test reads the counter before and
// after one Create call and bounds the difference.
void* operator new(std::size_t size) {
  g_newBytes += size;
  // malloc(0) may return null. Asking for one byte keeps a zero-size request from looking like a
  // failure, so bad_alloc is thrown only when malloc really fails.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The nothrow form too: every form the plain delete below frees must come from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The request is counted here too, so nothrow allocations also show in the total. On failure
  // this form returns null instead of throwing.
  g_newBytes += size;
  return std::malloc(size ? size : 1);
}
// Not inlined: the compiler would take the free beside a new for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The sized form ignores the size and frees directly, because every block came from malloc
// whatever size it was asked for.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Used when a constructor throws during a nothrow new, so it must also hand the block back to
// free.
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::string Text(const Core::Property& entry) {
  if (entry.GetType() == PT_NONE) return "<none>";
  return Core::GetValue<std::string>(entry[IImageMetadata::TEXT_VALUE]);
}

// Looks the tag up only in the EXIF family's image group; the tag argument is the bare name, such
// as "Model", without family or group.
std::string ExifText(const IImageMetadata& m, const char* tag) {
  return Text(m.GetTag(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, tag));
}

// A JPEG carrying orientation 6, 300 dpi, a camera model and a thumbnail, written with exiv2 directly.
struct CameraJpeg {
  // Full path inside the test's temporary directory, used both for exiv2 and for
  // ImageMetadata::Create.
  std::string path;
  // The thumbnail's exact JPEG bytes, kept so tests can compare what comes back from the object or
  // from a written file byte for byte.
  std::string thumbnail;
  // The codec that decoding the finished file yields, so Create sees the settings of the file as
  // it is on disk.
  Conf::FormatCodecVideoPtr codec;
};

// The base picture is encoded first and exiv2 then adds metadata to that file. The metadata step
// needs an existing valid JPEG to open.
CameraJpeg MakeCameraJpeg(const TempDir& dir, const std::string& name) {
  CameraJpeg c;
  c.path = dir.File(name);
  WriteFile(c.path, Encode(MakePicture(96, 64), IFormatCodecVideo::CODEC_ID_MJPEG));
  const BlobPtr thumb = Encode(MakePicture(24, 16), IFormatCodecVideo::CODEC_ID_MJPEG);
  // The blob's bytes are copied into a string so the expected thumbnail outlives the blob.
  c.thumbnail.assign(reinterpret_cast<const char*>(thumb->Data()), thumb->Size());

  // readMetadata must run before writeMetadata. The fresh ExifData, XmpData and IptcData set below
  // replace whatever the encoder wrote rather than merging with it.
  auto image = Exiv2::ImageFactory::open(c.path);
  image->readMetadata();
  Exiv2::ExifData exif;
  exif["Exif.Image.Orientation"] = uint16_t(6);
  exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
  exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
  exif["Exif.Image.Model"] = "Test Camera";
  // Set to the original width of 96. The write test later expects 64 here, the width of the
  // picture it writes, so a copied stale value would fail.
  exif["Exif.Photo.PixelXDimension"] = uint32_t(96);
  // The thumbnail is stored inside the EXIF block, so it is written when setExifData and
  // writeMetadata run below.
  Exiv2::ExifThumb(exif).setJpegThumbnail(thumb->Data(), static_cast<long>(thumb->Size()));
  image->setExifData(exif);
  Exiv2::XmpData xmp;
  // The XMP copy of the orientation is set as well, so tests can check that it follows a replaced
  // EXIF orientation.
  xmp["Xmp.tiff.Orientation"] = "6";
  xmp["Xmp.dc.title"] = "A title";
  image->setXmpData(xmp);
  Exiv2::IptcData iptc;
  iptc["Iptc.Application2.Caption"] = "A caption";
  image->setIptcData(iptc);
  image->setComment("a comment");
  image->writeMetadata();

  // Decoding happens after writeMetadata, so the codec reflects the file with its metadata in
  // place.
  c.codec = DecodeFile(c.path).codec;
  return c;
}

// All six save and update flags start as true. Tests turn single flags off by setting them to
// false again on the returned tree.
Core::Property SaveSettings(const std::string& path) {
  Core::Property s(IImageMetadata::SAVE_SETTINGS);
  // The target file is named inside the settings; Write takes no separate path.
  s.SetChildT(Conf::IFormatFile::TAG_FILENAME, path);
  for (const char* flag : {IImageMetadata::SAVE_EXIF, IImageMetadata::SAVE_IPTC, IImageMetadata::SAVE_COMMENT,
                           IImageMetadata::SAVE_XMP, IImageMetadata::SAVE_THUMBNAIL,
                           IImageMetadata::UPDATE_THUMBNAIL}) {
    s.SetChildT(flag, true);
  }
  return s;
}

// Reads a written file back with exiv2 directly, independent of the code under test. The caller
// owns the returned image.
Exiv2::Image::AutoPtr ReadBack(const std::string& path) {
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  return image;
}

std::string BlobText(const BlobPtr& b) {
  // A null blob gives an empty string, so a missing thumbnail compares unequal to any real one.
  return b ? std::string(reinterpret_cast<const char*>(b->Data()), b->Size()) : std::string();
}

// A 96 x 64 JPEG at path whose XMP holds the given values.
void WriteJpegWithXmp(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> values) {
  // The picture is written before exiv2 opens it, because exiv2 needs an existing image file to
  // add metadata to.
  WriteFile(path, Encode(MakePicture(96, 64), IFormatCodecVideo::CODEC_ID_MJPEG));
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  Exiv2::XmpData xmp;
  // Every pair becomes one XMP property. Keys must be in namespaces exiv2 knows, which is why the
  // extended-XMP test registers its namespace first.
  for (const auto& [key, value] : values) xmp[key] = value;
  image->setXmpData(xmp);
  image->writeMetadata();
}

// The explicit length of 35 keeps the terminating NUL: the literal has 34 characters, and the
// segment header takes the signature with its NUL.
const std::string XMP_EXTENSION_SIGNATURE("http://ns.adobe.com/xmp/extension/", 35);

// One part of an extended XMP packet as a JPEG segment.
std::string XmpExtensionSegment(const std::string& guid, size_t whole, size_t offset, const std::string& part) {
  std::string body = XMP_EXTENSION_SIGNATURE + guid;
  for (const size_t n : {whole, offset}) {
    // Both numbers are written big-endian, high byte first. For example, an offset of 60000
    // becomes the bytes 00 00 EA 60.
    for (int shift = 24; shift >= 0; shift -= 8) body += char((n >> shift) & 0xFF);
  }
  body += part;
  // The marker is APP1, followed by a big-endian length that counts the two length bytes
  // themselves, hence the +2. A 60000-byte part gives a body of 60075 bytes and a length of 60077,
  // still under the 65535 limit of one segment.
  return std::string("\xFF\xE1") + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
}

// The extended XMP packet a JPEG carries under guid, its parts joined in the order of their offsets.
std::string XmpExtensionOf(const std::string& jpeg, const std::string& guid) {
  // Keyed by offset, so parts found in any order come out sorted when joined below.
  std::map<size_t, std::string> parts;
  // Starts after the two-byte start-of-image marker and stops at start-of-scan (0xDA), since no
  // metadata segment follows the compressed data.
  for (size_t at = 2; at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA;) {
    // The segment length is big-endian and includes its own two bytes. The body is therefore
    // length - 2 bytes long, and the next marker starts length + 2 bytes after this one.
    const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
    const std::string body = jpeg.substr(at + 4, length - 2);
    // Only segments carrying the extension signature and exactly this 32-character GUID count.
    // Ordinary XMP and extended packets under other GUIDs are skipped.
    if (body.compare(0, 35, XMP_EXTENSION_SIGNATURE) == 0 && body.compare(35, 32, guid) == 0) {
      size_t offset = 0;
      // Bytes 71 to 74 are the part's big-endian offset, following the 35-byte signature, the
      // 32-byte GUID and the 4-byte full length.
      for (size_t i = 71; i < 75; ++i) offset = offset << 8 | uint8_t(body[i]);
      parts[offset] = body.substr(75);
    }
    at += length + 2;
  }
  std::string packet;
  for (const auto& part : parts) packet += part.second;
  return packet;
}

}  // namespace

TEST(ImageMetadata, ReadsExifFileInformationAndThumbnail) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  // Reading happens at Create time; the object holds what it read, so later checks do not depend
  // on the file.
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  ASSERT_TRUE(m);
  EXPECT_EQ(ExifText(*m, IImageMetadata::TAG_ORIENTATION), "6");
  EXPECT_EQ(ExifText(*m, IImageMetadata::TAG_XRESOLUTION), "300/1");
  EXPECT_EQ(ExifText(*m, IImageMetadata::TAG_RESOLUTION_UOM), "2");
  // The JPEG carries no Compression tag, so the lookup gives an empty entry, not a default value.
  EXPECT_EQ(ExifText(*m, IImageMetadata::TAG_COMPRESSION), "<none>");
  // Family, group and tag name are joined with dots into the full exiv2 key.
  EXPECT_EQ(IImageMetadata::GetKey("Exif", "Image", "Orientation"), "Exif.Image.Orientation");
  EXPECT_EQ(BlobText(m->GetThumbnail()), jpeg.thumbnail);

  const Core::Property& tree = m->GetMetadata();
  EXPECT_EQ(tree.GetName(), IImageMetadata::IMAGE_METADATA);
  const Core::Property& main = tree[IImageMetadata::BASE_INFO_MAIN];
  // Only the file name is stored, not the directory of the temporary path.
  EXPECT_EQ(Text(main[Conf::IFormatFile::TAG_FILENAME]), "camera.jpg");
  EXPECT_EQ(Text(main[Conf::IFormatFile::TAG_FILE_EXTENSION]), "jpg");
  // Width is held as a number under VALUE, unlike the text entries read through TEXT_VALUE.
  EXPECT_EQ(Core::GetValue<long long>(main[IFormatCodecVideo::TAG_WIDTH][IImageMetadata::VALUE]), 96);
  EXPECT_EQ(Text(main[Conf::IFormatCodec::TAG_CODEC_ID]), IFormatCodecVideo::CODEC_ID_MJPEG);
  EXPECT_TRUE(tree.ChildExists(IImageMetadata::BASE_INFO_FILE_TIME));
  const Core::Property& model = tree[IImageMetadata::EXIF]["Exif.Image.Model"];
  // Entries in the EXIF subtree are keyed by the full exiv2 key, and each one also carries the
  // bare tag name.
  EXPECT_EQ(Core::GetValue<std::string>(model[IImageMetadata::TAG_NAME]), "Model");
}

TEST(ImageMetadata, KeepsOrientationResolutionAndThumbnailThroughWrite) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);

  // Saving overwrites the original before the metadata goes back in: the object holds everything.
  WriteFile(jpeg.path, Encode(MakePicture(64, 96), IFormatCodecVideo::CODEC_ID_MJPEG));
  // The file now holds a different, 64 x 96 picture with no metadata. Everything that reappears
  // must come from the object.
  m->Write(SaveSettings(jpeg.path), m->GetThumbnail());

  auto image = ReadBack(jpeg.path);
  Exiv2::ExifData& exif = image->exifData();
  EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 6);
  EXPECT_EQ(exif["Exif.Image.XResolution"].toString(), "300/1");
  EXPECT_EQ(exif["Exif.Image.Model"].toString(), "Test Camera");
  EXPECT_EQ(exif["Exif.Photo.PixelXDimension"].toLong(), 64);  // the written picture's width
  const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(exif).copy();
  // The thumbnail read back must equal the original bytes exactly, so it is written as stored, not
  // re-encoded.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(thumb.pData_), thumb.size_), jpeg.thumbnail);
  EXPECT_EQ(image->comment(), "a comment");
  // The picture itself still decodes.
  EXPECT_EQ(DecodeFile(jpeg.path).frame->GetWidth(), 64u);
}

TEST(ImageMetadata, ReplaceSettingsAndFlagsApply) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  const std::string out = dir.File("turned.jpg");

  WriteFile(out, Encode(MakePicture(64, 96), IFormatCodecVideo::CODEC_ID_MJPEG));
  Core::Property settings = SaveSettings(out);
  // Replacements are keyed by full exiv2 key, with the new value given as text.
  Core::Property& replace = settings.SetChild(IImageMetadata::REPLACE_SETTINGS);
  replace.SetChildT(IImageMetadata::GetKey("Exif", "Image", "Orientation"),
                    std::string(IImageMetadata::VAL_ORIENTATION_NORMAL));
  const BlobPtr newThumb = Encode(MakePicture(16, 24), IFormatCodecVideo::CODEC_ID_MJPEG);
  // A thumbnail passed to Write replaces the stored one.
  m->Write(settings, newThumb);
  {
    auto image = ReadBack(out);
    // VAL_ORIENTATION_NORMAL reads back as 1, replacing the stored 6.
    EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), 1);
    // The XMP copy of the orientation follows; other blocks are kept.
    EXPECT_EQ(image->xmpData()["Xmp.tiff.Orientation"].toString(), "1");
    // exiv2 prints a language-alternative value with its language qualifier, so the expected text
    // includes it.
    EXPECT_EQ(image->xmpData()["Xmp.dc.title"].toString(), "lang=\"x-default\" A title");
    EXPECT_EQ(image->iptcData()["Iptc.Application2.Caption"].toString(), "A caption");
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(image->exifData()).copy();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(thumb.pData_), thumb.size_), BlobText(newThumb));
  }

  // No thumbnail given: none written. No EXIF asked: none written, comment still there.
  WriteFile(out, Encode(MakePicture(64, 96), IFormatCodecVideo::CODEC_ID_MJPEG));
  // A null thumbnail means none is written, even though the object holds one and SAVE_THUMBNAIL is
  // true.
  m->Write(SaveSettings(out), nullptr);
  // A copied thumbnail of size 0 means the written EXIF has no thumbnail.
  EXPECT_EQ(Exiv2::ExifThumbC(ReadBack(out)->exifData()).copy().size_, 0);
  WriteFile(out, Encode(MakePicture(64, 96), IFormatCodecVideo::CODEC_ID_MJPEG));
  settings = SaveSettings(out);
  settings.SetChildT(IImageMetadata::SAVE_EXIF, false);
  // With SAVE_EXIF false, the thumbnail passed here has no EXIF block to go into.
  m->Write(settings, m->GetThumbnail());
  auto image = ReadBack(out);
  EXPECT_TRUE(image->exifData().empty());
  // The comment is governed by its own flag, so it survives the missing EXIF.
  EXPECT_EQ(image->comment(), "a comment");

  // Neither XMP, IPTC nor the comment when they are not asked for.
  WriteFile(out, Encode(MakePicture(64, 96), IFormatCodecVideo::CODEC_ID_MJPEG));
  settings = SaveSettings(out);
  settings.SetChildT(IImageMetadata::SAVE_XMP, false);
  settings.SetChildT(IImageMetadata::SAVE_IPTC, false);
  settings.SetChildT(IImageMetadata::SAVE_COMMENT, false);
  m->Write(settings, nullptr);
  image = ReadBack(out);
  EXPECT_TRUE(image->xmpData().empty());
  EXPECT_TRUE(image->iptcData().empty());
  EXPECT_EQ(image->comment(), "");
  // The check for a non-empty EXIF block shows that turning the other three flags off leaves EXIF
  // alone.
  EXPECT_FALSE(image->exifData().empty());
}

// A pixel map whose numbers overflow (a damaged session) leaves the subject out instead of writing
// it where it was or at a position past any picture.
TEST(ImageMetadata, SubjectIsLeftOutWhenTheMapOverflows) {
  TempDir dir;
  const std::string path = dir.File("subject.jpg");
  WriteFile(path, Encode(MakePicture(96, 64), IFormatCodecVideo::CODEC_ID_MJPEG));
  {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif;
    // The subject area and location are in pixel coordinates, so a pixel map applied at write time
    // would move them.
    exif["Exif.Photo.SubjectArea"] = "40 30 20 10";
    exif["Exif.Photo.SubjectLocation"] = "40 30";
    image->setExifData(exif);
    image->writeMetadata();
  }
  const auto m = ImageMetadata::Create(path, DecodeFile(path).codec);
  Zentor::Proc::PixelMap map;
  // Each scale factor is close to the largest double, so scaling a coordinate such as 40 leaves
  // any pixel range.
  map.Scale(1e308, 1e308);
  const std::string out = dir.File("out.jpg");
  WriteFile(out, Encode(MakePicture(96, 64), IFormatCodecVideo::CODEC_ID_MJPEG));
  Core::Property settings = SaveSettings(out);
  // The map goes into REPLACE_SETTINGS, the same subtree that carries replaced tag values.
  map.Write(settings.SetChild(IImageMetadata::REPLACE_SETTINGS));
  m->Write(settings, nullptr);
  const auto image = ReadBack(out);
  const Exiv2::ExifData& exif = image->exifData();
  // Both tags must be absent, neither kept at their old position nor moved to a scaled one.
  EXPECT_TRUE(exif.findKey(Exiv2::ExifKey("Exif.Photo.SubjectArea")) == exif.end());
  EXPECT_TRUE(exif.findKey(Exiv2::ExifKey("Exif.Photo.SubjectLocation")) == exif.end());
}

// A cropped, resized or turned picture: the XMP copies of the pixel size follow the written file, as
// the EXIF ones do.
TEST(ImageMetadata, XmpPixelSizeFollowsTheWrittenPicture) {
  TempDir dir;
  const std::string source = dir.File("sized.jpg");
  WriteJpegWithXmp(source, {{"Xmp.tiff.ImageWidth", "96"},
                            {"Xmp.tiff.ImageLength", "64"},
                            {"Xmp.exif.PixelXDimension", "96"},
                            {"Xmp.exif.PixelYDimension", "64"}});
  const auto m = ImageMetadata::Create(source, DecodeFile(source).codec);
  const std::string out = dir.File("cropped.jpg");
  WriteFile(out, Encode(MakePicture(30, 40), IFormatCodecVideo::CODEC_ID_MJPEG));
  // No replacements are given: the XMP sizes are taken from the written 30 x 40 picture itself.
  m->Write(SaveSettings(out), nullptr);
  auto image = ReadBack(out);
  Exiv2::XmpData& xmp = image->xmpData();
  EXPECT_EQ(xmp["Xmp.tiff.ImageWidth"].toString(), "30");
  EXPECT_EQ(xmp["Xmp.tiff.ImageLength"].toString(), "40");
  EXPECT_EQ(xmp["Xmp.exif.PixelXDimension"].toString(), "30");
  EXPECT_EQ(xmp["Xmp.exif.PixelYDimension"].toString(), "40");
}

// A new print resolution: the XMP copies say the same as the EXIF values.
TEST(ImageMetadata, XmpResolutionFollowsTheReplacedExifResolution) {
  TempDir dir;
  const std::string source = dir.File("printed.jpg");
  WriteJpegWithXmp(source,
                   {{"Xmp.tiff.XResolution", "72/1"}, {"Xmp.tiff.YResolution", "72/1"}, {"Xmp.tiff.ResolutionUnit", "3"}});
  const auto m = ImageMetadata::Create(source, DecodeFile(source).codec);
  // The source file is written again in place, so its own XMP of 72/1 and unit 3 is what must
  // change.
  Core::Property settings = SaveSettings(source);
  Core::Property& replace = settings.SetChild(IImageMetadata::REPLACE_SETTINGS);
  for (const char* tag : {IImageMetadata::TAG_XRESOLUTION, IImageMetadata::TAG_YRESOLUTION}) {
    replace.SetChildT(IImageMetadata::GetKey("Exif", "Image", tag), std::string("300/1"));
  }
  replace.SetChildT(IImageMetadata::GetKey("Exif", "Image", IImageMetadata::TAG_RESOLUTION_UOM),
                    std::string(IImageMetadata::VAL_RESOLUTION_UOM_PPI));
  m->Write(settings, nullptr);
  auto image = ReadBack(source);
  Exiv2::XmpData& xmp = image->xmpData();
  EXPECT_EQ(xmp["Xmp.tiff.XResolution"].toString(), "300/1");
  EXPECT_EQ(xmp["Xmp.tiff.YResolution"].toString(), "300/1");
  // The unit follows the replaced EXIF unit, VAL_RESOLUTION_UOM_PPI, which reads back as "2".
  EXPECT_EQ(xmp["Xmp.tiff.ResolutionUnit"].toString(), "2");
  EXPECT_EQ(image->exifData()["Exif.Image.XResolution"].toString(), "300/1");
}

// XMP larger than one JPEG segment: the main packet names the extended packet by GUID, and further
// segments carry it in parts.
TEST(ImageMetadata, ExtendedXmpGoesAgainIntoAJpegAndIsNotPointedAtElsewhere) {
  TempDir dir;
  const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
  const std::string extension =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:GDepth=\"http://ns.google.com/photos/1.0/depthmap/\" GDepth:Data=\"" +
      std::string(100000, 'A') + "\"/></rdf:RDF></x:xmpmeta>";
  const std::string source = dir.File("depth.jpg");
  // exiv2 accepts a key only in a namespace it knows, so the xmpNote prefix is registered before
  // the HasExtendedXMP key is set.
  Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/note/", "xmpNote");
  // The main packet names the GUID under HasExtendedXMP, while the extended packet itself is added
  // by hand below.
  WriteJpegWithXmp(source, {{"Xmp.xmpNote.HasExtendedXMP", guid.c_str()}, {"Xmp.dc.title", "A title"}});
  std::string jpeg = ReadFile(source);
  // The first part holds 60000 bytes; the second holds the rest, a little over 40000.
  const size_t half = 60000;  // the parts out of order, as readers must take them
  // Inserted right after start-of-image, ahead of the main XMP segment exiv2 wrote. The
  // offset-60000 part comes first in the file.
  jpeg.insert(2, XmpExtensionSegment(guid, extension.size(), half, extension.substr(half)) +
                     XmpExtensionSegment(guid, extension.size(), 0, extension.substr(0, half)));
  WriteFile(source, jpeg);
  // Creating again from the stored tree means the writes below use only what the tree holds,
  // including the joined extended packet.
  const auto m = ImageMetadata::Create(ImageMetadata::Create(source, nullptr)->GetMetadata());

  // JPEG has a segment form for extended XMP; PNG has none, so the two cases expect different
  // results.
  for (const auto& codec : {IFormatCodecVideo::CODEC_ID_MJPEG, IFormatCodecVideo::CODEC_ID_PNG}) {
    SCOPED_TRACE(codec);
    const std::string out = dir.File(codec == IFormatCodecVideo::CODEC_ID_PNG ? "out.png" : "out.jpg");
    WriteFile(out, Encode(MakePicture(96, 64), codec));
    m->Write(SaveSettings(out), nullptr);
    const std::string packet = ReadBack(out)->xmpPacket();
    EXPECT_NE(packet.find("A title"), std::string::npos);
    if (codec == IFormatCodecVideo::CODEC_ID_MJPEG) {
      EXPECT_NE(packet.find(guid), std::string::npos);
      // The parts written into the new JPEG, found by GUID and joined by offset, must give back
      // the original packet byte for byte.
      EXPECT_TRUE(XmpExtensionOf(ReadFile(out), guid) == extension);
    } else {
      // In the PNG the pointer is dropped from the main packet, since no extended packet goes with
      // it there.
      EXPECT_EQ(packet.find("HasExtendedXMP"), std::string::npos);
    }
  }
}

TEST(ImageMetadata, StoredTreeGivesTheSameObject) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  // The object is rebuilt only from the tree of a first object, with no file and no codec.
  const auto restored = ImageMetadata::Create(ImageMetadata::Create(jpeg.path, jpeg.codec)->GetMetadata());
  ASSERT_TRUE(restored);
  EXPECT_EQ(ExifText(*restored, IImageMetadata::TAG_ORIENTATION), "6");
  EXPECT_EQ(BlobText(restored->GetThumbnail()), jpeg.thumbnail);

  const std::string out = dir.File("restored.png");
  WriteFile(out, Encode(MakePicture(8, 8), IFormatCodecVideo::CODEC_ID_PNG));
  // The target is a PNG, so the stored EXIF must also be written into a format other than the JPEG
  // it came from.
  restored->Write(SaveSettings(out), restored->GetThumbnail());
  EXPECT_EQ(ReadBack(out)->exifData()["Exif.Image.XResolution"].toString(), "300/1");

  // Found inside a larger tree, as in a session file.
  Core::Property session("GlimraDump");
  session.SetChildT("File", jpeg.path);
  // The metadata tree sits under the IMAGE_METADATA name inside a larger tree. Create must find it
  // there.
  session.SetChild(IImageMetadata::IMAGE_METADATA, restored->GetMetadata());
  // Through the session file's text form and back.
  const std::string sessionFile = dir.File("session.json");
  {
    Core::DataOutputPtr out = Core::DataOutputFile::Create(sessionFile);
    Core::PropertySerializer::Serialize(session, *out, false);
    out->Commit();
  }
  Core::Property stored;
  // The tree is read back from the text file into a fresh property, so the thumbnail and values
  // must survive conversion to text and back.
  Core::PropertySerializer::Deserialize(stored, *Core::DataInputFile::Create(sessionFile), true);
  const auto fromSession = ImageMetadata::Create(stored);
  ASSERT_TRUE(fromSession);
  EXPECT_EQ(ExifText(*fromSession, IImageMetadata::TAG_XRESOLUTION), "300/1");
  EXPECT_EQ(BlobText(fromSession->GetThumbnail()), jpeg.thumbnail);
  const std::string out2 = dir.File("from-session.jpg");
  WriteFile(out2, Encode(MakePicture(8, 8), IFormatCodecVideo::CODEC_ID_MJPEG));
  fromSession->Write(SaveSettings(out2), fromSession->GetThumbnail());
  EXPECT_EQ(ReadBack(out2)->exifData()["Exif.Image.Model"].toString(), "Test Camera");

  // An empty property gives a null object.
  EXPECT_FALSE(ImageMetadata::Create(Core::Property()));
  // A property with another name gives a null object.
  EXPECT_FALSE(ImageMetadata::Create(Core::Property("somethingElse")));
}

TEST(ImageMetadata, StoredTypeCodesExiv2DoesNotHaveAreSkipped) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  // The tree is copied, so entries added below change only this copy, not the first object.
  Core::Property tree = ImageMetadata::Create(jpeg.path, jpeg.codec)->GetMetadata();
  // Each added entry carries its text value and a numeric type code, as the stored entries do.
  auto add = [&tree](const char* key, const char* text, long long type) {
    Core::Property& entry = tree[IImageMetadata::EXIF].SetChild(key);
    entry.SetChildT(IImageMetadata::TEXT_VALUE, std::string(text));
    entry.SetChildT(IImageMetadata::TYPE_ID, type);
  };
  // Neither -3 nor 2 to the 40th is an exiv2 type id. Both entries must be dropped without losing
  // the others.
  add("Exif.Photo.ISOSpeedRatings", "200", -3);
  add("Exif.Photo.FocalLengthIn35mmFilm", "50", 1LL << 40);
  // A valid exiv2 type id: this entry must be written.
  add("Exif.Photo.ExposureProgram", "2", Exiv2::unsignedShort);
  const auto restored = ImageMetadata::Create(tree);
  ASSERT_TRUE(restored);
  const std::string out = dir.File("out.jpg");
  WriteFile(out, Encode(MakePicture(8, 8), IFormatCodecVideo::CODEC_ID_MJPEG));
  restored->Write(SaveSettings(out), restored->GetThumbnail());
  const auto image = ReadBack(out);
  auto text = [&image](const char* key) {
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string("<none>") : it->toString();
  };
  EXPECT_EQ(text("Exif.Photo.ISOSpeedRatings"), "<none>");
  EXPECT_EQ(text("Exif.Photo.FocalLengthIn35mmFilm"), "<none>");
  EXPECT_EQ(text("Exif.Photo.ExposureProgram"), "2");
  // An untouched entry from the original file is written too, so one bad entry does not stop the
  // rest.
  EXPECT_EQ(text("Exif.Image.Model"), "Test Camera");
}

// A comment's first eight bytes name its character set; exiv2 gives one it does not know no text it
// would write again.
TEST(ImageMetadata, CommentsKeepTheirBytesWhateverTheirCharacterSet) {
  TempDir dir;
  const std::string source = dir.File("notes.jpg");
  WriteFile(source, Encode(MakePicture(16, 16), IFormatCodecVideo::CODEC_ID_MJPEG));
  // Both values are raw bytes with an eight-byte character-set header. The first header is one
  // exiv2 does not recognise.
  const std::pair<const char*, std::string> comments[] = {
      {"Exif.Photo.UserComment", std::string("XYZW\0\0\0\0a note", 14)},
      {"Exif.GPSInfo.GPSProcessingMethod", std::string("JIS\0\0\0\0\0\x1b$B$3\x1b(B", 16)}};
  {
    auto image = Exiv2::ImageFactory::open(source);
    image->readMetadata();
    Exiv2::ExifData exif;
    for (const auto& [key, bytes] : comments) {
      // An undefined-type DataValue keeps the bytes exactly, with no text conversion.
      Exiv2::DataValue value(Exiv2::undefined);
      value.read(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
      exif.add(Exiv2::ExifKey(key), &value);
    }
    image->setExifData(exif);
    image->writeMetadata();
  }
  const std::string out = dir.File("out.jpg");
  WriteFile(out, Encode(MakePicture(16, 16), IFormatCodecVideo::CODEC_ID_MJPEG));
  // The object is rebuilt from its tree, so the bytes must survive being stored there as well as
  // being read.
  const auto m = ImageMetadata::Create(ImageMetadata::Create(source, nullptr)->GetMetadata());
  m->Write(SaveSettings(out), nullptr);
  const auto image = ReadBack(out);
  for (const auto& [key, bytes] : comments) {
    SCOPED_TRACE(key);
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    ASSERT_NE(it, image->exifData().end());
    // The buffer is sized from the written entry, so a shorter or longer value fails the
    // comparison below.
    std::string written(static_cast<size_t>(it->size()), '\0');
    it->copy(reinterpret_cast<Exiv2::byte*>(&written[0]), Exiv2::littleEndian);
    EXPECT_EQ(written, bytes);
  }
}

TEST(ImageMetadata, PngCommentChunkIsTheComment) {
  TempDir dir;
  std::string png = BlobText(Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_PNG));
  // Offset 33 is just past the 8-byte PNG signature and the 25-byte IHDR chunk. The text is split
  // after \xDF because a hex escape would otherwise take in the following e.
  png.insert(33, PngChunk("tEXt", std::string("Comment\0Gr\xFC\xDF" "e", 13)));  // Latin-1, as tEXt holds it
  const std::string path = dir.File("comment.png");
  WriteFile(path, png);
  const auto m = ImageMetadata::Create(path, nullptr);
  // The Latin-1 bytes of the tEXt chunk come back as UTF-8 text.
  EXPECT_EQ(Core::GetValue<std::string>(m->GetMetadata()[IImageMetadata::COMMENT]), "Gr\u00FC\u00DFe");

  const std::string jpeg = dir.File("saved.jpg");
  WriteFile(jpeg, Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_MJPEG));
  m->Write(SaveSettings(jpeg), nullptr);
  // The comment read from a PNG is written into the JPEG as its comment.
  EXPECT_EQ(ReadBack(jpeg)->comment(), "Gr\u00FC\u00DFe");
}

// Every packed text chunk is unpacked to find the comment: each at its size, not into room for the
// largest comment (a file of many small chunks took seconds a few megabytes).
TEST(ImageMetadata, ManySmallPackedTextChunksAreUnpackedAtTheirSize) {
  TempDir dir;
  std::string png = BlobText(Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_PNG));
  std::string chunks;
  // Each chunk holds 16 bytes of data, 28 with its header and CRC, so 2000 of them add 56000
  // bytes. All use the keyword Title, so none is the comment.
  for (int i = 0; i < 2000; ++i) chunks += PngChunk("zTXt", std::string("Title\0\0\x78\x9c\xab\0\0\0\x79\0\x79", 16));
  // The last chunk, under the keyword Comment, is the one whose text must be found.
  png.insert(33, chunks + PngChunk("zTXt", std::string("Comment\0\0\x78\x9c\xab\0\0\0\x79\0\x79", 18)));
  const std::string path = dir.File("many.png");
  WriteFile(path, png);
  const size_t before = g_newBytes;
  const auto m = ImageMetadata::Create(path, nullptr);
  // Allocation during Create must stay below 64 times the file size.
  EXPECT_LT(g_newBytes - before, 64 * png.size());
  EXPECT_EQ(Core::GetValue<std::string>(m->GetMetadata()[IImageMetadata::COMMENT]), "x");
}

TEST(ImageMetadata, Latin1CommentBecomesUtf8InAPng) {
  TempDir dir;
  Core::Property tree(IImageMetadata::IMAGE_METADATA);
  // The comment is stored as Latin-1 bytes directly in the tree, with no file read.
  tree.SetChildT(IImageMetadata::COMMENT, std::string("Caf\xE9"));
  const std::string path = dir.File("picture.png");
  WriteFile(path, Encode(MakePicture(8, 8), IFormatCodecVideo::CODEC_ID_PNG));
  ImageMetadata::Create(tree)->Write(SaveSettings(path), nullptr);
  // PNG text is written as UTF-8, so the byte E9 comes back as é.
  EXPECT_EQ(ReadBack(path)->comment(), "Caf\u00E9");
}

TEST(ImageMetadata, DamagedPngTextChunkCostsOnlyItself) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const std::string path = dir.File("picture.png");
  WriteFile(path, Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_PNG));
  // The PNG first gets the camera metadata: EXIF, XMP and the comment.
  ImageMetadata::Create(jpeg.path, jpeg.codec)->Write(SaveSettings(path), nullptr);
  std::string png = ReadFile(path);
  // The chunk is 18 bytes: the keyword Title and its NUL, a compression-method byte, then data
  // that does not inflate.
  png.insert(33, PngChunk("zTXt", std::string("Title\0\0not deflate", 18)));
  WriteFile(path, png);

  const auto m = ImageMetadata::Create(path, nullptr);
  // EXIF read from the same file is unaffected by the broken chunk.
  EXPECT_EQ(Text(m->GetTag(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, "Model")), "Test Camera");
  EXPECT_NE(Core::GetValue<std::string>(m->GetMetadata()[IImageMetadata::XMP_PACKET]).find("A title"), std::string::npos);
}

TEST(ImageMetadata, DamagedJpegColourProfileCostsOnlyItself) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  // One chunk of one, declaring a profile of 2 GB.
  const std::string icc = std::string("ICC_PROFILE\0\1\1\x7f\xff\xff\xff", 18) + std::string(200, 'x');
  std::string bytes = ReadFile(jpeg.path);
  // An APP2 segment inserted after start-of-image, with the same length rule as the XMP segments:
  // the length includes its own two bytes.
  bytes.insert(2, std::string("\xff\xe2") + char((icc.size() + 2) >> 8) + char((icc.size() + 2) & 0xFF) + icc);
  WriteFile(jpeg.path, bytes);

  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  EXPECT_EQ(ExifText(*m, "Model"), "Test Camera");
  // The comment stored elsewhere in the same JPEG is still read.
  EXPECT_EQ(Core::GetValue<std::string>(m->GetMetadata()[IImageMetadata::COMMENT]), "a comment");
}

TEST(ImageMetadata, ManyLargeValuesKeepTheTreeBounded) {
  TempDir dir;
  const std::string path = dir.File("picture.tif");
  WriteFile(path, Encode(MakePicture(8, 8), IFormatCodecVideo::CODEC_ID_TIFF));
  {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // Starts from the TIFF's own EXIF rather than a fresh block, so the tags describing the image
    // layout stay in place when it is written again.
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(6);
    const std::vector<Exiv2::byte> bytes(250 * 1024, 7);
    for (int i = 0; i < 24; ++i) {
      Exiv2::DataValue value(bytes.data(), static_cast<long>(bytes.size()));
      // Twenty-four tags numbered upward from 0xC000, each 250 KiB, about 6 MB in all.
      exif.add(Exiv2::ExifKey(static_cast<uint16_t>(0xC000 + i), "Image"), &value);
    }
    image->setExifData(exif);
    image->writeMetadata();
  }
  const auto m = ImageMetadata::Create(path, nullptr);
  EXPECT_EQ(ExifText(*m, IImageMetadata::TAG_ORIENTATION), "6");
  size_t large = 0;
  // An entry counts when its text is longer than the 250 KiB of raw bytes, which only the large
  // tags can be.
  for (const Core::Property& entry : m->GetMetadata()[IImageMetadata::EXIF]) large += Text(entry).size() > 250 * 1024;
  EXPECT_GT(large, 0u);
  // Some large values are kept and some are not.
  EXPECT_LT(large, 24u);
}

TEST(ImageMetadata, MissingFileGivesAnEmptyObject) {
  TempDir dir;
  const auto m = ImageMetadata::Create(dir.File("gone.jpg"), nullptr);
  ASSERT_TRUE(m);
  // A missing file gives an object with an empty tree rather than a null one.
  EXPECT_EQ(m->GetMetadata().Count(), 0u);
  EXPECT_EQ(m->GetTag("Exif", "Image", "Orientation").GetType(), PT_NONE);
  EXPECT_FALSE(m->GetThumbnail());
}

TEST(ImageMetadata, FormatsWithoutMetadataAreSkippedSilently) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  const std::pair<const char*, const char*> formats[] = {
      {IFormatCodecVideo::CODEC_ID_BMP, "bmp"}, {IFormatCodecVideo::CODEC_ID_PCX, "pcx"},
      {IFormatCodecVideo::CODEC_ID_TARGA, "tga"}, {IFormatCodecVideo::CODEC_ID_DPX, "dpx"},
      {IFormatCodecVideo::CODEC_ID_PPM, "ppm"}, {IFormatCodecVideo::CODEC_ID_PGM, "pgm"},
      {IFormatCodecVideo::CODEC_ID_PBM, "pbm"}, {IFormatCodecVideo::CODEC_ID_XBM, "xbm"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.first);
    const std::string path = dir.File(std::string("picture.") + f.second);
    WriteFile(path, Encode(MakePicture(12, 8), f.first));
    const std::string before = ReadFile(path);
    // Writing metadata into these formats must not throw.
    EXPECT_NO_THROW(m->Write(SaveSettings(path), m->GetThumbnail()));
    // Each file must stay byte for byte as encoded.
    EXPECT_EQ(ReadFile(path), before);
  }
}

TEST(ImageMetadata, TiffKeepsItsLayoutWhenExifIsWritten) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  const std::string path = dir.File("picture.tif");
  auto codec = IFormatCodecVideo::Create();
  codec->SetSettings(CodecSettings(IFormatCodecVideo::CODEC_ID_TIFF));
  Core::Property encoder = codec->GetEncoderSettings();
  // LZW compression and an odd size of 33 x 17 give a layout that rewriting the file must keep.
  encoder.SetChildT("compression_algo", std::string("lzw"));
  codec->SetEncoderSettings(encoder);
  WriteFile(path, Encode(MakePicture(33, 17), codec->GetSettings()));
  m->Write(SaveSettings(path), m->GetThumbnail());

  const Decoded d = DecodeFile(path);
  ASSERT_TRUE(d.frame);
  // A difference of 0.0 means the pixels are unchanged after the metadata write.
  EXPECT_EQ(DiffToPicture(d.frame), 0.0);
  const auto tiff = ImageMetadata::Create(path, d.codec);
  EXPECT_EQ(ExifText(*tiff, IImageMetadata::TAG_ORIENTATION), "6");
  // The compression value comes from the TIFF's own layout, not from the JPEG source, which had
  // none.
  EXPECT_EQ(ExifText(*tiff, IImageMetadata::TAG_COMPRESSION), "5");
  // A TIFF carries the comment as its description.
  EXPECT_EQ(ExifText(*tiff, "ImageDescription"), "a comment");

  // A TIFF's layout tags never travel into another file.
  const std::string jpg = dir.File("from-tiff.jpg");
  WriteFile(jpg, Encode(MakePicture(33, 17), IFormatCodecVideo::CODEC_ID_MJPEG));
  // The object read from the TIFF now holds its layout tags and must leave them out of the JPEG.
  tiff->Write(SaveSettings(jpg), nullptr);
  auto image = ReadBack(jpg);
  EXPECT_EQ(image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Compression")), image->exifData().end());
  EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), 6);
}

// Each written format carries what other readers require of it: a PNG's colour profile under a
// name and its EXIF in the standard's chunk, a JPEG thumbnail's resolution, a TIFF with no second
// directory and no JPEG-only tags.
TEST(ImageMetadata, WrittenFilesCarryWhatOtherReadersRequire) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  std::string profile(256, 'p');
  // An ICC header begins with the profile's big-endian size.
  profile.replace(0, 4, std::string("\0\0\x01\0", 4));  // its own size, 256
  // Bytes 36 to 39 hold the ICC header signature.
  profile.replace(36, 4, "acsp");
  {
    auto image = ReadBack(jpeg.path);
    // A JPEG-only tag, added so the TIFF check below can require its absence.
    image->exifData()["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
    Exiv2::DataBuf bytes(reinterpret_cast<const Exiv2::byte*>(profile.data()), long(profile.size()));
    image->setIccProfile(bytes);
    image->writeMetadata();
  }
  const auto m = ImageMetadata::Create(jpeg.path, jpeg.codec);
  const auto written = [&](const char* name, const char* codec) {
    const std::string path = dir.File(name);
    WriteFile(path, Encode(MakePicture(40, 30), codec));
    m->Write(SaveSettings(path), m->GetThumbnail());
    return path;
  };

  // The thumbnail resolution must be present and must equal the main picture's 300/1 dpi.
  auto jpgImage = ReadBack(written("out.jpg", IFormatCodecVideo::CODEC_ID_MJPEG));
  Exiv2::ExifData& exif = jpgImage->exifData();
  EXPECT_EQ(exif["Exif.Thumbnail.XResolution"].toString(), "300/1");
  EXPECT_EQ(exif["Exif.Thumbnail.YResolution"].toString(), "300/1");
  EXPECT_EQ(exif["Exif.Thumbnail.ResolutionUnit"].toLong(), 2);

  const std::string png = ReadFile(written("out.png", IFormatCodecVideo::CODEC_ID_PNG));
  std::vector<std::string> names;
  int exifChunks = 0;
  // PNG chunks start after the 8-byte signature. Each takes 12 bytes of length, type and CRC plus
  // its data, and the walk stops at the first IDAT.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint8_t(png[at + 1]) << 16 |
                            uint8_t(png[at + 2]) << 8 | uint8_t(png[at + 3]);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IDAT") break;
    // The profile name runs from the chunk data to its first NUL.
    if (type == "iCCP") names.push_back(png.substr(at + 8, png.find('\0', at + 8) - at - 8));
    exifChunks += type == "eXIf";
    at += 12 + size_t(length);
  }
  EXPECT_EQ(exifChunks, 1);
  // EXIF must go only in eXIf, not also as a text chunk.
  EXPECT_EQ(png.find("Raw profile type exif"), std::string::npos);
  ASSERT_EQ(names.size(), 1u) << "one profile, before the pixels";
  EXPECT_GE(names[0].size(), 1u);
  // A PNG keyword is 1 to 79 bytes long.
  EXPECT_LE(names[0].size(), 79u);
  auto pngImage = ReadBack(dir.File("out.png"));
  ASSERT_TRUE(pngImage->iccProfileDefined());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pngImage->iccProfile()->pData_), pngImage->iccProfile()->size_),
            profile);
  // The EXIF in the PNG must be read back by ImageMetadata itself, not only by exiv2.
  EXPECT_EQ(ImageMetadata::Create(dir.File("out.png"), nullptr)->GetMetadata()[IImageMetadata::EXIF]["Exif.Image.Model"]
                [IImageMetadata::TEXT_VALUE]
                .GetString(),
            "Test Camera");

  const std::string tif = written("out.tif", IFormatCodecVideo::CODEC_ID_TIFF);
  const std::string t = ReadFile(tif);
  ASSERT_EQ(t.compare(0, 2, "II"), 0);
  const auto u32 = [&t](size_t o) {
    return uint32_t(uint8_t(t[o])) | uint8_t(t[o + 1]) << 8 | uint8_t(t[o + 2]) << 16 |
           uint32_t(uint8_t(t[o + 3])) << 24;
  };
  // Offset 4 of a little-endian TIFF holds the offset of the first directory.
  const uint32_t first = u32(4);
  const size_t entries = uint8_t(t[first]) | uint8_t(t[first + 1]) << 8;
  // Each directory entry is 12 bytes after a 2-byte count. For 10 entries, the next-directory
  // offset sits at first + 122 and must be zero.
  EXPECT_EQ(u32(first + 2 + 12 * entries), 0u) << "a second directory";
  auto tiffImage = ReadBack(tif);
  Exiv2::ExifData& tiffExif = tiffImage->exifData();
  // The JPEG-only tag is left out of the TIFF while other EXIF tags, such as Model, are written.
  EXPECT_EQ(tiffExif.findKey(Exiv2::ExifKey("Exif.Photo.ComponentsConfiguration")), tiffExif.end());
  EXPECT_EQ(tiffExif["Exif.Image.Model"].toString(), "Test Camera");
}

// Found by the fuzz target: exiv2 took these bytes for a QuickTime movie and never came back.
TEST(ImageMetadata, NonPictureFilesAreNotParsed) {
  TempDir dir;
  std::string bytes(151, '\0');
  const unsigned char head[] = {0x40, 0x00, 0x00, 0x14, 'f', 't', 'y', 'p', 'j', 'p', 'a', 0x27, 9, 9, 9, 9};
  std::copy(std::begin(head), std::end(head), bytes.begin());
  bytes[0x27] = 0x0a;
  bytes[0x39] = static_cast<char>(0xf3);
  for (int i = 0x3a; i < 0x3d; ++i) bytes[i] = static_cast<char>(0xff);
  const unsigned char tail[] = {0xff, 0xff, 0xff, 0xf7, 0x00, 0x00, 0x09, 0x5a, 0xff};
  std::copy(std::begin(tail), std::end(tail), bytes.end() - 9);
  const std::string path = dir.File("movie.jpg");
  WriteFile(path, bytes);
  ASSERT_EQ(Exiv2::ImageFactory::getType(path), 22);  // exiv2 takes it for a QuickTime movie
  const auto m = ImageMetadata::Create(path, nullptr);
  ASSERT_TRUE(m);
  // No EXIF subtree is created for this file.
  EXPECT_FALSE(m->GetMetadata().ChildExists(IImageMetadata::EXIF));
  EXPECT_NO_THROW(m->Write(SaveSettings(path), nullptr));
  // Write must leave the file exactly as it was.
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(ImageMetadata, DecoderNeverTurnsThePicture) {
  TempDir dir;
  const CameraJpeg jpeg = MakeCameraJpeg(dir, "camera.jpg");
  const Decoded d = DecodeFile(jpeg.path);
  EXPECT_EQ(d.frame->GetWidth(), 96u);
  // The decoded size stays 96 x 64 despite orientation 6 in the file.
  EXPECT_EQ(d.frame->GetHeight(), 64u);
}

#pragma GCC diagnostic pop
