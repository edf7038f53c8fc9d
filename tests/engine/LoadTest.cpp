/*
 * Tests image loading from two angles. First, the pieces are driven directly. DecodeImage gets two
 * fake decoders, a stream and a reader, each of which records how often it was called. IOHelper's
 * orientation, resolution and compression steps get a fake metadata object that answers tags from
 * a map, and each step writes into a small frame-info tree. Second, IGlimraCore::Create opens real
 * files that the tests write: JPEG, TIFF and PNG files with EXIF tags patched in, hand-built tiled
 * or alpha TIFFs, and PNG pHYs or JFIF density bytes edited in place. The tests then check the
 * engine's ARGB picture and settings tree.
 */
#include "EngineTestSupport.h"

#include "GlimraCore/GlimraCoreIO.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/Helpers/IOHelper.h"
#include "GlimraCore/Helpers/ResizeHelper.h"
#include "Proc/Interfaces/IDataVideo.h"

#include <opencv2/imgcodecs.hpp>

#include <array>
#include <map>

using namespace EngineTest;
using Zentor::Conf::FormatCodecVideoPtr;
using Zentor::Conf::IFormatCodecVideo;
using Zentor::Glimra::Helpers::IOHelper;
using Zentor::Glimra::IGlimraCore;
using Zentor::Proc::IImageMetadata;

namespace {

// A decoder answering a frame of the given size (0 x 0: none) and a description of its own.
struct FakeDecoder {
  FakeDecoder(uint32_t w, uint32_t h, const char* codecId) : width(w), height(h), id(codecId) {}
  // Each call counts itself and replaces the caller's description with a fresh one that carries
  // only this decoder's id. This happens before any frame is returned, so even an empty answer
  // leaves its id behind. DecodeImage must therefore put the description of the frame it keeps
  // back in place.
  DataVideoPtr operator()(FormatCodecVideoPtr& codec) {
    ++calls;
    FormatCodecVideoPtr description = IFormatCodecVideo::Create();
    Property settings = description->GetSettings();
    settings.SetChildT(Zentor::Conf::IFormatCodec::TAG_CODEC_ID, std::string(id));
    description->SetSettings(settings);
    codec = description;
    // Only 0 x 0 returns no frame. Sizes such as 0 x 5 or 7 x 0 still create a frame with one zero
    // side, and the tests use these as empty pictures that must count as none.
    if (width == 0 && height == 0) return DataVideoPtr();
    return Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, width, height);
  }
  uint32_t width;
  uint32_t height;
  const char* id;
  // Lets a test check whether the reader was asked at all, not only which picture won.
  int calls = 0;
};

// A decoder that fails inside: no frame, the description left alone.
Glimra::IO::Decoder Failing(int& calls) {
  // Captures the counter by reference, so the caller's int must outlive the decoder. The
  // description is never touched, so a codec pointer the caller left empty stays empty.
  return [&calls](FormatCodecVideoPtr&) {
    ++calls;
    return DataVideoPtr();
  };
}

struct Decoded {
  DataVideoPtr frame;
  std::string codecId;
};

Decoded Decode(FakeDecoder& stream, FakeDecoder& reader) {
  FormatCodecVideoPtr codec;
  Decoded result;
  // std::ref passes the fakes themselves rather than copies, so their call counters are the ones
  // the tests read. The size 256 is probed by the tests below: a stream answer of 255 x 300 keeps
  // the reader unused, while a 200 x 100 answer consults it.
  result.frame = Glimra::IO::DecodeImage(std::ref(stream), std::ref(reader), codec, 256);
  // An empty codec pointer means no decoder left a description. It is read as "", which keeps the
  // comparison in the tests simple.
  result.codecId = codec ? codec->GetCodecId() : "";
  return result;
}

