// The image read/write effect (round trips through every format it is used for) and the colour
// segmentation helper.
#include "KelvraTestSupport.h"

#include "Platform/Formats/IFormatCodec.h"
#include "Platform/Pipeline/Blob.h"
#include "Proc/Effects/Kelvra/PictureHeader.h"
#include "Proc/Effects/Kelvra/Utils.h"
#include "Proc/Interfaces/IEffectVideoIO.h"
#include "support/FileAccessSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <boost/filesystem.hpp>

#include <fstream>

using namespace KelvraTest;
using Zentor::Proc::OpenCV::Utils;

namespace {

boost::intrusive_ptr<IEffectVideoIO> VideoIOEffect() {
  boost::intrusive_ptr<IEffectVideoIO> effect(dynamic_cast<IEffectVideoIO*>(CreateOne(IEffectVideoIO::CLASS_ID).get()));
  EXPECT_TRUE(effect);
  return effect;
}

Core::Property IOSettings(const char* operation) {
  Core::Property settings = Settings(IEffectVideoIO::CLASS_ID);
  if (operation) settings.SetChildT(IEffectVideoIO::OPERATION, std::string(operation));
  return settings;
}

BlobPtr Encode(const DataVideoPtr& frame, const std::string& extension, const std::string& path = std::string()) {
  auto effect = VideoIOEffect();
  Core::Property settings = IOSettings(IEffectVideoIO::WRITE);
  if (!extension.empty()) settings.SetChildT(Conf::IFormatFile::TAG_FILE_EXTENSION, extension);
  if (!path.empty()) settings.SetChildT(Conf::IFormatFile::TAG_FILENAME, path);
  effect->SetSettings(settings);
  DataVideoPtr inOut = frame;
  effect->Process(inOut);
  EXPECT_EQ(inOut.get(), frame.get());  // writing yields no frame
  BlobPtr bytes;
  effect->SwapData(bytes);
  return bytes;
}

DataVideoPtr DecodeBytes(BlobPtr bytes) {
  auto effect = VideoIOEffect();
  effect->SetSettings(IOSettings(IEffectVideoIO::READ));
  effect->SwapData(bytes);
  DataVideoPtr frame;
  effect->Process(frame);
  return frame;
}

DataVideoPtr DecodeFile(const std::string& path, boost::intrusive_ptr<IEffectVideoIO> effect = nullptr) {
  if (!effect) effect = VideoIOEffect();
  Core::Property settings = IOSettings(IEffectVideoIO::READ);
  settings.SetChildT(Conf::IFormatFile::TAG_FILENAME, path);
  effect->SetSettings(settings);
  DataVideoPtr frame;
  effect->Process(frame);
  return frame;
}

std::string TempPath(const std::string& name) {
  const boost::filesystem::path folder = boost::filesystem::temp_directory_path() / "kelvra-test";
  boost::filesystem::create_directories(folder);
  return (folder / (boost::filesystem::unique_path().string() + name)).string();
}

cv::Mat Texture(int width, int height, int type) {
  cv::Mat picture(height, width, type);
  cv::randu(picture, 0, 256);
  cv::GaussianBlur(picture, picture, cv::Size(5, 5), 0);
  return picture;
}

// A JPEG of a 64 x 48 texture whose frame header declares width x height pixels.
std::vector<uchar> JpegDeclaring(uint16_t width, uint16_t height) {
  std::vector<uchar> jpeg;
  EXPECT_TRUE(cv::imencode(".jpg", Texture(64, 48, CV_8UC3), jpeg));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC0) continue;
    jpeg[i + 5] = uchar(height >> 8), jpeg[i + 6] = uchar(height), jpeg[i + 7] = uchar(width >> 8);
    jpeg[i + 8] = uchar(width);
    break;
  }
  return jpeg;
}

}  // namespace

