// What a save keeps of the opened file's metadata beyond the common tags.
#include "SaveTestSupport.h"

using namespace SaveTest;

namespace {

std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t b = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) b |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) b |= uint8_t(bytes[i + 2]);
    out += digits[(b >> 18) & 63];
    out += digits[(b >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(b >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[b & 63] : '=';
  }
  return out;
}

// A minimal colour profile: a 132-byte header whose size field and signature are right, no tags.
std::string Profile() {
  std::string profile(132, '\0');
  profile[3] = char(132);
  profile.replace(36, 4, "acsp");
  for (size_t i = 40; i < 100; ++i) profile[i] = char(i * 7);
  return profile;
}

Property ExifText(const std::string& key, const std::string& text) {
  Property entry(key);
  entry.SetChildT(IImageMetadata::TEXT_VALUE, text);
  entry.SetChildT(IImageMetadata::TYPE_ID, 7LL);  // stored as undefined bytes
  return entry;
}

std::string TextOf(const Property& tree, const std::string& key) {
  const auto exif = tree.FindChild(IImageMetadata::EXIF);
  if (exif == tree.end() || !exif->ChildExists(key)) return "";
  return Zentor::Core::GetValue<std::string>((*exif)[key][IImageMetadata::TEXT_VALUE]);
}

TEST(MetadataKept, ColourProfileAndCommentTextsSurviveOpenAndSave) {
  TempFolder folder;
  const std::string source = folder.File("source.jpg");
  WriteImage(source, Filled(AV_PIX_FMT_RGB24, 40, 30, {90, 120, 200}), IFormatCodecVideo::CODEC_ID_MJPEG);
  Property tree(IImageMetadata::IMAGE_METADATA);
  tree.SetChildT(IImageMetadata::ICC_PROFILE, Base64(Profile()));
  Property& exif = tree.SetChild(IImageMetadata::EXIF);
  exif.AppendChild(ExifText("Exif.Photo.UserComment", "charset=Ascii A note"));
  exif.AppendChild(ExifText("Exif.GPSInfo.GPSProcessingMethod", "charset=Ascii GPS"));
  exif.AppendChild(ExifText("Exif.GPSInfo.GPSAreaInformation", "charset=Ascii Harbour"));
  Property settings(IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(IFormatFile::TAG_FILENAME, source);
  Zentor::Proc::ImageMetadata::Create(tree)->Write(settings, nullptr);

  Engine engine(folder, source);
  for (const auto& format : {std::make_pair(IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"),
                             std::make_pair(IFormatCodecVideo::CODEC_ID_PNG, "png"),
                             std::make_pair(IFormatCodecVideo::CODEC_ID_TIFF, "tif")}) {
    SCOPED_TRACE(format.second);
    const std::string path = folder.File(std::string("kept.") + format.second);
    engine->Save(SaveSettings(path, format.first, format.second));
    ASSERT_TRUE(engine.core.errors.empty());
    const Property saved = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetMetadata();
    ASSERT_TRUE(saved.ChildExists(IImageMetadata::ICC_PROFILE));
    EXPECT_EQ(Zentor::Core::GetValue<std::string>(saved[IImageMetadata::ICC_PROFILE]), Base64(Profile()));
    EXPECT_EQ(TextOf(saved, "Exif.Photo.UserComment"), "charset=Ascii A note");
    EXPECT_EQ(TextOf(saved, "Exif.GPSInfo.GPSProcessingMethod"), "charset=Ascii GPS");
    EXPECT_EQ(TextOf(saved, "Exif.GPSInfo.GPSAreaInformation"), "charset=Ascii Harbour");
  }
}

// A grey or CMYK picture is saved in RGB: a profile of the file's own colour space would no longer
// fit the samples, and readers reject such a file or apply the profile to the wrong samples.
TEST(MetadataKept, ColourProfileForAnotherColourSpaceIsLeftOut) {
  TempFolder folder;
  struct Source {
    const char* space;
    AVPixelFormat format;
    std::vector<uint8_t> pixel;
  };
  for (const Source& s : {Source{"GRAY", AV_PIX_FMT_GRAY8, {90}}, Source{"RGB ", AV_PIX_FMT_RGB24, {90, 90, 90}}}) {
    SCOPED_TRACE(s.space);
    const std::string source = folder.File("source.png");
    WriteImage(source, Filled(s.format, 40, 30, s.pixel), IFormatCodecVideo::CODEC_ID_PNG);
    std::string profile = Profile();
    profile.replace(16, 4, s.space);
    Property tree(IImageMetadata::IMAGE_METADATA);
    tree.SetChildT(IImageMetadata::ICC_PROFILE, Base64(profile));
    Property settings(IImageMetadata::SAVE_SETTINGS);
    settings.SetChildT(IFormatFile::TAG_FILENAME, source);
    Zentor::Proc::ImageMetadata::Create(tree)->Write(settings, nullptr);
    ASSERT_TRUE(Zentor::Proc::ImageMetadata::Create(source, nullptr)->GetMetadata().ChildExists(
        IImageMetadata::ICC_PROFILE));

    Engine engine(folder, source);
    for (const auto& format : {std::make_pair(IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"),
                               std::make_pair(IFormatCodecVideo::CODEC_ID_PNG, "png"),
                               std::make_pair(IFormatCodecVideo::CODEC_ID_TIFF, "tif")}) {
      SCOPED_TRACE(format.second);
      const std::string path = folder.File(std::string("saved.") + format.second);
      engine->Save(SaveSettings(path, format.first, format.second));
      ASSERT_TRUE(engine.core.errors.empty());
      const Property saved = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetMetadata();
      EXPECT_EQ(saved.ChildExists(IImageMetadata::ICC_PROFILE), std::string(s.space) == "RGB ");
    }
  }
}

constexpr const char* NOTE = "charset=Ascii A note";

// Writes tree's metadata, with a short EXIF note beside it, into the picture file at path.
void WriteWithNote(Property tree, const std::string& path) {
  tree.SetChild(IImageMetadata::EXIF).AppendChild(ExifText("Exif.Photo.UserComment", NOTE));
  Property settings(IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(IFormatFile::TAG_FILENAME, path);
  settings.SetChildT(IImageMetadata::SAVE_COMMENT, true);
  Zentor::Proc::ImageMetadata::Create(tree)->Write(settings, nullptr);
}

// Opens source in an engine and saves it as a JPEG without an error; the JPEG's metadata.
Property SavedAsJpeg(TempFolder& folder, const std::string& source) {
  Engine engine(folder, source);
  const std::string path = folder.File("large.jpg");
  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  EXPECT_TRUE(engine.core.errors.empty());
  EXPECT_TRUE(Decode(path));
  return Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetMetadata();
}

// An XMP packet or a comment larger than a JPEG segment (a picture edited elsewhere may carry its
// whole history) is left out of a JPEG; the picture and its other metadata are still saved.
TEST(MetadataKept, BlocksTooLargeForAJpegSegmentDoNotStopTheSave) {
  TempFolder folder;
  const std::string source = folder.File("source.png");
  WriteImage(source, Filled(AV_PIX_FMT_RGB24, 40, 30, {90, 120, 200}), IFormatCodecVideo::CODEC_ID_PNG);
  const std::string xmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:source>" +
      std::string(70000, 'h') + "</dc:source></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  for (const char* block : {IImageMetadata::XMP_PACKET, IImageMetadata::COMMENT}) {
    SCOPED_TRACE(block);
    Property tree(IImageMetadata::IMAGE_METADATA);
    tree.SetChildT(block, block == IImageMetadata::XMP_PACKET ? xmp : std::string(70000, 'c'));
    WriteWithNote(tree, source);
    const Property saved = SavedAsJpeg(folder, source);
    EXPECT_FALSE(saved.ChildExists(block));
    EXPECT_EQ(TextOf(saved, "Exif.Photo.UserComment"), NOTE);
  }
}

// An EXIF block larger than a JPEG segment (it fits a PNG or a TIFF) loses its largest values in a
// JPEG; the picture and the other values are saved.
TEST(MetadataKept, ExifTooLargeForAJpegSegmentLosesItsLargestValues) {
  TempFolder folder;
  const std::string source = folder.File("source.png");
  WriteImage(source, Filled(AV_PIX_FMT_RGB24, 40, 30, {90, 120, 200}), IFormatCodecVideo::CODEC_ID_PNG);
  Property tree(IImageMetadata::IMAGE_METADATA);
  Property& exif = tree.SetChild(IImageMetadata::EXIF);
  for (const char* key : {"Exif.Image.ImageDescription", "Exif.Image.Make", "Exif.Image.Model", "Exif.Image.Software",
                          "Exif.Image.Artist", "Exif.Image.Copyright", "Exif.Image.DocumentName", "Exif.Image.PageName",
                          "Exif.Image.HostComputer", "Exif.Photo.ImageUniqueID", "Exif.Photo.CameraOwnerName",
                          "Exif.Photo.BodySerialNumber", "Exif.Photo.LensMake", "Exif.Photo.LensModel",
                          "Exif.Photo.LensSerialNumber", "Exif.Image.TargetPrinter", "Exif.Image.InkNames",
                          "Exif.Image.ImageHistory", "Exif.Photo.SpectralSensitivity", "Exif.Image.ImageID"}) {
    Property entry(key);
    entry.SetChildT(IImageMetadata::TEXT_VALUE, std::string(3900, 'a'));
    entry.SetChildT(IImageMetadata::TYPE_ID, 2LL);  // text
    exif.AppendChild(std::move(entry));
  }
  WriteWithNote(tree, source);
  const Property saved = SavedAsJpeg(folder, source);
  EXPECT_EQ(TextOf(saved, "Exif.Photo.UserComment"), NOTE);
  size_t large = 0;
  for (const Property& entry : exif) large += TextOf(saved, entry.GetName()).size() == 3900;
  EXPECT_GT(large, 10u);
}

// exiv2 writes an IPTC block of more than 64618 bytes, or a comment of more than 131072, into a PNG
// but cannot read that PNG's metadata back at all; such a block is left out and the rest stays
// readable.
TEST(MetadataKept, BlocksTooLargeToBeReadBackFromAPngAreLeftOut) {
  TempFolder folder;
  const std::string path = folder.File("keywords.png");
  // 994 keywords of 60 characters and one of 3 or 4: 64618 or 64619 bytes of IPTC.
  for (size_t last : {3, 4}) {
    SCOPED_TRACE(last);
    WriteImage(path, Filled(AV_PIX_FMT_RGB24, 40, 30, {90, 120, 200}), IFormatCodecVideo::CODEC_ID_PNG);
    Property tree(IImageMetadata::IMAGE_METADATA);
    Property& iptc = tree.SetChild(IImageMetadata::IPTC);
    for (int i = 0; i < 995; ++i) {
      std::string keyword = std::to_string(i);
      keyword.resize(i < 994 ? 60 : last, 'k');
      Property entry("Iptc.Application2.Keywords");
      entry.SetChildT(IImageMetadata::TEXT_VALUE, keyword);
      entry.SetChildT(IImageMetadata::TYPE_ID, 0x10000LL);  // exiv2's string
      iptc.AppendChild(std::move(entry));
    }
    WriteWithNote(tree, path);
    ASSERT_TRUE(Decode(path));
    const Property saved = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetMetadata();
    EXPECT_EQ(TextOf(saved, "Exif.Photo.UserComment"), NOTE);
    const auto kept = saved.FindChild(IImageMetadata::IPTC);
    EXPECT_EQ(kept == saved.end() ? 0u : kept->Count(), last == 3 ? 995u : 0u);
  }
  // A comment goes into a text chunk of its own, read back into as many bytes.
  for (size_t size : {131072, 131073}) {
    SCOPED_TRACE(size);
    WriteImage(path, Filled(AV_PIX_FMT_RGB24, 40, 30, {90, 120, 200}), IFormatCodecVideo::CODEC_ID_PNG);
    Property tree(IImageMetadata::IMAGE_METADATA);
    tree.SetChildT(IImageMetadata::COMMENT, std::string(size, 'c'));
    WriteWithNote(tree, path);
    const Property saved = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetMetadata();
    EXPECT_EQ(TextOf(saved, "Exif.Photo.UserComment"), NOTE);
    EXPECT_EQ(saved.ChildExists(IImageMetadata::COMMENT), size == 131072);
  }
}

}  // namespace