// Answers GetTag by tag name alone and ignores family and group. Its tree is empty, it has no
// thumbnail, and Write does nothing, so only the map reaches the load-prepare steps.
class FakeMetadata : public Zentor::RefCounted<IImageMetadata> {
 public:
  explicit FakeMetadata(std::map<std::string, std::string> tags) : tags_(std::move(tags)) {}
  Property GetTag(const std::string&, const std::string&, const std::string& tag) const override {
    auto it = tags_.find(tag);
    // An absent tag answers an empty Property, as a file without that tag would.
    if (it == tags_.end()) return Property();
    // The entry is keyed as an EXIF image tag and holds the text under TEXT_VALUE, where the steps
    // under test read it.
    Property entry(GetKey(FAMILY_EXIF, GROUP_IMAGE, tag));
    entry.SetChildT(TEXT_VALUE, it->second);
    return entry;
  }
  const Property& GetMetadata() const override { return tree_; }
  Zentor::BlobPtr GetThumbnail() const override { return nullptr; }
  void Write(const Property&, const Zentor::BlobPtr&) const override {}

 private:
  std::map<std::string, std::string> tags_;
  Property tree_{std::string(IMAGE_METADATA)};
};

Zentor::Proc::ImageMetadataPtr Tags(std::map<std::string, std::string> tags) {
  return Zentor::Proc::ImageMetadataPtr(new FakeMetadata(std::move(tags)));
}

// The smallest tree the load-prepare steps write into. It holds pass-through settings with an
// empty FORMAT_SAVE_SETTINGS child, which is where the compression step puts its option.
Property FrameInfo() {
  Property tree(Glimra::IGlimraUndo::TAG_FRAME_INFO);
  tree.SetChild(Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS).SetChild(Glimra::Settings::FORMAT_SAVE_SETTINGS);
  return tree;
}

double Resolution(std::map<std::string, std::string> tags, const std::string& path = "/nonexistent.jpg",
                  const std::string& codecId = IFormatCodecVideo::CODEC_ID_MJPEG) {
  Property tree = FrameInfo();
  // The default path names a file no test creates, so the outcome rests on the fake tags and the
  // codec id.
  IOHelper::LoadPrepareResolution(tree, path, codecId, Tags(std::move(tags)));
  return Zentor::Core::GetValue<double>(
      tree[Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS][Glimra::Helpers::ResizeHelper::RESOLUTION]);
}

// A 3 x 2 RGB24 frame whose pixel (x, y) holds x + 10 y in every byte.
DataVideoPtr Numbered() {
  DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, 3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = frame->GetPicture().data[0] + y * frame->GetPicture().linesize[0] + x * 3;
      // All three bytes get the same number, so At can read byte 0 alone. For example, pixel (2,
      // 1) holds 2 + 10 = 12.
      p[0] = p[1] = p[2] = uint8_t(x + 10 * y);
    }
  }
  return frame;
}

// Returns the first byte of pixel (x, y). With 3 bytes per pixel, pixel (2, 1) is at byte 1 ×
// linesize + 6.
int At(const DataVideoPtr& frame, int x, int y) {
  return frame->GetPicture().data[0][y * frame->GetPicture().linesize[0] + x * 3];
}

}  // namespace

TEST(TwoDecoders, SmallPreviewLosesToLargerReaderPicture) {
  // A 160 x 120 stream answer is small enough that the reader is asked. Its 4000 x 3000 picture is
  // larger, so both its frame and its description win.
  FakeDecoder stream(160, 120, "preview");
  FakeDecoder reader(4000, 3000, "full");
  Decoded d = Decode(stream, reader);
  EXPECT_EQ(4000u, d.frame->GetWidth());
  EXPECT_EQ("full", d.codecId);

  // Not wider but taller wins too.
  FakeDecoder tallStream(200, 100, "a");
  FakeDecoder tallReader(200, 180, "b");
  d = Decode(tallStream, tallReader);
  EXPECT_EQ(180u, d.frame->GetHeight());
  EXPECT_EQ("b", d.codecId);
}