TEST(KelvraVideoIO, RoundTrips) {
  const cv::Mat colour = Texture(71, 53, CV_8UC3);
  const cv::Mat grey = Texture(71, 53, CV_8UC1);
  const struct {
    const char* extension;
    bool grey;
    bool lossless;
  } cases[] = {{"png", false, true},  {".png", true, true},  {".bmp", false, true}, {".tiff", false, true},
               {"tif", true, true},   {".pgm", true, true},  {".ppm", false, true}, {".jp2", false, false},
               {".jpeg", false, false}};
  for (const auto& c : cases) {
    const cv::Mat& picture = c.grey ? grey : colour;
    DataVideoPtr frame = FrameFromMat(picture, c.grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24);
    BlobPtr bytes = Encode(frame, c.extension);
    ASSERT_TRUE(bytes && bytes->Size() > 0) << c.extension;
    DataVideoPtr back = DecodeBytes(bytes);
    ASSERT_TRUE(back) << c.extension;
    EXPECT_EQ(back->GetPixelFormat(), c.grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24) << c.extension;
    EXPECT_EQ(back->GetAspectX(), 1u);
    EXPECT_EQ(back->GetAspectY(), 1u);
    if (c.lossless) {
      EXPECT_TRUE(SameBytes(MatFromFrame(back), picture)) << c.extension;
    } else {
      EXPECT_LT(cv::norm(MatFromFrame(back), picture, cv::NORM_L1) / picture.total() / 3, 10.0) << c.extension;
    }
  }
}

TEST(KelvraVideoIO, JpegIsTheDefaultAndRoundTripsClosely) {
  const cv::Mat picture = Texture(64, 48, CV_8UC3);
  BlobPtr bytes = Encode(FrameFromMat(picture, AV_PIX_FMT_BGR24), "");
  ASSERT_GE(bytes->Size(), 3u);
  EXPECT_EQ(bytes->Data()[0], 0xFF);
  EXPECT_EQ(bytes->Data()[1], 0xD8);
  DataVideoPtr back = DecodeBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_LT(cv::norm(MatFromFrame(back), picture, cv::NORM_L1) / picture.total() / 3, 10.0);

  BlobPtr png = Encode(FrameFromMat(picture, AV_PIX_FMT_BGR24), "png");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->Data()) + 1, 3), "PNG");
}

