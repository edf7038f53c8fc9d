/*
 * Saves pictures opened or set in an Engine to many formats, then decodes the files and reads
 * their metadata with ImageMetadata to check pixels, orientation, print resolution, subject tags
 * and thumbnails. Small helpers read EXIF values as text and decode a saved file's thumbnail
 * through a JPEG written in the temporary folder. They also read little-endian header fields.
 * Failures are checked through engine.core.errors, which gains one entry per failed save and whose
 * entries Rethrow raises again. The undo store's saved mark and the effect count show whether a
 * save counted. FailingMetadata replaces the engine's metadata object so that a save fails partway
 * through writing.
 */
#include "SaveTestSupport.h"

#include "Proc/Interfaces/IEffectCrop.h"
#include "Proc/Interfaces/IRotate.h"

using namespace SaveTest;

namespace {

std::string OrientationOf(const std::string& path) {
  const Property tag =
      Zentor::Proc::ImageMetadata::Create(path, nullptr)
          ->GetTag(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_ORIENTATION);
  if (Zentor::Core::IsEmptyProperty(tag)) return "";
  return Zentor::Core::PropertyValueToString(tag[IImageMetadata::TEXT_VALUE]);
}

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Reads from offset + 3 down to offset, so the first byte ends up lowest: bytes 23 2E 00 00
  // (hex) give 0x2E23 = 11811; at() throws if the file is too short.
  for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(bytes.at(offset + size_t(i)));
  return value;
}

// The thumbnail of a written file, decoded; null when it has none.
DataVideoPtr ThumbnailOf(const TempFolder& folder, const std::string& path) {
  // A null blob means the file has no thumbnail.
  const BlobPtr bytes = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetThumbnail();
  if (!bytes) return DataVideoPtr();
  const std::string file = folder.File("thumbnail.jpg");
  // Every call writes the same thumbnail.jpg, so each decode overwrites the previous one.
  Zentor::Core::WriteWholeFileAtomic(file, bytes->Data(), bytes->Size());
  return Decode(file);
}

// An empty frame-info property that the tests pass to SetPicture, sometimes with pass-through
// settings added.
Property FrameInfo() { return Property(Glimra::IGlimraUndo::TAG_FRAME_INFO); }