TEST(TwoDecoders, EqualOrLargePicturesKeepTheCodecFramework) {
  FakeDecoder stream(200, 100, "stream");
  FakeDecoder reader(200, 100, "reader");
  Decoded d = Decode(stream, reader);
  // Both answers are 200 x 100, so the reader was asked. With equal size the stream's frame is
  // kept, and its own description must be restored over the reader's.
  EXPECT_EQ(1, reader.calls);
  // The reader replaced the description while it ran; the kept frame's description is back.
  EXPECT_EQ("stream", d.codecId);

  // One side above 256 is enough: a 255 x 300 stream answer is kept without calling the reader at
  // all.
  FakeDecoder tall(255, 300, "stream");
  FakeDecoder unused(4000, 3000, "reader");
  d = Decode(tall, unused);
  EXPECT_EQ(0, unused.calls);
  EXPECT_EQ(300u, d.frame->GetHeight());
  EXPECT_EQ("stream", d.codecId);
}

TEST(TwoDecoders, EmptyPicturesCountAsNone) {
  // A zero-sized answer of the codec framework sends the file to the reader.
  FakeDecoder empty(0, 5, "empty");
  // The stream's 0 x 5 frame has no width, so the 640 x 480 reader answer is used together with
  // its description.
  FakeDecoder reader(640, 480, "reader");
  Decoded d = Decode(empty, reader);
  EXPECT_EQ(640u, d.frame->GetWidth());
  EXPECT_EQ("reader", d.codecId);

  // A failing codec framework and an empty reader answer: IOException without description.
  int calls = 0;
  // A frame of 7 x 0 is empty, so neither decoder gives a usable picture.
  FakeDecoder emptyReader(7, 0, "reader");
  FormatCodecVideoPtr codec;
  try {
    Glimra::IO::DecodeImage(Failing(calls), std::ref(emptyReader), codec, 256);
    FAIL() << "an empty picture was accepted";
  } catch (const Zentor::Glimra::IOException& e) {
    // Failing never set a description, so the exception carries no text.
    EXPECT_EQ("", Zentor::GetDescription(e));
  }
  // Each decoder is tried exactly once before the exception is thrown.
  EXPECT_EQ(1, calls);
  EXPECT_EQ(1, emptyReader.calls);

  // A small picture whose reader answer is empty keeps its own.
  FakeDecoder small(100, 50, "stream");
  // The reader returns no frame at all, so the stream's small 100 x 50 picture is better than
  // nothing and is kept with its own id.
  FakeDecoder none(0, 0, "none");
  d = Decode(small, none);
  EXPECT_EQ(100u, d.frame->GetWidth());
  EXPECT_EQ("stream", d.codecId);
}

TEST(LoadPrepare, OrientationCodes) {
  int code = 0;
  EXPECT_TRUE(IOHelper::ParseCode("+3", code));
  EXPECT_EQ(3, code);
  EXPECT_TRUE(IOHelper::ParseCode("-6", code));
  EXPECT_EQ(-6, code);
  // The codes accept an optional sign followed by digits only. "4294967302" is 2^32 + 6, so a
  // parser that wrapped to 32 bits would read 6; it must be refused instead.
  for (const char* bad : {"", " 6", "6 ", "six", "+", "4294967302", "3.0"}) {
    EXPECT_FALSE(IOHelper::ParseCode(bad, code)) << bad;
  }

  // Unusable orientations leave frame and tree alone.
  for (const char* text : {"1", "9", "-6", " 6", "word"}) {
    Property tree = FrameInfo();
    DataVideoPtr frame = Numbered();
    // This keeps the pointer, so the check below fails even if the frame is only replaced by an
    // equal copy.
    const DataVideoPtr before = frame;
    IOHelper::LoadPrepareOrientation(tree, frame, Tags({{IImageMetadata::TAG_ORIENTATION, text}}));
    EXPECT_EQ(before, frame) << text;
    EXPECT_FALSE(tree.ChildExists(IImageMetadata::REPLACE_SETTINGS)) << text;
  }

  // "+3" turns by 180 degrees and notes the normal orientation.
  Property tree = FrameInfo();
  DataVideoPtr frame = Numbered();
  IOHelper::LoadPrepareOrientation(tree, frame, Tags({{IImageMetadata::TAG_ORIENTATION, "+3"}}));
  // Turning the 3 x 2 frame by 180 degrees moves old pixel (2, 1), which holds 2 + 10 = 12, to (0,
  // 0), and moves old (0, 0), which holds 0, to (2, 1).
  EXPECT_EQ(0 + 10 * 1 + 2, At(frame, 0, 0));
  EXPECT_EQ(0, At(frame, 2, 1));
  const std::string key =
      IImageMetadata::GetKey(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, IImageMetadata::TAG_ORIENTATION);
  // The replace settings now name the normal orientation, so the tag stored on saving matches the
  // pixels, which are already upright.
  EXPECT_EQ(IImageMetadata::VAL_ORIENTATION_NORMAL,
            Zentor::Core::GetValue<std::string>(tree[IImageMetadata::REPLACE_SETTINGS][key]));
}