TEST(KelvraVideoIO, ChannelLayoutsOnWrite) {
  cv::Mat bgra = Texture(20, 10, CV_8UC4);
  // RGB24 is converted before encoding: the colours come back right.
  cv::Mat rgb;
  cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
  DataVideoPtr back = DecodeBytes(Encode(FrameFromMat(rgb, AV_PIX_FMT_RGB24), "png"));
  ASSERT_TRUE(back);
  cv::Mat bgr;
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  EXPECT_EQ(back->GetPixelFormat(), AV_PIX_FMT_BGR24);
  EXPECT_TRUE(SameBytes(MatFromFrame(back), bgr));

  // BGRA keeps its alpha; the fourth byte of BGR0 is padding and is not written.
  back = DecodeBytes(Encode(FrameFromMat(bgra, AV_PIX_FMT_BGRA), "png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixelFormat(), AV_PIX_FMT_BGRA);
  EXPECT_TRUE(SameBytes(MatFromFrame(back), bgra));
  cv::Mat padded = bgra.clone();
  cv::Mat zero(padded.size(), CV_8UC1, cv::Scalar(0));
  cv::insertChannel(zero, padded, 3);
  back = DecodeBytes(Encode(FrameFromMat(padded, AV_PIX_FMT_BGR0), "png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixelFormat(), AV_PIX_FMT_BGR24);
  EXPECT_TRUE(SameBytes(MatFromFrame(back), bgr));

  // PxM formats get the channel count they need.
  back = DecodeBytes(Encode(FrameFromMat(bgra, AV_PIX_FMT_BGRA), "ppm"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(SameBytes(MatFromFrame(back), bgr));
  back = DecodeBytes(Encode(FrameFromMat(bgr, AV_PIX_FMT_BGR24), "pgm"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixelFormat(), AV_PIX_FMT_GRAY8);
}

TEST(KelvraVideoIO, FilesAreWrittenAndRead) {
  const cv::Mat picture = Texture(640, 480, CV_8UC3);
  const std::string path = TempPath(".png");
  BlobPtr bytes = Encode(FrameFromMat(picture, AV_PIX_FMT_BGR24), ".png", path);
  ASSERT_TRUE(boost::filesystem::exists(path));
  EXPECT_EQ(boost::filesystem::file_size(path), bytes->Size());

  auto reader = VideoIOEffect();
  DataVideoPtr frame = DecodeFile(path, reader);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), picture));

  Conf::FormatCodecVideoPtr codec = Conf::IFormatCodecVideo::Create();
  reader->UpdateFormatCodec(*codec);
  const Core::Property codecSettings = codec->GetSettings();
  EXPECT_EQ(codec->GetCodecId(), Conf::IFormatCodec::CODEC_ID_NONE);
  EXPECT_EQ(Core::GetValue<long long>(codecSettings[Conf::IFormatCodecVideo::TAG_WIDTH]), 640);
  EXPECT_EQ(Core::GetValue<long long>(codecSettings[Conf::IFormatCodecVideo::TAG_HEIGHT]), 480);
  EXPECT_EQ(Core::GetValue<long long>(codecSettings[Conf::IFormatCodecVideo::TAG_ASPECTX]), 1);
  EXPECT_EQ(Core::GetValue<long long>(codecSettings[Conf::IFormatCodecVideo::TAG_ASPECTY]), 1);

  // The settings come back exactly as given, file name included.
  Core::Property given = IOSettings(IEffectVideoIO::READ);
  given.SetChildT(Conf::IFormatFile::TAG_FILENAME, path);
  given.SetChildT("extra", 5);
  reader->SetSettings(given);
  EXPECT_EQ(reader->GetSettings(), given);
  boost::filesystem::remove(path);
}

// A write that fails part way (here: the disk fills up) names the file, not the temporary beside
// it, and leaves the earlier file as it was and no temporary; a link to the file stays a link.
TEST(KelvraVideoIO, FailedWriteKeepsTheEarlierFile) {
  const std::string path = TempPath(".png");
  const BlobPtr earlier = Encode(FrameFromMat(Texture(32, 24, CV_8UC3), AV_PIX_FMT_BGR24), ".png", path);
  const DataVideoPtr larger = FrameFromMat(Texture(320, 240, CV_8UC3), AV_PIX_FMT_BGR24);
  try {
    TestSupport::FileSizeLimit full(earlier->Size() + 100);
    Encode(larger, ".png", path);
    ADD_FAILURE() << "the write succeeded";
  } catch (const Core::FileException& e) {
    EXPECT_EQ(GetDescription(e), "Cannot write file \"" + path + "\": File too large");
  }
  EXPECT_EQ(boost::filesystem::file_size(path), earlier->Size());
  const boost::filesystem::path file(path);
  for (const auto& entry : boost::filesystem::directory_iterator(file.parent_path())) {
    EXPECT_NE(entry.path().filename().string().rfind("." + file.filename().string(), 0), 0u) << entry.path();
  }

  const std::string link = TempPath(".png");
  boost::filesystem::create_symlink(path, link);
  const BlobPtr written = Encode(larger, ".png", link);
  EXPECT_TRUE(boost::filesystem::is_symlink(link));
  EXPECT_EQ(boost::filesystem::file_size(path), written->Size());
  boost::filesystem::remove(link);
  boost::filesystem::remove(path);
}

// The written file takes the old one's place: a file with other names is refused (they would keep
// the old picture), and a link to a file not made yet stays a link.
TEST(KelvraVideoIO, WriteKeepsOtherNamesOfTheFile) {
  const std::string path = TempPath(".png");
  const BlobPtr earlier = Encode(FrameFromMat(Texture(32, 24, CV_8UC3), AV_PIX_FMT_BGR24), ".png", path);
  const std::string other = TempPath(".png");
  boost::filesystem::create_hard_link(path, other);
  EXPECT_THROW(Encode(FrameFromMat(Texture(40, 30, CV_8UC3), AV_PIX_FMT_BGR24), ".png", path), Core::FileException);
  EXPECT_EQ(boost::filesystem::hard_link_count(path), 2u);
  EXPECT_EQ(boost::filesystem::file_size(path), earlier->Size());
  boost::filesystem::remove(other);
  boost::filesystem::remove(path);

  const std::string link = TempPath(".png");
  boost::filesystem::create_symlink(path, link);
  Encode(FrameFromMat(Texture(32, 24, CV_8UC3), AV_PIX_FMT_BGR24), ".png", link);
  EXPECT_TRUE(boost::filesystem::is_symlink(link));
  EXPECT_TRUE(boost::filesystem::is_regular_file(path));
  boost::filesystem::remove(link);
  boost::filesystem::remove(path);
}

TEST(KelvraVideoIO, DeepAndAlphaPicturesAreRead) {
  cv::Mat deep(30, 40, CV_16UC3);
  cv::randu(deep, 0, 65536);
  const std::string path = TempPath(".png");
  ASSERT_TRUE(cv::imwrite(path, deep));
  DataVideoPtr frame = DecodeFile(path);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_BGR24);
  cv::Mat expected;
  deep.convertTo(expected, CV_8U, 1.0 / 257);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), expected));

  const cv::Mat alpha = Texture(12, 9, CV_8UC4);
  ASSERT_TRUE(cv::imwrite(path, alpha));
  frame = DecodeFile(path);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_BGRA);
  EXPECT_EQ(frame->GetWidth(), 12u);
  EXPECT_EQ(frame->GetHeight(), 9u);
  EXPECT_TRUE(SameBytes(MatFromFrame(frame), alpha));
  boost::filesystem::remove(path);
}