// A 40 x 20 JPEG whose metadata holds the given EXIF values.
std::string JpegWithExif(const TempFolder& folder, const std::string& name,
                         std::initializer_list<std::pair<const char*, const char*>> values) {
  const std::string path = folder.File(name);
  WriteImage(path, Filled(AV_PIX_FMT_RGB24, 40, 20, {255, 0, 0}), IFormatCodecVideo::CODEC_ID_MJPEG);
  Property settings(IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT(IFormatFile::TAG_FILENAME, path);
  Property& replace = settings.SetChild(IImageMetadata::REPLACE_SETTINGS);
  // Each pair becomes one replace entry with a string value, written into the file in a single
  // metadata write.
  for (const auto& [key, value] : values) replace.SetChildT(key, std::string(value));
  Zentor::Proc::ImageMetadata::Create(path, nullptr)->Write(settings, nullptr);
  return path;
}

std::string ExifOf(const std::string& path, const char* group, const char* tag) {
  const Property entry = Zentor::Proc::ImageMetadata::Create(path, nullptr)->GetTag(IImageMetadata::FAMILY_EXIF, group, tag);
  if (Zentor::Core::IsEmptyProperty(entry)) return "<none>";
  return Zentor::Core::PropertyValueToString(entry[IImageMetadata::TEXT_VALUE]);
}

Property EffectPreset(const char* classId) {
  // The preset is named after its class id and also carries it under KEY_CLASS_ID.
  Property preset(classId);
  preset.SetChildT(Zentor::Conf::IPreset::KEY_CLASS_ID, std::string(classId));
  return preset;
}

class Saving : public ::testing::Test {
 protected:
  // A PNG of one colour, opened in a new engine.
  std::string RedPng(uint32_t width = 24, uint32_t height = 16) {
    // Only writes the file and returns its path; each call overwrites the same red.png, and the
    // tests open it in their own Engine.
    const std::string path = folder.File("red.png");
    WriteImage(path, Filled(AV_PIX_FMT_RGB24, width, height, {255, 0, 0}), IFormatCodecVideo::CODEC_ID_PNG);
    return path;
  }
  TempFolder folder;
};

TEST(ThumbnailSize, LongerSideBecomes160) {
  struct Case {
    uint32_t w, h, tw, th;
  };
  // Small pictures are scaled up too (1 x 1 gives 160 x 160); the cases show the shorter side
  // coming out even and at least 2: 1001 x 999 gives 158, not 159, and 262144 x 1 gives 2.
  const Case cases[] = {{4000, 3000, 160, 120}, {3000, 4000, 120, 160}, {100, 50, 160, 80},
                        {333, 100, 160, 48},    {1001, 999, 160, 158},  {160, 160, 160, 160},
                        {1000, 3, 160, 2},      {1, 1, 160, 160},       {262144, 1, 160, 2}};
  for (const Case& c : cases) {
    uint32_t tw = 0;
    uint32_t th = 0;
    IOHelperSave::ThumbnailSize(c.w, c.h, 160, tw, th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
  }
}

TEST_F(Saving, RedPictureDecodesBackRedInEveryFormat) {
  Engine engine(folder, RedPng());
  struct Format {
    const char* codec;
    const char* extension;
    int tolerance;
  };
  // JPEG is lossy, so its red may drift up to 8 levels; every other format must give back the
  // exact colour.
  const Format formats[] = {
      {IFormatCodecVideo::CODEC_ID_PNG, "png", 0},   {IFormatCodecVideo::CODEC_ID_MJPEG, "jpg", 8},
      {IFormatCodecVideo::CODEC_ID_BMP, "bmp", 0},   {IFormatCodecVideo::CODEC_ID_TIFF, "tif", 0},
      {IFormatCodecVideo::CODEC_ID_TARGA, "tga", 0}, {IFormatCodecVideo::CODEC_ID_PCX, "pcx", 0},
      {IFormatCodecVideo::CODEC_ID_DPX, "dpx", 0},   {IFormatCodecVideo::CODEC_ID_PPM, "ppm", 0}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.extension);
    const std::string path = folder.File(std::string("out.") + format.extension);
    engine->Save(SaveSettings(path, format.codec, format.extension));
    ASSERT_TRUE(engine.core.errors.empty());
    const DataVideoPtr decoded = Decode(path);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->GetWidth(), 24u);
    ASSERT_EQ(decoded->GetHeight(), 16u);
    // Every fifth row and seventh column are sampled: 4 rows by 4 columns of the 24 x 16 picture.
    for (uint32_t y = 0; y < 16; y += 5) {
      for (uint32_t x = 0; x < 24; x += 7) {
        const uint8_t* p = Pixel(*decoded, x, y, 3);
        EXPECT_GE(p[0], 255 - format.tolerance);
        EXPECT_LE(p[1], format.tolerance);
        EXPECT_LE(p[2], format.tolerance);
      }
    }
  }
}

TEST_F(Saving, PaddingByteOfBgr0NeverBecomesAlpha) {
  Engine engine(folder, RedPng());
  // Blue with a padding byte of 0: read as alpha it would make the picture invisible.
  SetPicture(engine, FrameInfo(), Filled(AV_PIX_FMT_BGR0, 12, 10, {255, 0, 0, 0}));
  struct Target {
    const char* codec;
    const char* extension;
  };
  for (const Target& target :
       {Target{IFormatCodecVideo::CODEC_ID_PNG, "png"}, Target{IFormatCodecVideo::CODEC_ID_TIFF, "tif"},
        Target{IFormatCodecVideo::CODEC_ID_TARGA, "tga"}, Target{"nosuchcodec", "png"}}) {
    SCOPED_TRACE(target.codec);
    const std::string path = folder.File(std::string("opaque.") + target.extension);
    engine->Save(SaveSettings(path, target.codec, target.extension));
    ASSERT_TRUE(engine.core.errors.empty());
    // Decoded as BGRA so the alpha byte can be read: p[0] is blue, p[2] red, p[3] alpha.
    const DataVideoPtr decoded = Decode(path, AV_PIX_FMT_BGRA);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->GetPixelFormat(), AV_PIX_FMT_BGRA);
    const uint8_t* p = Pixel(*decoded, 5, 5, 4);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
  }
}