TEST(LoadPrepare, ResolutionCases) {
  using T = std::map<std::string, std::string>;
  // Unit 2 keeps the value as written: 300/1 gives 300.
  EXPECT_DOUBLE_EQ(300.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "300/1"}, {IImageMetadata::TAG_RESOLUTION_UOM, "2"}}));
  // Unit 3 gives 300 × 2.54 = 762. "+3" below shows that the unit goes through the same signed
  // parsing as the orientation codes.
  EXPECT_DOUBLE_EQ(762.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "300/1"}, {IImageMetadata::TAG_RESOLUTION_UOM, "3"}}));
  EXPECT_DOUBLE_EQ(762.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "300/1"}, {IImageMetadata::TAG_RESOLUTION_UOM, "+3"}}));
  EXPECT_DOUBLE_EQ(200.0, Resolution(T{{IImageMetadata::TAG_YRESOLUTION, "200/1"}}));
  // "1/72" also ends at 72, the value used when nothing usable is given.
  EXPECT_DOUBLE_EQ(72.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "1/72"}}));
  EXPECT_DOUBLE_EQ(300.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "+300"}}));
  // No tags at all gives 72.
  EXPECT_DOUBLE_EQ(72.0, Resolution(T{}));
  // Without a unit the values are the pixels' aspect.
  EXPECT_DOUBLE_EQ(72.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, "1/1"}, {IImageMetadata::TAG_RESOLUTION_UOM, "1"}}));
  // Unusable values never escape as an error and never give a resolution of 0 or below.
  for (const char* bad : {"0/1", "1/0", "abc", "-300/1", "0", ""}) {
    // "-300/1" and "0" would give values at or below zero, and "1/0" would divide by zero. Each of
    // them falls back to 72 rather than throwing.
    EXPECT_DOUBLE_EQ(72.0, Resolution(T{{IImageMetadata::TAG_XRESOLUTION, bad}})) << bad;
  }
}

// The code goes through the mapping table. Only codes found there set a compression option, and
// everything else leaves the option out.
TEST(LoadPrepare, TiffCompression) {
  auto compression = [](const char* text) {
    Property tree = FrameInfo();
    IOHelper::LoadPrepareCompression(tree, Tags({{IImageMetadata::TAG_COMPRESSION, text}}));
    const Property& options =
        tree[Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS][Glimra::Settings::FORMAT_SAVE_SETTINGS];
    // "-" stands for a missing option, so it can never clash with a mapped name.
    return options.ChildExists(IImageMetadata::TAG_COMPRESSION)
               ? Zentor::Core::GetValue<std::string>(options[IImageMetadata::TAG_COMPRESSION])
               : std::string("-");
  };
  EXPECT_EQ("lzw", compression("5"));
  EXPECT_EQ("packbits", compression("32773"));
  EXPECT_EQ("-", compression("7"));
  EXPECT_EQ("-", compression("8"));
  EXPECT_EQ("-", compression("lzw"));
  // Pins the table at 11 entries, so any change to the mapping shows up here.
  EXPECT_EQ(11u, IOHelper::s_exif2FFCompressionMapping.size());
}

// The upright picture U as a camera stores it for each orientation: U(x, y) = S(f(x, y)).
cv::Mat Stored(const cv::Mat& upright, int orientation) {
  const int w = upright.cols;
  const int h = upright.rows;
  const bool swap = orientation >= 5;
  cv::Mat stored(swap ? w : h, swap ? h : w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = w - 1 - x; break;
        case 7: sx = h - 1 - y; sy = w - 1 - x; break;
        case 8: sx = h - 1 - y; sy = x; break;
      }
      // cv::Mat::at takes row first, which is why sy comes before sx.
      stored.at<cv::Vec3b>(sy, sx) = upright.at<cv::Vec3b>(y, x);
    }
  }
  return stored;
}