TEST(KelvraVideoIO, FailedDecodesYieldNoFrame) {
  EXPECT_FALSE(DecodeFile(TempPath(".png")));  // no such file
  const std::string junk = "this is not a picture";
  BlobPtr bytes = Blob::Create(junk.size());
  std::memcpy(bytes->Data(), junk.data(), junk.size());
  EXPECT_FALSE(DecodeBytes(bytes));
  EXPECT_FALSE(DecodeBytes(nullptr));  // nothing handed in

  // A JPEG cut short gives no frame, from bytes or from a file; the whole one decodes.
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Texture(256, 192, CV_8UC3), jpeg));
  EXPECT_TRUE(Utils::Decode(jpeg.data(), jpeg.size()));
  EXPECT_FALSE(Utils::Decode(jpeg.data(), jpeg.size() * 2 / 3));
  const std::string cut = TempPath(".jpg");
  {
    std::ofstream file(cut, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size() * 2 / 3));
  }
  EXPECT_FALSE(DecodeFile(cut));
  boost::filesystem::remove(cut);

  // A picture OpenCV reads but wider than any frame: no frame, and the reason is that it is too large.
  std::vector<uchar> wide;
  ASSERT_TRUE(cv::imencode(".png", cv::Mat::zeros(1, static_cast<int>(DataVideoFF::MAX_DIMENSION) + 1, CV_8UC1), wide));
  bytes = Blob::Create(wide.size());
  std::memcpy(bytes->Data(), wide.data(), wide.size());
  EXPECT_THROW(DecodeBytes(bytes), Zentor::Core::MemoryException);
  EXPECT_THROW(Utils::Decode(wide.data(), wide.size()), Zentor::Core::MemoryException);
}

// A JPEG whose data ends long before the size its header declares is filled (a damaged header) is
// refused instead of decoded with the rest grey. The shortest whole files still decode: a flat
// picture coded with the shortest codes, progressive (one bit a block in its first scan), or with
// restart markers.
TEST(KelvraVideoIO, JpegDataTooShortForItsSizeIsRefused) {
  const std::vector<uchar> damaged = JpegDeclaring(8000, 8000);
  EXPECT_FALSE(Utils::Decode(damaged.data(), damaged.size()));

  const cv::Mat flat(1500, 2000, CV_8UC1, cv::Scalar(128));
  for (const std::vector<int>& options : {std::vector<int>{cv::IMWRITE_JPEG_OPTIMIZE, 1},
                                          std::vector<int>{cv::IMWRITE_JPEG_PROGRESSIVE, 1},
                                          std::vector<int>{cv::IMWRITE_JPEG_RST_INTERVAL, 1}}) {
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", flat, jpeg, options));
    const DataVideoPtr frame = Utils::Decode(jpeg.data(), jpeg.size());
    ASSERT_TRUE(frame) << options[0];
    EXPECT_EQ(frame->GetWidth(), 2000u);
  }
}

// Cameras and phones append previews and videos after the end marker: such a JPEG is whole and
// decodes, while one cut short still does not.
TEST(KelvraVideoIO, JpegWithDataAfterItsEndIsRead) {
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Texture(64, 48, CV_8UC3), jpeg));
  const size_t whole = jpeg.size();
  jpeg.insert(jpeg.end(), 4096, 0x11);
  const DataVideoPtr frame = Utils::Decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetWidth(), 64u);
  EXPECT_EQ(frame->GetHeight(), 48u);
  EXPECT_FALSE(Utils::Decode(jpeg.data(), whole - 2));
}