TEST_F(Saving, TurnedPictureIsWrittenWithNormalOrientation) {
  // Left half red, right half blue; EXIF says "turn 90 degrees clockwise to view".
  DataVideoPtr picture = Filled(AV_PIX_FMT_RGB24, 40, 20, {255, 0, 0});
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 20; x < 40; ++x) {
      // Pixel gives a const pointer; the cast lets the test paint the right half blue in place.
      uint8_t* p = const_cast<uint8_t*>(Pixel(*picture, x, y, 3));
      p[0] = 0;
      p[2] = 255;
    }
  }
  const std::string source = folder.File("turned.jpg");
  WriteImage(source, picture, IFormatCodecVideo::CODEC_ID_MJPEG);
  {
    Property settings(IImageMetadata::SAVE_SETTINGS);
    settings.SetChildT(IFormatFile::TAG_FILENAME, source);
    // Orientation 6 is written under its full EXIF key, so the file's pixels are stored sideways
    // relative to how it is viewed.
    settings.SetChild(IImageMetadata::REPLACE_SETTINGS)
        .SetChildT(IImageMetadata::GetKey(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE,
                                          IImageMetadata::TAG_ORIENTATION),
                   std::string("6"));
    Zentor::Proc::ImageMetadata::Create(source, nullptr)->Write(settings, nullptr);
  }
  ASSERT_EQ(OrientationOf(source), "6");

  Engine engine(folder, source);
  const std::string target = folder.File("upright.jpg");
  engine->Save(SaveSettings(target, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  // The save turns the pixels themselves, so the tag becomes normal and 40 x 20 turns into 20 x
  // 40.
  EXPECT_EQ(OrientationOf(target), IImageMetadata::VAL_ORIENTATION_NORMAL);
  const DataVideoPtr decoded = Decode(target);
  ASSERT_EQ(decoded->GetWidth(), 20u);
  ASSERT_EQ(decoded->GetHeight(), 40u);
  // Turned clockwise: the left (red) half is now on top.
  EXPECT_GT(Pixel(*decoded, 10, 5, 3)[0], 200);
  // The right (blue) half ends up at the bottom.
  EXPECT_GT(Pixel(*decoded, 10, 35, 3)[2], 200);
}

// A crop moves the subject's area with the pixels and clips it; a subject position the crop cut
// away is left out; the related image's size becomes the saved picture's.
TEST_F(Saving, SubjectFollowsACrop) {
  // SubjectArea is centre x, centre y, width, height: it spans x 5–35 and y 5–15. The crop keeps x
  // 10–30 and y 5–15, so the area is clipped to 20 x 10 around (20, 10), which becomes (10, 5) in
  // the crop. Location (2, 2) lies left of the crop.
  const std::string source = JpegWithExif(folder, "subject.jpg",
                                          {{"Exif.Photo.SubjectArea", "20 10 30 10"},
                                           {"Exif.Photo.SubjectLocation", "2 2"},
                                           {"Exif.Iop.RelatedImageWidth", "40"},
                                           {"Exif.Iop.RelatedImageLength", "20"}});
  Engine engine(folder, source);
  Property crop = EffectPreset(Zentor::Proc::IEffectCrop::CLASS_ID);
  crop.SetChildT(Zentor::Proc::IEffectCrop::OFFSET_X, 10LL);
  crop.SetChildT(Zentor::Proc::IEffectCrop::OFFSET_Y, 5LL);
  crop.SetChildT(Zentor::Proc::IEffectCrop::WIDTH, 20LL);
  crop.SetChildT(Zentor::Proc::IEffectCrop::HEIGHT, 10LL);
  engine->ApplyEffect(crop, true);
  const std::string target = folder.File("cropped.jpg");
  engine->Save(SaveSettings(target, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  ASSERT_EQ(Decode(target)->GetWidth(), 20u);
  EXPECT_EQ(ExifOf(target, IImageMetadata::GROUP_PHOTO, "SubjectArea"), "10 5 20 10");
  EXPECT_EQ(ExifOf(target, IImageMetadata::GROUP_PHOTO, "SubjectLocation"), "<none>");
  EXPECT_EQ(ExifOf(target, "Iop", "RelatedImageWidth"), "20");
  EXPECT_EQ(ExifOf(target, "Iop", "RelatedImageLength"), "10");
}

// X and Y resolutions change places with the picture's axes: at the open of a file stored turned,
// and again at a quarter turn.
TEST_F(Saving, QuarterTurnsExchangeXAndYResolution) {
  // Orientation 6 with X 300 and Y 150: opening turns the picture upright, so the upright save
  // swaps them to 150 and 300.
  const std::string source = JpegWithExif(folder, "dpi.jpg",
                                          {{"Exif.Image.Orientation", "6"},
                                           {"Exif.Image.XResolution", "300/1"},
                                           {"Exif.Image.YResolution", "150/1"},
                                           {"Exif.Image.ResolutionUnit", "2"}});
  Engine engine(folder, source);
  const std::string upright = folder.File("upright.jpg");
  engine->Save(SaveSettings(upright, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  EXPECT_EQ(ExifOf(upright, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_XRESOLUTION), "150/1");
  EXPECT_EQ(ExifOf(upright, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_YRESOLUTION), "300/1");

  Property turn = EffectPreset(Zentor::Proc::IRotate::CLASS_ID);
  turn.SetChildT(Zentor::Proc::IRotate::ANGLE, 270LL);
  // A quarter turn brings the 20 x 40 upright picture back to 40 wide, so the resolutions swap
  // back to 300 and 150.
  engine->ApplyEffect(turn, true);
  const std::string turned = folder.File("turned.jpg");
  engine->Save(SaveSettings(turned, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  ASSERT_EQ(Decode(turned)->GetWidth(), 40u);
  EXPECT_EQ(ExifOf(turned, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_XRESOLUTION), "300/1");
  EXPECT_EQ(ExifOf(turned, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_YRESOLUTION), "150/1");
}

TEST_F(Saving, BmpAndPcxCarryThePrintResolution) {
  Engine engine(folder, RedPng());
  Property info = FrameInfo();
  // The 300 dpi reaches the save through the frame info's pass-through settings.
  info.SetChild(Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS)
      .SetChildT(Glimra::Helpers::ResizeHelper::RESOLUTION, 300.0);
  SetPicture(engine, info, Filled(AV_PIX_FMT_RGB24, 10, 6, {1, 2, 3}));
  const std::string path = folder.File("print.bmp");
  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_BMP, "bmp"));
  ASSERT_TRUE(engine.core.errors.empty());
  const std::string bytes = ReadFile(path);
  // BMP stores pixels per metre at offsets 38 (horizontal) and 42 (vertical): 300 / 0.0254 =
  // 11811.02, kept as 11811.
  EXPECT_EQ(ReadLe32(bytes, 38), 11811u);
  EXPECT_EQ(ReadLe32(bytes, 42), 11811u);

  // The encoder fills the PCX fields with the pixels' aspect, 1 x 1 "dpi".
  const std::string pcxPath = folder.File("print.pcx");
  engine->Save(SaveSettings(pcxPath, IFormatCodecVideo::CODEC_ID_PCX, "pcx"));
  ASSERT_TRUE(engine.core.errors.empty());
  const std::string pcx = ReadFile(pcxPath);
  // The PCX header holds two 16-bit little-endian dpi fields at offset 12; read together, they
  // give 300 | 300 << 16 when both hold 300, so the saved file must not keep the encoder's 1 x 1.
  EXPECT_EQ(ReadLe32(pcx, 12), 300u | 300u << 16);
  // The changed header must still decode.
  ASSERT_TRUE(Decode(pcxPath));
}

// A picture read without EXIF gets one for its thumbnail: its main directory carries the
// resolution, as readers require and as the JFIF header says it.
TEST_F(Saving, JpegExifCarriesThePrintResolution) {
  Engine engine(folder, RedPng());
  Property info = FrameInfo();
  info.SetChild(Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS)
      .SetChildT(Glimra::Helpers::ResizeHelper::RESOLUTION, 300.0);
  SetPicture(engine, info, Filled(AV_PIX_FMT_RGB24, 10, 6, {1, 2, 3}));
  const std::string path = folder.File("print.jpg");
  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  EXPECT_EQ(ExifOf(path, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_XRESOLUTION), "300/1");
  EXPECT_EQ(ExifOf(path, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_YRESOLUTION), "300/1");
  // Resolution unit 2 is inches in EXIF.
  EXPECT_EQ(ExifOf(path, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_RESOLUTION_UOM), "2");
}

TEST_F(Saving, ThumbnailFollowsThePictureOrTheSettings) {
  Engine engine(folder, RedPng(333, 100));
  const std::string path = folder.File("thumb.jpg");
  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  const DataVideoPtr thumbnail = ThumbnailOf(folder, path);
  ASSERT_TRUE(thumbnail);
  // 333 x 100 gives a 160 x 48 thumbnail, as in the ThumbnailSize table, and its centre is red.
  EXPECT_EQ(thumbnail->GetWidth(), 160u);
  EXPECT_EQ(thumbnail->GetHeight(), 48u);
  EXPECT_GT(Pixel(*thumbnail, 80, 24, 3)[0], 200);

  // A file opened with a thumbnail keeps it when the settings say not to update it.
  Engine reopened(folder, path);
  const BlobPtr old = reopened->Metadata()->GetThumbnail();
  ASSERT_TRUE(old);
  // The new picture is green and square, so a fresh thumbnail would be 160 x 160 and green, unlike
  // the kept one.
  SetPicture(reopened, FrameInfo(), Filled(AV_PIX_FMT_RGB24, 50, 50, {0, 255, 0}));
  Property keep = SaveSettings(folder.File("kept.jpg"), IFormatCodecVideo::CODEC_ID_MJPEG, "jpg");
  keep.SetChildT(IImageMetadata::UPDATE_THUMBNAIL, false);
  const BlobPtr kept = reopened->PrepareThumbnail(keep);
  ASSERT_TRUE(kept);
  // With UPDATE_THUMBNAIL false, PrepareThumbnail returns bytes identical to the thumbnail read at
  // open.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->Data()), kept->Size()),
            std::string(reinterpret_cast<const char*>(old->Data()), old->Size()));
  reopened->Save(keep);
  ASSERT_TRUE(reopened.core.errors.empty());
  const DataVideoPtr keptDecoded = ThumbnailOf(folder, folder.File("kept.jpg"));
  ASSERT_TRUE(keptDecoded);
  // A height of 48 shows that the saved file carries the old thumbnail, not one made from the 50 x
  // 50 picture.
  EXPECT_EQ(keptDecoded->GetHeight(), 48u);

  Property none = SaveSettings(folder.File("none.jpg"), IFormatCodecVideo::CODEC_ID_MJPEG, "jpg");
  // SAVE_THUMBNAIL false gives no prepared thumbnail and none in the saved file.
  none.SetChildT(IImageMetadata::SAVE_THUMBNAIL, false);
  EXPECT_FALSE(reopened->PrepareThumbnail(none));
  reopened->Save(none);
  ASSERT_TRUE(reopened.core.errors.empty());
  EXPECT_FALSE(ThumbnailOf(folder, folder.File("none.jpg")));
}

TEST_F(Saving, SliverPictureStillSaves) {
  Engine engine(folder, RedPng(1000, 3));
  const std::string path = folder.File("sliver.jpg");
  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_MJPEG, "jpg"));
  ASSERT_TRUE(engine.core.errors.empty());
  const DataVideoPtr thumbnail = ThumbnailOf(folder, path);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->GetWidth(), 160u);
  // 1000 x 3 gives a 160 x 2 thumbnail, as in the table, instead of a height of zero.
  EXPECT_EQ(thumbnail->GetHeight(), 2u);
}

// Files of a few bytes, which the metadata library cannot even probe for their type.
TEST_F(Saving, TinyPictureSavesAsNetpbm) {
  Engine engine(folder, RedPng(3, 1));
  struct Format {
    const char* codec;
    const char* extension;
  };
  const Format formats[] = {{IFormatCodecVideo::CODEC_ID_PBM, "pbm"},
                            {IFormatCodecVideo::CODEC_ID_PGM, "pgm"},
                            {IFormatCodecVideo::CODEC_ID_PPM, "ppm"}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.extension);
    const std::string path = folder.File(std::string("tiny.") + format.extension);
    engine->Save(SaveSettings(path, format.codec, format.extension));
    ASSERT_TRUE(engine.core.errors.empty());
    const DataVideoPtr decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetWidth(), 3u);
  }
}