// The engine's picture (ARGB: bytes A, R, G, B) of BlockPicture(4, 2): block centres keep their colour.
void ExpectBlockColours(const DataVideoPtr& video) {
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 4; ++bx) {
      // Samples each 16 x 16 block at its centre, offset 8, where no neighbouring colour reaches.
      // Each pixel takes 4 bytes in the engine's ARGB frame.
      const uint8_t* p = video->GetPicture().data[0] + (by * 16 + 8) * video->GetPicture().linesize[0] + (bx * 16 + 8) * 4;
      const cv::Scalar bgr = BlockColour(bx, by);
      // Byte 1 is R, so it is compared with scalar index 2 of the BGR colour. The margin of 40
      // absorbs the loss from JPEG encoding.
      EXPECT_NEAR(bgr[2], p[1], 40) << bx << "," << by;
      EXPECT_NEAR(bgr[1], p[2], 40) << bx << "," << by;
      EXPECT_NEAR(bgr[0], p[3], 40) << bx << "," << by;
    }
  }
}

// Also for a small TIFF, which both decoders read, and for a floating-point TIFF, which only the
// image read effect reads: it is turned upright once.
TEST(ImageLoading, ExifOrientationsLandUpright) {
  TempFolder folder;
  StatisticsHandler statistics;
  const cv::Mat upright = BlockPicture(4, 2);  // 64 x 32
  // Three writers are covered: JPEG and TIFF through the codec framework, and a float TIFF that
  // only OpenCV writes here.
  for (const std::string extension : {".jpg", ".tif", "-float.tif"}) {
    for (int orientation = 2; orientation <= 8; ++orientation) {
      SCOPED_TRACE(extension + " " + std::to_string(orientation));
      const std::string path = folder.File("o" + std::to_string(orientation) + extension);
      if (extension == "-float.tif") {
        cv::Mat samples;
        // Scales 0..255 to 0..1 floating-point samples.
        Stored(upright, orientation).convertTo(samples, CV_32F, 1.0 / 255);
        ASSERT_TRUE(cv::imwrite(path, samples));
      } else {
        // The quality argument only affects the ".jpg" case. WriteImage ignores it for TIFF.
        WriteImage(path, Stored(upright, orientation), 2);
      }
      // The tag is written after the pixels, so the pixels stay in their stored layout.
      WriteExif(path, {{"Exif.Image.Orientation", std::to_string(orientation)}});

      // Each case gets its own session id, which keeps the engines' session files apart.
      boost::intrusive_ptr<IGlimraCore> engine =
          IGlimraCore::Create(MakeInit(folder, path, &statistics, "s" + std::to_string(orientation) + extension));
      DataVideoPtr video = engine->GetVideo();
      ASSERT_TRUE(video);
      // Every case must come out 64 x 32. For orientations 5 to 8 the stored file is 32 x 64, so
      // this proves the picture was turned, and the colour check proves it was turned once only.
      ASSERT_EQ(64u, video->GetWidth());
      ASSERT_EQ(32u, video->GetHeight());
      ExpectBlockColours(video);
      // The replace settings are present only because an orientation was applied and noted.
      EXPECT_TRUE(engine->GetSettings().ChildExists(IImageMetadata::REPLACE_SETTINGS));
    }
  }
}