// A JPEG of many segments of a few bytes before its frame is read about once by the checks before
// decoding, not a whole block for every segment (seconds for a file of a few megabytes).
TEST(KelvraVideoIO, JpegOfManySmallSegmentsIsReadOnce) {
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Texture(64, 48, CV_8UC3), jpeg));
  std::vector<uchar> comments;
  for (int i = 0; i < 20000; ++i) comments.insert(comments.end(), {0xFF, 0xFE, 0x00, 0x02});
  jpeg.insert(jpeg.begin() + 2, comments.begin(), comments.end());
  const Zentor::Proc::OpenCV::ReadAt bytes = Zentor::Proc::OpenCV::ReadFromBytes(jpeg.data(), jpeg.size());
  uint64_t read = 0;
  const Zentor::Proc::OpenCV::ReadAt counted = [&](uint64_t offset, uint8_t* out, size_t n) {
    read += n;
    return bytes(offset, out, n);
  };
  EXPECT_EQ(Zentor::Proc::OpenCV::ReadPictureHeader(counted, jpeg.size()).width, 64u);
  EXPECT_LT(read, 32 * jpeg.size());
  const DataVideoPtr frame = Utils::Decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetWidth(), 64u);
}

// OpenCV allocates a picture as large as its header declares before it finds the data missing: a
// header declaring more than the decoders accept, or a part longer than the file, is refused first.
TEST(KelvraVideoIO, HeadersAreReadBeforeDecoding) {
  using Zentor::Proc::OpenCV::PictureHeader;
  auto header = [](const std::vector<uchar>& bytes) {
    return Zentor::Proc::OpenCV::ReadPictureHeader(Zentor::Proc::OpenCV::ReadFromBytes(bytes.data(), bytes.size()),
                                                   bytes.size());
  };
  for (const char* extension :
       {".jpg", ".png", ".bmp", ".ppm", ".pgm", ".tiff", ".jp2", ".hdr", ".ras", ".pam", ".pfm"}) {
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(extension, Texture(70, 45, std::string(extension) == ".pgm" ? CV_8UC1 : CV_8UC3), bytes));
    const PictureHeader read = header(bytes);
    EXPECT_EQ(read.width, 70u) << extension;
    EXPECT_EQ(read.height, 45u) << extension;
    EXPECT_FALSE(read.damaged) << extension;
    EXPECT_FALSE(read.badChannels) << extension;
  }

  // A JPEG whose frame header declares 16385 x 16385 pixels (libjpeg would fill them in grey).
  const std::vector<uchar> jpeg = JpegDeclaring(16385, 16385);
  EXPECT_EQ(header(jpeg).width, 16385u);
  EXPECT_THROW(Utils::Decode(jpeg.data(), jpeg.size()), Zentor::Core::MemoryException);
  const std::string path = TempPath(".jpg");
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  EXPECT_THROW(DecodeFile(path), Zentor::Core::MemoryException);
  boost::filesystem::remove(path);

  // Headers of a few bytes declaring 32768 x 32768 pixels (OpenCV would allocate up to 12 GB).
  // Also a PGM whose size follows a long comment, a BigTIFF and an extended WebP.
  const std::string sun("\x59\xA6\x6A\x95\0\0\x80\0\0\0\x80\0\0\0\0\x18\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0", 32);
  const std::string bigTiff(
      "II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0"
      "\0\x01\x04\0\1\0\0\0\0\0\0\0\0\x80\0\0\0\0\0\0\x01\x01\x10\0\1\0\0\0\0\0\0\0\0\x80\0\0\0\0\0\0",
      64);
  for (const std::string& text : {std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 32768 +X 32768\n"), sun,
                                   std::string("P7\nWIDTH 32768\nHEIGHT 32768\nDEPTH 3\nMAXVAL 255\nENDHDR\n"),
                                   std::string("PF\n32768 32768\n-1.0\n"),
                                   "P5\n#" + std::string(1000, 'x') + "\n32768 32768\n255\n", bigTiff,
                                   std::string("RIFF\x16\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\xff\x7f\0\xff\x7f\0", 30)}) {
    const std::vector<uchar> bytes(text.begin(), text.end());
    ASSERT_EQ(header(bytes).width, 32768u) << text.substr(0, 2);
    ASSERT_EQ(header(bytes).height, 32768u) << text.substr(0, 2);
    EXPECT_THROW(Utils::Decode(bytes.data(), bytes.size()), Zentor::Core::MemoryException) << text.substr(0, 2);
  }

  // PAM headers of a few bytes whose DEPTH asks for more channels than a frame has (an OpenCV
  // without its own check reserves up to 512 a pixel, and as many for a DEPTH of 0 or below).
  for (const char* depth : {"0", "-3", "5", "500"}) {
    const std::string text =
        std::string("P7\nWIDTH 8192\nHEIGHT 8192\nDEPTH ") + depth + "\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::vector<uchar> bytes(text.begin(), text.end());
    EXPECT_TRUE(header(bytes).badChannels) << depth;
    EXPECT_FALSE(Utils::Decode(bytes.data(), bytes.size())) << depth;
  }

  // A PNG with a text chunk declaring almost 2 GB after its header.
  std::vector<uchar> png;
  ASSERT_TRUE(cv::imencode(".png", Texture(16, 16, CV_8UC3), png));
  const uchar text[] = {0x7F, 0xFF, 0x00, 0x00, 'z', 'T', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  png.insert(png.begin() + 33, std::begin(text), std::end(text));
  EXPECT_TRUE(header(png).damaged);
  EXPECT_FALSE(Utils::Decode(png.data(), png.size()));
}