TEST_F(Saving, EachSaveCountsAndMarksThePictureSaved) {
  Engine engine(folder, RedPng());
  SetPicture(engine, FrameInfo(), Filled(AV_PIX_FMT_RGB24, 8, 8, {1, 2, 3}));
  // Setting a picture leaves the undo store marked unsaved.
  ASSERT_FALSE(engine->GetUndoStore()->IsSaved());
  const uint64_t before = engine->EffectCount();
  for (int i = 0; i < 2; ++i) {
    // Cleared each round, so the check sees only this save's drawer changes: exactly one, false.
    engine.drawer.changes.clear();
    engine->Save(SaveSettings(folder.File("counted.png"), IFormatCodecVideo::CODEC_ID_PNG, "png"));
    ASSERT_TRUE(engine.core.errors.empty());
    EXPECT_TRUE(engine->GetUndoStore()->IsSaved());
    EXPECT_EQ(engine.drawer.changes, std::vector<bool>{false});
  }
  EXPECT_EQ(engine->EffectCount(), before + 2);
  // Both the effect count and the statistic's "Count" grow by one per save.
  EXPECT_EQ(Zentor::Core::GetValue<long long>(engine->GetStatistic()["Count"]), static_cast<long long>(before + 2));
}

// Metadata writer that scribbles over the file it is given, then fails.
class FailingMetadata : public Zentor::RefCounted<IImageMetadata> {
 public:
  explicit FailingMetadata(Zentor::Proc::ImageMetadataPtr real) : real_(std::move(real)) {}
  Property GetTag(const std::string& f, const std::string& g, const std::string& t) const override {
    return real_->GetTag(f, g, t);
  }
  const Property& GetMetadata() const override { return real_->GetMetadata(); }
  BlobPtr GetThumbnail() const override { return real_->GetThumbnail(); }
  // Records the file name the save gave it, puts partial content there and throws the way a full
  // disk would.
  void Write(const Property& settings, const BlobPtr&) const override {
    written = Zentor::Core::GetValue<std::string>(settings[IFormatFile::TAG_FILENAME]);
    WriteFile(written, "half a file");
    ZENTOR_THROW_DESC(Zentor::Core::FileException, "No space left on device");
  }
  // Mutable because Write is const; the test reads it afterwards.
  mutable std::string written;