// A little-endian uncompressed RGB TIFF of a BGR picture, or RGBA of a BGRA one with the given
// ExtraSamples value, in 16 x 16 tiles (as scanners and layout programs write them) or one strip.
std::string WriteTiff(const cv::Mat& picture, bool tiled, uint32_t extraSamples = 0) {
  // Gives the low `bytes` bytes of v, least significant first, as the "II" header requires.
  const auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
  };
  // Builds the file as an 8-byte header, the pixels at offset 8 in tile order, four 16-bit
  // bits-per-sample values, the tile offsets and counts, and then the directory. Worked example
  // for 64 x 32 RGB, tiled: 4 × 2 = 8 tiles of 768 bytes make 6144 pixel bytes. Then bits = 6152,
  // offsets = 6160, counts = 6192 and directory = 6224.
  const int channels = picture.channels();
  const int tileWidth = tiled ? 16 : picture.cols;
  const int tileHeight = tiled ? 16 : picture.rows;
  // Assumes the sides are multiples of 16 when tiled. Any remainder would be dropped.
  const int across = picture.cols / tileWidth;
  const int tiles = across * (picture.rows / tileHeight);
  const uint32_t tileBytes = uint32_t(tileWidth * tileHeight * channels);
  std::string pixels;
  for (int t = 0; t < tiles; ++t) {
    for (int y = 0; y < tileHeight; ++y) {
      for (int x = 0; x < tileWidth; ++x) {
        // Tile t sits in tile row t / across and tile column t % across. Within it, the code takes
        // row y and column x.
        const uchar* bgr = picture.ptr(t / across * tileHeight + y) + (t % across * tileWidth + x) * channels;
        // Reorders the bytes from OpenCV's BGR to the RGB order the file declares.
        pixels += {char(bgr[2]), char(bgr[1]), char(bgr[0])};
        if (channels == 4) pixels += char(bgr[3]);
      }
    }
  }
  // Header, pixels, bits per sample, tile offsets and counts, then the directory.
  const uint32_t bits = 8 + uint32_t(pixels.size());
  // One value is held in its entry.
  const uint32_t offsets = tiles == 1 ? 8 : bits + 8;
  // With a single strip, both the offset (8) and the byte count fit in their entries, so the
  // arrays written after the bits-per-sample values are never referenced.
  const uint32_t counts = tiles == 1 ? tileBytes : offsets + 4 * tiles;
  // 8 bytes of bits-per-sample values, then 4 bytes each of offset and count per tile.
  const uint32_t directory = bits + 8 + 8 * tiles;
  // Four 8s are always written. Only the first `channels` of them are referenced, through the
  // count in entry 258.
  std::string tiff = "II" + le(42, 2) + le(directory, 4) + pixels + le(8, 2) + le(8, 2) + le(8, 2) + le(8, 2);
  for (int t = 0; t < tiles; ++t) tiff += le(8 + t * tileBytes, 4);
  for (int t = 0; t < tiles; ++t) tiff += le(tileBytes, 4);
  // Each entry is a TIFF tag, a type (3 short, 4 long), a count and a value or offset. The tags go
  // in ascending order: size, bits per sample, no compression, RGB photometric, strip offsets,
  // samples per pixel, rows per strip, strip counts, and chunky planar layout.
  std::vector<std::array<uint32_t, 4>> entries = {
      {256, 3, 1, uint32_t(picture.cols)}, {257, 3, 1, uint32_t(picture.rows)}, {258, 3, uint32_t(channels), bits},
      {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, uint32_t(tiles), offsets}, {277, 3, 1, uint32_t(channels)},
      {278, 3, 1, uint32_t(tileHeight)}, {279, 4, uint32_t(tiles), counts}, {284, 3, 1, 1}};
  if (tiled) {
    entries.erase(entries.begin() + 5);  // strip offsets, rows per strip and strip counts
    // The first erase shifts the entries, so rows per strip and strip counts now sit at indices 6
    // and 7.
    entries.erase(entries.begin() + 6, entries.begin() + 8);
    // Tile width, tile length, tile offsets and tile counts come after 284, which keeps the
    // directory in ascending tag order.
    entries.insert(entries.end(), {{322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, uint32_t(tiles), offsets},
                                   {325, 4, uint32_t(tiles), counts}});
  }
  // ExtraSamples is tag 338, the highest here, so it goes last. Its value 1 marks associated alpha
  // and 2 unassociated alpha.
  if (channels == 4) entries.push_back({338, 3, 1, extraSamples});
  tiff += le(uint32_t(entries.size()), 2);
  for (const auto& e : entries) tiff += le(e[0], 2) + le(e[1], 2) + le(e[2], 4) + le(e[3], 4);
  // A next-directory offset of 0 ends the chain.
  return tiff + le(0, 4);
}