TEST(KelvraVideoIO, SettingsRefusals) {
  auto effect = VideoIOEffect();
  DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR24, 4, 4);
  EXPECT_EQ(EffectError([&] { effect->Process(frame); }), "Effect was not initialized yet");
  EXPECT_EQ(EffectError([&] { effect->SetSettings(IOSettings(nullptr)); }), "Operation required");
  EXPECT_EQ(EffectError([&] { effect->SetSettings(IOSettings("Copy")); }), "Unknown operation: Copy");
  // A refused tree also drops the strategy of the last good one.
  effect->SetSettings(IOSettings(IEffectVideoIO::WRITE));
  EXPECT_EQ(EffectError([&] { effect->SetSettings(IOSettings("Copy")); }), "Unknown operation: Copy");
  EXPECT_TRUE(Core::IsEmptyProperty(effect->GetSettings()));
  EXPECT_EQ(EffectError([&] { effect->Process(frame); }), "Effect was not initialized yet");

  // An extension without an encoder is refused, not answered with empty bytes.
  Core::Property unknown = IOSettings(IEffectVideoIO::WRITE);
  unknown.SetChildT(Conf::IFormatFile::TAG_FILE_EXTENSION, std::string("nosuchformat"));
  effect->SetSettings(unknown);
  const std::string error = EffectError([&] { effect->Process(frame); });
  EXPECT_FALSE(error.empty() || error[0] == '<') << error;
}

TEST(KelvraColorSegmentation, TwoGroupsStopAtThreeClusters) {
  cv::RNG rng(99);
  std::vector<uint32_t> colours;
  for (int i = 0; i < 200; ++i) {
    const int base = i % 2 ? 40 : 210;
    auto c = [&] { return static_cast<uint32_t>(base + static_cast<int>(rng.gaussian(6.0))); };
    colours.push_back((c() << 16) | (c() << 8) | c());
  }
  std::vector<uint32_t> labels{7}, centres;
  Utils::KMeansColorSegmentation(colours, labels, centres);
  EXPECT_EQ(labels.size(), colours.size() + 1);
  EXPECT_EQ(labels[0], 7u);
  EXPECT_EQ(centres.size(), 3u);
  for (size_t i = 1; i < labels.size(); ++i) EXPECT_LT(labels[i], 3u);
}

TEST(KelvraColorSegmentation, FewColoursStopEarly) {
  // One colour: error 0 at K = 1. Two colours: error 0 at K = 2, never more clusters than colours.
  std::vector<uint32_t> labels, centres;
  Utils::KMeansColorSegmentation(std::vector<uint32_t>(5, 0x102030), labels, centres);
  EXPECT_EQ(labels.size(), 5u);
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_EQ(centres[0], 0x102030u);
  labels.clear();
  centres.clear();
  Utils::KMeansColorSegmentation({0x000000, 0xFFFFFF, 0x000000}, labels, centres);
  EXPECT_EQ(centres.size(), 2u);
  EXPECT_EQ(labels[0], labels[2]);
  EXPECT_NE(labels[0], labels[1]);
  labels.clear();
  centres.clear();
  Utils::KMeansColorSegmentation({}, labels, centres);
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(centres.empty());
}