 private:
  Zentor::Proc::ImageMetadataPtr real_;
};

TEST_F(Saving, FailureWhileWritingLeavesTheUsersFileAlone) {
  const std::string path = RedPng();
  Engine engine(folder, path);
  SetPicture(engine, FrameInfo(), Filled(AV_PIX_FMT_RGB24, 8, 8, {0, 0, 255}));
  const std::string before = ReadFile(path);
  const std::vector<std::string> names = folder.Names();
  const uint64_t count = engine->EffectCount();
  boost::intrusive_ptr<FailingMetadata> failing(new FailingMetadata(engine->Metadata()));
  // The engine now writes metadata through the failing object, so the save fails after that file
  // was created.
  engine->Metadata() = failing;

  engine->Save(SaveSettings(path, IFormatCodecVideo::CODEC_ID_PNG, "png"));
  ASSERT_EQ(engine.core.errors.size(), 1u);
  EXPECT_THROW(engine.core.Rethrow(0), Zentor::Core::FileException);
  // The writer worked on a file beside the target, which is gone again.
  EXPECT_NE(failing->written, path);
  EXPECT_EQ(boost::filesystem::path(failing->written).parent_path(), boost::filesystem::path(path).parent_path());
  EXPECT_FALSE(boost::filesystem::exists(failing->written));
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(folder.Names(), names);
  // A failed save neither marks the picture saved nor counts as an effect.
  EXPECT_FALSE(engine->GetUndoStore()->IsSaved());
  EXPECT_EQ(engine->EffectCount(), count);
}