// The codec framework's TIFF decoder gives JPEG-compressed strips back black and tiles scrambled,
// without an error.
TEST(ImageLoading, TiffOfJpegStripsOrTilesOpensWithItsColours) {
  TempFolder folder;
  StatisticsHandler statistics;
  const std::string jpeg = folder.File("jpeg.tif");
  // OpenCV writes the JPEG-compressed TIFF named in the comment above.
  ASSERT_TRUE(cv::imwrite(jpeg, BlockPicture(4, 2), {cv::IMWRITE_TIFF_COMPRESSION, 7}));
  const std::string tiled = folder.File("tiled.tif");
  // The hand-built tiled TIFF, with 4 x 2 tiles of 16 x 16.
  WriteFile(tiled, WriteTiff(BlockPicture(4, 2), true));
  for (const std::string& path : {jpeg, tiled}) {
    SCOPED_TRACE(path);
    boost::intrusive_ptr<IGlimraCore> engine =
        IGlimraCore::Create(MakeInit(folder, path, &statistics, path == jpeg ? "jpeg" : "tiled"));
    const DataVideoPtr video = engine->GetVideo();
    ASSERT_TRUE(video);
    ASSERT_EQ(64u, video->GetWidth());
    ExpectBlockColours(video);
  }
}

// Colours stored multiplied by their alpha (associated), and unassociated ones that the image read
// effect gets so from libtiff, open straight, as every frame holds them.
TEST(ImageLoading, TiffAlphaOpensWithStraightColours) {
  TempFolder folder;
  StatisticsHandler statistics;
  // The BGRA colour (50, 100, 200, 128) is what a straight frame must show.
  const cv::Mat straight(32, 64, CV_8UC4, cv::Scalar(50, 100, 200, 128));
  // Each colour is the straight one times 128/255, for example 200 × 128 / 255 ≈ 100. Undoing this
  // gives back roughly the straight colour.
  const cv::Mat associated(32, 64, CV_8UC4, cv::Scalar(25, 50, 100, 128));
  // ExtraSamples 1 marks this single-strip file as associated.
  WriteFile(folder.File("associated.tif"), WriteTiff(associated, false, 1));
  // ExtraSamples 2 marks the tiled file as unassociated.
  WriteFile(folder.File("tiled.tif"), WriteTiff(straight, true, 2));
  for (const std::string name : {"associated.tif", "tiled.tif"}) {
    SCOPED_TRACE(name);
    boost::intrusive_ptr<IGlimraCore> engine = IGlimraCore::Create(MakeInit(folder, folder.File(name), &statistics, name));
    const DataVideoPtr video = engine->GetVideo();
    ASSERT_TRUE(video);
    // Pixel (8, 8), read in the ARGB order of the engine's frame.
    const uint8_t* argb = video->GetPicture().data[0] + 8 * video->GetPicture().linesize[0] + 8 * 4;
    EXPECT_NEAR(128, argb[0], 1);
    // A margin of 2 covers rounding when dividing by alpha: 100 × 255 / 128 is about 199.2.
    EXPECT_NEAR(200, argb[1], 2);
    EXPECT_NEAR(100, argb[2], 2);
    EXPECT_NEAR(50, argb[3], 2);
  }
}

TEST(ImageLoading, ResolutionFromTheFile) {
  TempFolder folder;
  StatisticsHandler statistics;
  using Values = std::vector<std::pair<std::string, std::string>>;
  // The same cases as ResolutionCases, this time through real EXIF tags in real files.
  const std::pair<Values, double> cases[] = {
      {{{"Exif.Image.XResolution", "300/1"}, {"Exif.Image.ResolutionUnit", "2"}}, 300.0},
      {{{"Exif.Image.XResolution", "300/1"}, {"Exif.Image.ResolutionUnit", "3"}}, 762.0},
      {{}, 72.0},
      {{{"Exif.Image.XResolution", "1/72"}}, 72.0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = folder.File("r" + std::to_string(++n) + ".jpg");
    WriteImage(path, BlockPicture(2, 2));
    // The empty case writes no EXIF, so the default of 72 comes from a file that has none.
    if (!c.first.empty()) WriteExif(path, c.first);
    boost::intrusive_ptr<IGlimraCore> engine =
        IGlimraCore::Create(MakeInit(folder, path, &statistics, "r" + std::to_string(n)));
    const Property& info = engine->GetSettings();
    EXPECT_DOUBLE_EQ(c.second, Zentor::Core::GetValue<double>(
                                   info[Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS]["RESOLUTION"]))
        << n;
    // No orientation was written, so the resolution step must not add replace settings.
    EXPECT_FALSE(info.ChildExists(IImageMetadata::REPLACE_SETTINGS));
  }
}

// Bitwise reflected CRC-32 with the polynomial PNG uses. It covers the chunk type and data, which
// is how PNG computes a chunk's checksum.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is XORed in only after shifting out a 1 bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores integers big-endian, most significant byte first.
std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Files without EXIF resolution: the PNG pHYs chunk and the JFIF density give it, EXIF still first.
TEST(ImageLoading, ResolutionFromPngAndJfifDensity) {
  TempFolder folder;
  StatisticsHandler statistics;
  // Opens a fresh engine on the file under its own session id and reads back the resolution the
  // engine derived.
  const auto resolution = [&](const std::string& name) {
    boost::intrusive_ptr<IGlimraCore> engine = IGlimraCore::Create(MakeInit(folder, folder.File(name), &statistics, name));
    return Zentor::Core::GetValue<double>(
        engine->GetSettings()[Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS]["RESOLUTION"]);
  };
  const auto png = [&](const std::string& name, uint32_t ppu, char unit) {
    WriteImage(folder.File(name), BlockPicture(2, 2));
    std::string bytes = ReadFile(folder.File(name));
    // pHYs holds 9 data bytes: the x and y pixels per unit, then a unit byte, where 1 means metre
    // and 0 means aspect only.
    const std::string chunk = "pHYs" + Be32(ppu) + Be32(ppu) + unit;
    // Offset 33 is the 8-byte signature plus IHDR's 4-byte length, 4-byte type, 13-byte data and
    // 4-byte CRC. The length field counts only the 9 data bytes.
    bytes.insert(33, Be32(9) + chunk + Be32(Crc32(chunk)));  // after the signature and IHDR
    WriteFile(folder.File(name), bytes);
  };
  // 11811 pixels per metre is about 300 per inch, since 11811 × 0.0254 ≈ 300.
  png("m.png", 11811, 1);
  EXPECT_DOUBLE_EQ(300.0, resolution("m.png"));
  // Unit 0 gives only an aspect, so the default of 72 applies.
  png("u.png", 11811, 0);  // only an aspect
  EXPECT_DOUBLE_EQ(72.0, resolution("u.png"));

  const auto jpeg = [&](const std::string& name, char units, uint16_t density) {
    WriteImage(folder.File(name), BlockPicture(2, 2));
    std::string bytes = ReadFile(folder.File(name));
    // In the JFIF segment, bytes 6 to 10 hold the identifier, byte 13 the unit, and bytes 14 to 17
    // the big-endian x and y densities. Replacing 5 bytes from offset 13 sets all three.
    ASSERT_EQ("JFIF", bytes.substr(6, 4));
    bytes.replace(13, 5, std::string{units, char(density >> 8), char(density), char(density >> 8), char(density)});
    WriteFile(folder.File(name), bytes);
  };
  jpeg("i.jpg", 1, 300);
  EXPECT_DOUBLE_EQ(300.0, resolution("i.jpg"));
  // Unit 2 is per centimetre, and 118 × 2.54 ≈ 300.
  jpeg("c.jpg", 2, 118);
  EXPECT_DOUBLE_EQ(300.0, resolution("c.jpg"));
  jpeg("e.jpg", 1, 300);
  // An EXIF resolution added to a JFIF file must win over the density of 300.
  WriteExif(folder.File("e.jpg"), {{"Exif.Image.XResolution", "200/1"}});
  EXPECT_DOUBLE_EQ(200.0, resolution("e.jpg"));
}