TEST_F(Saving, UnwritableTargetReportsAndMarksNothing) {
  Engine engine(folder, RedPng());
  SetPicture(engine, FrameInfo(), Filled(AV_PIX_FMT_RGB24, 8, 8, {0, 0, 255}));
  // The parent folder does not exist, so the save fails with one FileException and nothing is
  // marked saved.
  engine->Save(SaveSettings(folder.File("missing-folder/out.png"), IFormatCodecVideo::CODEC_ID_PNG, "png"));
  ASSERT_EQ(engine.core.errors.size(), 1u);
  EXPECT_THROW(engine.core.Rethrow(0), Zentor::Core::FileException);
  EXPECT_FALSE(engine->GetUndoStore()->IsSaved());
}

TEST_F(Saving, WriteEffectTakesOverWhenTheCodecHasNoEncoder) {
  Engine engine(folder, RedPng());
  const std::string path = folder.File("fallback.png");
  WarningCapture warnings;
  engine->Save(SaveSettings(path, "nosuchcodec", "png"));
  ASSERT_TRUE(engine.core.errors.empty());
  // The fallback to the write effect issues exactly one warning, and the file still holds the red
  // picture.
  EXPECT_EQ(warnings.Lines().size(), 1u);
  const DataVideoPtr decoded = Decode(path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(Pixel(*decoded, 3, 3, 3)[0], 255);
}

}  // namespace

namespace {

TEST(OutputColorSpace, FramesForTheProgramFollowTheSettings) {
  TempFolder folder;
  const std::string path = folder.File("picture.png");
  WriteImage(path, Filled(AV_PIX_FMT_RGB24, 6, 4, {200, 100, 50}), IFormatCodecVideo::CODEC_ID_PNG);
  Engine engine(folder, path);
  DataVideoPtr frame = engine->GetVideo();
  ASSERT_TRUE(frame);
  // Without output settings, GetVideo gives frames in ARGB.
  EXPECT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_ARGB);

  engine->SetOutputColorSpace(Zentor::Proc::IColorSpaceConverter::MakeSettings({AV_PIX_FMT_BGR24}));
  frame = engine->GetVideo();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_BGR24);
  const uint8_t* p = Pixel(*frame, 2, 2, 3);
  EXPECT_EQ(p[0], 50);
  // BGR24 puts bytes in blue, green, red order, so RGB 200, 100, 50 reads back as 50, 100, 200.
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 200);
  EXPECT_TRUE(engine.core.errors.empty());
}

}  // namespace
