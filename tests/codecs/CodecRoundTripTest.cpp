// Opening and saving pictures through the media source and the codec factory.
#include "CodecTestSupport.h"

#include "Platform/Formats/IFormatCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>

using namespace CodecTest;
using Zentor::Conf::IFormatCodec;
using Zentor::Conf::IFormatCodecVideo;

namespace {

struct Format {
  const char* codecId;
  const char* extension;
  double tolerance;  // mean absolute difference per sample
  bool grey;         // compared with the grey version of the picture
  bool mono;         // 1-bit: only bright and dark halves are compared
};

const Format kSaveFormats[] = {
    {IFormatCodecVideo::CODEC_ID_BMP, "bmp", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_DPX, "dpx", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_MJPEG, "jpg", 6, false, false},
    {IFormatCodecVideo::CODEC_ID_PBM, "pbm", 0, true, true},
    {IFormatCodecVideo::CODEC_ID_PCX, "pcx", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_PGM, "pgm", 1.5, true, false},
    {IFormatCodecVideo::CODEC_ID_PNG, "png", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_PPM, "ppm", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_TARGA, "tga", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_TIFF, "tif", 0, false, false},
    {IFormatCodecVideo::CODEC_ID_XBM, "xbm", 0, true, true},
};

const Format kOpenOnlyFormats[] = {
    {IFormatCodecVideo::CODEC_ID_GIF, "gif", 40, false, false},
    {IFormatCodecVideo::CODEC_ID_JPEG2000, "jp2", 8, false, false},
};

// Mono pictures: the bright and dark parts of the ramp keep their side of the threshold.
void ExpectMonoMatches(const Proc::DataVideoPtr& frame) {
  const uint32_t w = frame->GetWidth();
  const uint32_t h = frame->GetHeight();
  const std::vector<uint8_t> rgb = ToRgb24(frame);
  const uint32_t y = h - 1;
  EXPECT_LT(rgb[(static_cast<size_t>(y) * w + 0) * 3], 64);
  EXPECT_GT(rgb[(static_cast<size_t>(y) * w + (w - 1)) * 3], 192);
}

void CheckDecoded(const Format& f, const Decoded& d, uint32_t w, uint32_t h) {
  ASSERT_TRUE(d.frame) << f.codecId;
  EXPECT_EQ(d.frame->GetWidth(), w) << f.codecId;
  EXPECT_EQ(d.frame->GetHeight(), h) << f.codecId;
  EXPECT_EQ(d.codec->GetCodecId(), f.codecId);
  EXPECT_EQ(Core::GetValue<long long>(d.codec->GetSettings()[IFormatCodecVideo::TAG_WIDTH]), w);
  EXPECT_EQ(Core::GetValue<long long>(d.codec->GetSettings()[IFormatCodecVideo::TAG_PIX_FMT]),
            d.frame->GetPixelFormat());
  // Decoded pictures are 8-bit and not paletted.
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(d.frame->GetPixelFormat());
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->comp[0].depth, 8) << f.codecId << " " << desc->name;
  EXPECT_FALSE(desc->flags & AV_PIX_FMT_FLAG_PAL) << f.codecId;
  if (f.mono) {
    ExpectMonoMatches(d.frame);
  } else {
    EXPECT_LE(DiffToPicture(d.frame, f.grey), f.tolerance) << f.codecId;
  }
}

}  // namespace

TEST(CodecIds, OnePerFormatAndNoneIsDistinct) {
  std::set<std::string> ids;
  for (const Format& f : kSaveFormats) ids.insert(f.codecId);
  for (const Format& f : kOpenOnlyFormats) ids.insert(f.codecId);
  EXPECT_EQ(ids.size(), 13u);
  EXPECT_EQ(ids.count(IFormatCodec::CODEC_ID_NONE), 0u);
  for (const std::string& id : ids) {
    EXPECT_EQ(Core::GetValue<std::string>(CodecSettings(id)[IFormatCodec::TAG_CODEC_ID]), id);
  }
  EXPECT_THROW(CodecSettings("no-such-codec"), Zentor::Exception);
  EXPECT_EQ(IFormatCodecVideo::Create()->GetCodecId(), IFormatCodec::CODEC_ID_NONE);
}

TEST(CodecRoundTrip, ElevenSaveFormatsEncodeAndDecodeBack) {
  TempDir dir;
  const uint32_t w = 67, h = 45;  // odd sizes catch row padding and chroma rounding faults
  const Proc::DataVideoPtr picture = MakePicture(w, h);
  for (const Format& f : kSaveFormats) {
    SCOPED_TRACE(f.codecId);
    BlobPtr bytes = Encode(picture, f.codecId);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->Size(), 0u);
    const std::string path = dir.File(std::string("picture.") + f.extension);
    WriteFile(path, bytes);
    const Decoded d = DecodeFile(path);
    CheckDecoded(f, d, w, h);
  }
}

TEST(CodecRoundTrip, ThirteenFormatsOpenFoundByContent) {
  TempDir dir;
  const uint32_t w = 40, h = 24;
  const Proc::DataVideoPtr picture = MakePicture(w, h);
  std::vector<Format> all(std::begin(kSaveFormats), std::end(kSaveFormats));
  all.insert(all.end(), std::begin(kOpenOnlyFormats), std::end(kOpenOnlyFormats));
  for (const Format& f : all) {
    SCOPED_TRACE(f.codecId);
    BlobPtr bytes = Encode(picture, f.codecId);
    // The file name says nothing: the format is found from the bytes.
    const std::string path = dir.File(std::string("no-extension-") + f.codecId);
    WriteFile(path, bytes);
    ClientAPI::MediaSourcePtr source = ClientAPI::OpenSource(path);
    ASSERT_EQ(source->GetStreamCount(), 1);
    EXPECT_EQ(source->GetStreamType(0), ClientAPI::IMediaSource::STREAM_TYPE_VIDEO);
    CheckDecoded(f, DecodeSource(source), w, h);
  }
}

TEST(CodecRoundTrip, DeepPicturesDecodeToEightBits) {
  const uint32_t w = 16, h = 8;
  for (AVPixelFormat deep : {AV_PIX_FMT_RGB48LE, AV_PIX_FMT_GRAY16LE}) {
    Proc::DataVideoPtr frame = Proc::DataVideoFF::Create(deep, w, h);
    Proc::Picture& p = frame->GetPicture();
    const int channels = deep == AV_PIX_FMT_RGB48LE ? 3 : 1;
    for (uint32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(p.data[0] + static_cast<size_t>(y) * p.linesize[0]);
      for (uint32_t x = 0; x < w * channels; ++x) row[x] = 0xA0A0;  // 160 in 8 bits
    }
    for (const char* codec : {IFormatCodecVideo::CODEC_ID_PNG, IFormatCodecVideo::CODEC_ID_TIFF,
                              IFormatCodecVideo::CODEC_ID_PGM, IFormatCodecVideo::CODEC_ID_PPM}) {
      SCOPED_TRACE(std::string(codec) + " " + av_get_pix_fmt_name(deep));
      const Decoded d = DecodeBytes(Encode(frame, codec));
      ASSERT_TRUE(d.frame);
      const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(d.frame->GetPixelFormat());
      EXPECT_EQ(desc->comp[0].depth, 8);
      const std::vector<uint8_t> rgb = ToRgb24(d.frame);
      EXPECT_NEAR(rgb[0], 160, 1);
      EXPECT_NEAR(rgb[rgb.size() - 1], 160, 1);
    }
  }
}

// A paletted PNG made with FFmpeg's encoder directly.
TEST(CodecRoundTrip, PalettedPictureDecodesToColours) {
  const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
  AVCodecContext* c = avcodec_alloc_context3(png);
  c->width = 8;
  c->height = 2;
  c->pix_fmt = AV_PIX_FMT_PAL8;
  c->time_base = AVRational{1, 25};
  ASSERT_GE(avcodec_open2(c, png, nullptr), 0);
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_PAL8;
  f->width = 8;
  f->height = 2;
  ASSERT_GE(av_frame_get_buffer(f, 0), 0);
  auto* palette = reinterpret_cast<uint32_t*>(f->data[1]);
  palette[0] = 0xFFFF0000;  // opaque red (ARGB)
  palette[1] = 0x800000FF;  // half-transparent blue
  for (int y = 0; y < 2; ++y) std::memset(f->data[0] + y * f->linesize[0], y, 8);
  AVPacket* pkt = av_packet_alloc();
  ASSERT_GE(avcodec_send_frame(c, f), 0);
  ASSERT_GE(avcodec_receive_packet(c, pkt), 0);
  BlobPtr bytes = ToBlob(std::string(reinterpret_cast<char*>(pkt->data), pkt->size));
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);

  const Decoded d = DecodeBytes(bytes);
  ASSERT_TRUE(d.frame);
  ASSERT_EQ(d.frame->GetPixelFormat(), AV_PIX_FMT_BGRA);
  const Proc::Picture& p = d.frame->GetPicture();
  const uint8_t* red = p.data[0];
  const uint8_t* blue = p.data[0] + p.linesize[0];
  EXPECT_EQ(red[0], 0);
  EXPECT_EQ(red[2], 255);
  EXPECT_EQ(red[3], 255);
  EXPECT_EQ(blue[0], 255);
  EXPECT_EQ(blue[3], 0x80);
}

TEST(CodecEncoder, JpegQualityReachesTheEncoder) {
  // Noise over the test picture: detail that the quantiser has to give up.
  const Proc::DataVideoPtr picture = MakePicture(128, 96);
  Proc::Picture& p = picture->GetPicture();
  uint32_t seed = 1;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128 * 3; ++x) {
      seed = seed * 1103515245u + 12345u;
      uint8_t& v = p.data[0][y * p.linesize[0] + x];
      v = static_cast<uint8_t>(std::clamp<int>(v + static_cast<int>((seed >> 16) % 21) - 10, 0, 255));
    }
  }
  Core::Property best = CodecSettings(IFormatCodecVideo::CODEC_ID_MJPEG);
  best.SetChildT(IFormatCodec::TAG_QUALITY, 1LL);
  Core::Property worst = best;
  worst.SetChildT(IFormatCodec::TAG_QUALITY, 32LL);  // beyond the scale: the smallest file
  const BlobPtr large = Encode(picture, best);
  const BlobPtr small = Encode(picture, worst);
  EXPECT_GT(large->Size(), small->Size() * 2);
  const Decoded fine = DecodeBytes(large);
  const Decoded coarse = DecodeBytes(small);
  const std::vector<uint8_t> original = ToRgb24(picture);
  auto error = [&](const Decoded& d) {
    const std::vector<uint8_t> rgb = ToRgb24(d.frame);
    double sum = 0;
    for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(rgb[i] - original[i]);
    return sum / rgb.size();
  };
  EXPECT_LT(error(fine) * 2, error(coarse));
}

namespace {

// The values of one tag of a TIFF's first directory (SHORT or LONG, first value only).
long TiffTag(const BlobPtr& tiff, uint16_t wanted) {
  const uint8_t* d = tiff->Data();
  const bool le = d[0] == 'I';
  auto u16 = [&](size_t o) { return le ? d[o] | d[o + 1] << 8 : d[o] << 8 | d[o + 1]; };
  auto u32 = [&](size_t o) -> uint32_t {
    return le ? d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24
              : uint32_t(d[o]) << 24 | d[o + 1] << 16 | d[o + 2] << 8 | d[o + 3];
  };
  const uint32_t ifd = u32(4);
  const int count = u16(ifd);
  for (int i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (u16(e) != wanted) continue;
    const int type = u16(e + 2);
    if (type == 3) return u16(e + 8);
    if (type == 4) return static_cast<long>(u32(e + 8));
    if (type == 5) {  // RATIONAL: numerator / denominator at the offset
      const uint32_t at = u32(e + 8);
      return static_cast<long>(u32(at) / std::max<uint32_t>(1, u32(at + 4)));
    }
  }
  return -1;
}

}  // namespace

TEST(CodecEncoder, TiffCompressionAndDpiReachTheEncoder) {
  const Proc::DataVideoPtr picture = MakePicture(64, 32);
  const std::pair<const char*, long> algorithms[] = {{"raw", 1}, {"packbits", 32773}, {"lzw", 5}, {"deflate", 32946}};
  for (const auto& algorithm : algorithms) {
    SCOPED_TRACE(algorithm.first);
    auto codec = IFormatCodecVideo::Create();
    codec->SetSettings(CodecSettings(IFormatCodecVideo::CODEC_ID_TIFF));
    Core::Property encoder = codec->GetEncoderSettings();
    encoder.SetChildT("compression_algo", std::string(algorithm.first));
    encoder.SetChildT(IFormatCodecVideo::TAG_DPI, std::string("300"));
    encoder.SetChildT("no_such_option", std::string("ignored"));
    codec->SetEncoderSettings(encoder);
    const BlobPtr tiff = Encode(picture, codec->GetSettings());
    EXPECT_EQ(TiffTag(tiff, 259), algorithm.second);
    EXPECT_EQ(TiffTag(tiff, 282), 300);  // XResolution
    EXPECT_EQ(DiffToPicture(DecodeBytes(tiff).frame), 0.0);
  }
  // The preset alone gives the save dialog's default.
  EXPECT_EQ(TiffTag(Encode(picture, IFormatCodecVideo::CODEC_ID_TIFF), 259), 32773);
}

// The PNG preset's compression level is an option of every encoder, not one of the PNG encoder's own.
TEST(CodecEncoder, PngCompressionLevelReachesTheEncoder) {
  const Proc::DataVideoPtr picture = MakePicture(256, 128);
  const auto encode = [&](const char* level) {
    auto codec = IFormatCodecVideo::Create();
    codec->SetSettings(CodecSettings(IFormatCodecVideo::CODEC_ID_PNG));
    Core::Property encoder = codec->GetEncoderSettings();
    encoder.SetChildT("compression_level", std::string(level));
    codec->SetEncoderSettings(encoder);
    const BlobPtr png = Encode(picture, codec->GetSettings());
    EXPECT_EQ(DiffToPicture(DecodeBytes(png).frame), 0.0) << level;
    return png->Size();
  };
  EXPECT_GT(encode("0"), encode("9"));
  EXPECT_EQ(encode("4"), Encode(picture, IFormatCodecVideo::CODEC_ID_PNG)->Size());
}

TEST(CodecEncoder, JpegCarriesTheResolutionInItsJfifHeader) {
  Core::Property settings = CodecSettings(IFormatCodecVideo::CODEC_ID_MJPEG);
  Core::Property encoder(IFormatCodec::TAG_ENCODER_SETTINGS);
  encoder.SetChildT(IFormatCodecVideo::TAG_DPI, std::string("300"));
  settings.SetChild(IFormatCodec::TAG_ENCODER_SETTINGS, encoder);
  const BlobPtr jpeg = Encode(MakePicture(16, 16), settings);
  const uint8_t* d = jpeg->Data();
  ASSERT_EQ(std::memcmp(d + 6, "JFIF", 5), 0);
  EXPECT_EQ(d[13], 1);  // dots per inch
  EXPECT_EQ(d[14] << 8 | d[15], 300);
  EXPECT_EQ(d[16] << 8 | d[17], 300);
  EXPECT_TRUE(DecodeBytes(jpeg).frame);
}

// Slices of a picture one macroblock wide: readers require the restart markers between them in
// their cyclic order.
TEST(CodecEncoder, NarrowJpegRestartMarkersRunInOrder) {
  for (const uint32_t width : {3u, 16u, 17u}) {
    const BlobPtr jpeg = Encode(MakePicture(width, 400), IFormatCodecVideo::CODEC_ID_MJPEG);
    const std::string bytes(reinterpret_cast<const char*>(jpeg->Data()), jpeg->Size());
    const size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const size_t data = scan + 2 + (uint8_t(bytes[scan + 2]) << 8 | uint8_t(bytes[scan + 3]));
    int expected = 0;
    for (size_t at = data; at + 1 < bytes.size(); ++at) {
      const uint8_t marker = uint8_t(bytes[at + 1]);
      if (uint8_t(bytes[at]) != 0xFF || marker < 0xD0 || marker > 0xD7) continue;
      EXPECT_EQ(marker - 0xD0, expected) << width << " pixels wide, at byte " << at;
      expected = (marker - 0xD0 + 1) % 8;
    }
    EXPECT_TRUE(DecodeBytes(jpeg).frame);
  }
}

// Readers expect the film and television header after the generic one: image data at 2048.
TEST(CodecEncoder, DpxCarriesItsIndustryHeader) {
  const BlobPtr dpx = Encode(MakePicture(7, 5), IFormatCodecVideo::CODEC_ID_DPX);
  ASSERT_GE(dpx->Size(), 2048u);
  const uint8_t* d = dpx->Data();
  const bool big = std::memcmp(d, "SDPX", 4) == 0;
  auto u32 = [&](size_t o) -> uint32_t {
    return big ? uint32_t(d[o]) << 24 | d[o + 1] << 16 | d[o + 2] << 8 | d[o + 3]
               : d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24;
  };
  EXPECT_EQ(u32(4), 2048u);    // image data
  EXPECT_EQ(u32(16), dpx->Size());
  EXPECT_EQ(u32(28), 384u);    // industry header
  EXPECT_EQ(u32(808), 2048u);  // first element's data
  EXPECT_EQ(DiffToPicture(DecodeBytes(dpx).frame), 0.0);
}

TEST(CodecEncoder, OptionsOfOtherFormatsAreIgnored) {
  // The same save settings reach the thumbnail and mask encoders.
  Proc::DataVideoPtr mask = Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, 9, 5);
  Proc::Picture& p = mask->GetPicture();
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 9; ++x) p.data[0][y * p.linesize[0] + x] = static_cast<uint8_t>(x * 10 + y);
  }
  Core::Property settings = CodecSettings(IFormatCodecVideo::CODEC_ID_PGM);
  settings.SetChildT(IFormatCodec::TAG_QUALITY, 1LL);
  Core::Property encoder(IFormatCodec::TAG_ENCODER_SETTINGS);
  encoder.SetChildT("compression_algo", std::string("lzw"));
  encoder.SetChildT(IFormatCodecVideo::TAG_DPI, std::string("300"));
  settings.SetChild(IFormatCodec::TAG_ENCODER_SETTINGS, encoder);
  const BlobPtr pgm = Encode(mask, settings);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(pgm->Data()), 2), "P5");
  const Decoded d = DecodeBytes(pgm);
  ASSERT_EQ(d.frame->GetPixelFormat(), AV_PIX_FMT_GRAY8);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      EXPECT_EQ(d.frame->GetPicture().data[0][y * d.frame->GetPicture().linesize[0] + x], x * 10 + y);
    }
  }
}

TEST(CodecEncoder, UnknownCodecIdIsRefused) {
  Proc::StreamVideoPtr stream(new Proc::StreamOneFrameVideo(MakePicture(4, 4)));
  Core::Property settings = IFormatCodecVideo::Create()->GetSettings();
  EXPECT_THROW(Core::GetCodecFactory()->CreateEncoder(stream, settings), Proc::EncoderException);
  settings.SetChildT(IFormatCodec::TAG_CODEC_ID, std::string("no-such-codec"));
  EXPECT_THROW(Core::GetCodecFactory()->CreateEncoder(stream, settings), Proc::EncoderException);
}

TEST(CodecDecoder, BadFilesFailClearly) {
  TempDir dir;
  auto description = [](const std::function<void()>& fn) -> std::string {
    try {
      fn();
    } catch (const Zentor::Exception& e) {
      return Zentor::GetDescription(e);
    }
    return "no failure";
  };

  const std::string text = dir.File("notes.png");
  WriteFile(text, std::string("These are not the pixels you are looking for.\n"));
  EXPECT_EQ(description([&] { DecodeFile(text); }), "Unknown image format");

  const std::string empty = dir.File("empty.jpg");
  WriteFile(empty, std::string());
  EXPECT_EQ(description([&] { DecodeFile(empty); }), "The file is empty");

  const BlobPtr png = Encode(MakePicture(64, 64), IFormatCodecVideo::CODEC_ID_PNG);
  const std::string truncated = dir.File("truncated.png");
  WriteFile(truncated, png->Data(), png->Size() * 2 / 3);
  const std::string text2 = description([&] { DecodeFile(truncated); });
  EXPECT_EQ(text2.rfind("Cannot decode the picture", 0), 0u) << text2;

  // A JPEG cut short is refused too, not shown with its missing part filled in.
  const BlobPtr jpeg = Encode(MakePicture(256, 192), IFormatCodecVideo::CODEC_ID_MJPEG);
  const std::string cut = dir.File("truncated.jpg");
  WriteFile(cut, jpeg->Data(), jpeg->Size() * 2 / 3);
  const std::string text3 = description([&] { DecodeFile(cut); });
  EXPECT_EQ(text3.rfind("Cannot decode the picture", 0), 0u) << text3;

  EXPECT_THROW(DecodeFile(dir.File("missing.png")), Core::FileException);
}

// Cameras and phones append their own data (previews, videos) after a JPEG's end marker, which
// FFmpeg's format probe does not expect there.
TEST(CodecDecoder, JpegWithDataAfterItsEndOpens) {
  const BlobPtr jpeg = Encode(MakePicture(64, 48), IFormatCodecVideo::CODEC_ID_MJPEG);
  std::string bytes(reinterpret_cast<const char*>(jpeg->Data()), jpeg->Size());
  bytes += "\xff\xd8\xff\xe1";
  uint32_t seed = 7;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += char(seed >> 16);
  }
  const Decoded d = DecodeBytes(ToBlob(bytes));
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(d.codec->GetCodecId(), IFormatCodecVideo::CODEC_ID_MJPEG);
  EXPECT_EQ(d.frame->GetWidth(), 64u);
  EXPECT_LE(DiffToPicture(d.frame), 6);
}

// Without Adobe's marker a CMYK JPEG holds its inks as they are; with it, inverted. 16 x 8, one
// restart marker between its two blocks: red on the left, blue on the right.
TEST(CodecDecoder, CmykJpegInksFollowTheAdobeMarker) {
  const std::string plain(
      "\xff\xd8\xff\xdb\x00\x43\x00\x03\x02\x02\x03\x02\x02\x03\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05"
      "\x05\x04\x04\x05\x0a\x07\x07\x06\x08\x0c\x0a\x0c\x0c\x0b\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d\x0e\x11"
      "\x0e\x0b\x0b\x10\x16\x10\x11\x13\x14\x15\x15\x15\x0c\x0f\x17\x18\x16\x14\x18\x12\x14\x15\x14\xff"
      "\xc0\x00\x14\x08\x00\x08\x00\x10\x04\x43\x11\x00\x4d\x11\x00\x59\x11\x00\x4b\x11\x00\xff\xc4\x00"
      "\x14\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09\xff\xc4\x00\x14\x10"
      "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xdd\x00\x04\x00\x01\xff"
      "\xda\x00\x0e\x04\x43\x00\x4d\x00\x59\x00\x4b\x00\x00\x3f\x00\x2a\x8a\x99\x53\x15\x4f\xff\xd0\x54"
      "\xca\x98\xaa\x15\x4f\xff\xd9",
      175);
  struct Case {
    std::string bytes;
    std::vector<uint8_t> left, right;
  };
  // The same samples read as inverted inks: full black ink everywhere.
  const std::string marker("\xff\xee\x00\x0e" "Adobe\x00\x64\x00\x00\x00\x00\x00", 16);
  const std::string adobe = plain.substr(0, 2) + marker + plain.substr(2);
  // Adobe's YCCK (transform 2), whose colour components use the whole range: rgb(200, 150, 90)
  // on the left, rgb(70, 110, 170) on the right.
  const std::string ycck(
      "\xff\xd8\xff\xee\x00\x0e\x41\x64\x6f\x62\x65\x00\x64\x00\x00\x00\x00\x02\xff\xdb\x00\x43\x00\x03"
      "\x02\x02\x03\x02\x02\x03\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0a\x07\x07\x06"
      "\x08\x0c\x0a\x0c\x0c\x0b\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d\x0e\x11\x0e\x0b\x0b\x10\x16\x10\x11\x13"
      "\x14\x15\x15\x15\x0c\x0f\x17\x18\x16\x14\x18\x12\x14\x15\x14\xff\xdb\x00\x43\x01\x03\x04\x04\x05"
      "\x04\x05\x09\x05\x05\x09\x14\x0d\x0b\x0d\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
      "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
      "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xff\xc0\x00\x14\x08\x00\x08\x00\x10\x04\x01\x11"
      "\x00\x02\x11\x01\x03\x11\x01\x04\x11\x00\xff\xc4\x00\x15\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x07\x08\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\xff\xc4\x00\x16\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x08\x07\x09\xff\xc4\x00\x14\x11\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\xff\xda\x00\x0e\x04\x01\x00\x02\x11\x03\x11\x04\x00\x00\x3f\x00\x8e\x88\x34"
      "\x69\x60\x1d\x59\xd2\x64\x0b\xdf\xff\xd9",
      298);
  for (const Case& c : {Case{plain, {255, 0, 0}, {0, 0, 255}}, Case{adobe, {0, 0, 0}, {0, 0, 0}},
                        Case{ycck, {200, 150, 90}, {70, 110, 170}}}) {
    const Decoded d = DecodeBytes(ToBlob(c.bytes));
    ASSERT_TRUE(d.frame);
    ASSERT_EQ(d.frame->GetWidth(), 16u);
    const std::vector<uint8_t> rgb = ToRgb24(d.frame);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(rgb[size_t(4 * 16 + 2) * 3 + size_t(channel)], c.left[size_t(channel)], 3) << channel;
      EXPECT_NEAR(rgb[size_t(4 * 16 + 13) * 3 + size_t(channel)], c.right[size_t(channel)], 3) << channel;
    }
  }
}

// Samples of more than 8 bits come to the nearest 8-bit level: every level, from samples just above,
// just below and on it, in 16-bit and 10-bit maps.
TEST(CodecDecoder, DeepSamplesRoundToTheNearestLevel) {
  for (const int most : {65535, 1023}) {
    SCOPED_TRACE(most);
    std::string ppm = "P6\n256 1\n" + std::to_string(most) + "\n";
    for (int level = 0; level < 256; ++level) {
      const int on = (level * most + 127) / 255;
      for (const int sample : {std::min(most, on + most / 1000), on, std::max(0, on - most / 1000)}) {
        ppm += {char(sample >> 8), char(sample & 0xFF)};
      }
    }
    const Decoded d = DecodeBytes(ToBlob(ppm));
    ASSERT_TRUE(d.frame);
    const std::vector<uint8_t> rgb = ToRgb24(d.frame);
    for (int level = 0; level < 256; ++level) {
      ASSERT_EQ(level, rgb[size_t(level) * 3]) << "red";
      ASSERT_EQ(level, rgb[size_t(level) * 3 + 1]) << "green";
      ASSERT_EQ(level, rgb[size_t(level) * 3 + 2]) << "blue";
    }
  }
}

namespace {

std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
  return out;
}

// A little-endian TIFF: its data from offset 8, then its directory of {tag, type, count, value}.
std::string LittleTiff(const std::string& data, const std::vector<std::array<uint32_t, 4>>& entries) {
  std::string tiff = "II" + Le(42, 2) + Le(8 + uint32_t(data.size()), 4) + data + Le(uint32_t(entries.size()), 2);
  for (const auto& e : entries) tiff += Le(e[0], 2) + Le(e[1], 2) + Le(e[2], 4) + Le(e[3], 4);
  return tiff + Le(0, 4);
}

}  // namespace

// FFmpeg's TIFF decoder takes 16-bit floating-point samples for integers: such a picture is refused
// rather than opened scrambled. RGB, one pixel of 1.0, 0.5 and 0; the sample format is given per
// sample, as libtiff writes it.
TEST(CodecDecoder, HalfFloatTiffIsRefused) {
  const std::string data = Le(0x3C00, 2) + Le(0x3800, 2) + Le(0, 2) + Le(16, 2) + Le(16, 2) + Le(16, 2) + Le(3, 2) +
                           Le(3, 2) + Le(3, 2);
  const std::string tiff = LittleTiff(data, {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 3, 14}, {259, 3, 1, 1},
                                             {262, 3, 1, 2}, {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 3, 1, 1},
                                             {279, 4, 1, 6}, {339, 3, 3, 20}});
  EXPECT_THROW(DecodeBytes(ToBlob(tiff)), Proc::DecoderException);
}

// TIFF's YCbCr uses the whole range: Y 200 and 50 without colour are those greys, not stretched to
// 214 and 40 as video range would make them. 2 x 1, not subsampled.
TEST(CodecDecoder, YCbCrTiffUsesTheWholeRange) {
  const std::string data = std::string("\xc8\x80\x80\x32\x80\x80", 6) + Le(8, 2) + Le(8, 2) + Le(8, 2);
  const std::string tiff = LittleTiff(data, {{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 3, 14}, {259, 3, 1, 1},
                                             {262, 3, 1, 6}, {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 3, 1, 1},
                                             {279, 4, 1, 6}, {530, 3, 2, 0x00010001}});
  const Decoded d = DecodeBytes(ToBlob(tiff));
  ASSERT_TRUE(d.frame);
  const std::vector<uint8_t> rgb = ToRgb24(d.frame);
  EXPECT_NEAR(rgb[1], 200, 1);
  EXPECT_NEAR(rgb[4], 50, 1);
}

// An XBM file is C source: a comment or a blank line may come before its definitions, which
// FFmpeg's format probe expects first.
TEST(CodecDecoder, XbmWithALeadingCommentOpens) {
  const std::string xbm = "#define t_width 8\n#define t_height 2\nstatic unsigned char t_bits[] = {\n 0x0f, 0xf0 };\n";
  for (const std::string& head : {std::string("/* Created with a painter\n   of bitmaps */\n"), std::string("\n")}) {
    SCOPED_TRACE(head);
    const Decoded d = DecodeBytes(ToBlob(head + xbm));
    ASSERT_TRUE(d.frame);
    EXPECT_EQ(d.codec->GetCodecId(), IFormatCodecVideo::CODEC_ID_XBM);
    ASSERT_EQ(d.frame->GetWidth(), 8u);
    const std::vector<uint8_t> rgb = ToRgb24(d.frame);
    EXPECT_EQ(rgb[0], 0);        // the first bits of a line are its left pixels, set: black
    EXPECT_EQ(rgb[7 * 3], 255);  // unset: white
  }
  EXPECT_THROW(DecodeBytes(ToBlob("/* no picture */\n")), Proc::DecoderException);
}

// Netpbm allows any white space after the magic number; FFmpeg's probes want a line break. Read by
// the image read effect instead, such a map lost its kind, and a colour one saved as .pnm turned grey.
TEST(CodecDecoder, NetpbmWithItsHeaderOnOneLineKeepsItsKind) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("P6 2 1 255\n\xff\x00\x00\x00\x00\xff", 17), IFormatCodecVideo::CODEC_ID_PPM},
      {std::string("P5\t2 1 255\n\xff\x00", 13), IFormatCodecVideo::CODEC_ID_PGM},
      {std::string("P4 2 1 \x40", 8), IFormatCodecVideo::CODEC_ID_PBM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    const Decoded d = DecodeBytes(ToBlob(c.first));
    ASSERT_TRUE(d.frame);
    EXPECT_EQ(d.codec->GetCodecId(), c.second);
    const std::vector<uint8_t> rgb = ToRgb24(d.frame);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[3], 0);
  }
}

// An X10 bitmap holds 16-bit words, the leftmost pixel in the lowest bit, each line padded to a
// whole word: 17 x 2, pixels 0 and 16 set on the first line, pixel 8 on the second.
TEST(CodecDecoder, X10XbmOpensWithItsPixels) {
  const std::string xbm = "#define t_width 17\n#define t_height 2\nstatic short t_bits[] = {\n"
                          "   0x0001, 0x0001, 0x0100, 0x0000};\n";
  const Decoded d = DecodeBytes(ToBlob(xbm));
  ASSERT_TRUE(d.frame);
  ASSERT_EQ(d.frame->GetWidth(), 17u);
  const std::vector<uint8_t> rgb = ToRgb24(d.frame);
  const auto pixel = [&](int x, int y) { return rgb[size_t(y * 17 + x) * 3]; };
  EXPECT_EQ(pixel(0, 0), 0);  // set: black
  EXPECT_EQ(pixel(8, 0), 255);
  EXPECT_EQ(pixel(16, 0), 0);
  EXPECT_EQ(pixel(0, 1), 255);
  EXPECT_EQ(pixel(8, 1), 0);
}

TEST(CodecDecoder, GetFormatCodecBeforeReadDescribesTheStream) {
  const BlobPtr bmp = Encode(MakePicture(10, 6), IFormatCodecVideo::CODEC_ID_BMP);
  ClientAPI::MediaSourcePtr source = ClientAPI::OpenSource(bmp);
  Proc::StreamRawPtr raw(dynamic_cast<Proc::IStreamRaw*>(source->GetStream(0).get()));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->GetFormatCodec()->GetCodecId(), IFormatCodecVideo::CODEC_ID_BMP);
  Proc::StreamVideoPtr decoder = Core::GetCodecFactory()->CreateDecoder(raw);
  EXPECT_EQ(decoder->GetFormatCodec()->GetCodecId(), IFormatCodecVideo::CODEC_ID_BMP);
  EXPECT_TRUE(decoder->Read());
  EXPECT_FALSE(decoder->Read());  // one picture, then the end
  EXPECT_THROW(source->GetStream(1), Proc::DecoderException);
}

// A run-length BMP of a few bytes can describe a frame of hundreds of megabytes; with a required
// size the decoder refuses it from its header and describes the size it found.
TEST(CodecDecoder, RequiredSizeRefusesAnotherSizeFromTheHeader) {
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
  };
  // 8192 x 8192 pixels of 8 bits: a two-colour palette, then the end-of-picture code.
  std::string bmp = "BM";
  le(bmp, 14 + 40 + 8 + 2, 4);
  le(bmp, 0, 4);
  le(bmp, 14 + 40 + 8, 4);
  for (uint32_t field : {40u, 8192u, 8192u}) le(bmp, field, 4);
  le(bmp, 1, 2);  // planes
  le(bmp, 8, 2);  // bits per pixel
  for (uint32_t field : {1u, 2u, 2835u, 2835u, 2u, 0u}) le(bmp, field, 4);  // run-length, 8 bits
  bmp += std::string("\0\0\0\0\xff\xff\xff\0", 8);
  bmp += std::string("\0\1", 2);

  ClientAPI::MediaSourcePtr source = ClientAPI::OpenSource(ToBlob(bmp));
  Proc::StreamRawPtr raw(dynamic_cast<Proc::IStreamRaw*>(source->GetStream(0).get()));
  ASSERT_TRUE(raw);
  Proc::StreamVideoPtr decoder = Core::GetCodecFactory()->CreateDecoder(raw);
  Core::Property size{std::string()};
  size.SetChildT(IFormatCodecVideo::TAG_WIDTH, 37LL);
  size.SetChildT(IFormatCodecVideo::TAG_HEIGHT, 23LL);
  decoder->Initialize(size);
  EXPECT_THROW(decoder->Read(), Proc::DecoderException);
  EXPECT_EQ(SettingText(decoder->GetFormatCodec(), IFormatCodecVideo::TAG_WIDTH), "8192");
  EXPECT_EQ(SettingText(decoder->GetFormatCodec(), IFormatCodecVideo::TAG_HEIGHT), "8192");
}

// A 32-bit PCX (red, green, blue and alpha planes, as ImageMagick writes pictures with alpha),
// with runs, a run across the planes and a literal taken for a run's length.
TEST(CodecDecoder, FourPlanePcxOpensWithItsAlpha) {
  const int w = 5, h = 3, line = 6;  // a line of each plane is padded to an even length
  std::string pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = w - 1;
  pcx[10] = h - 1;
  pcx[12] = pcx[14] = 72;
  pcx[65] = 4;
  pcx[66] = line;
  pcx[68] = 1;
  const auto sample = [](int x, int y, int plane) {
    if (plane == 3) return y == 1 ? 0x80 : 0xFF;
    return (x * 40 + y * 20 + plane * 70) % 256;
  };
  for (int y = 0; y < h; ++y) {
    std::string planes;
    for (int plane = 0; plane < 4; ++plane) {
      for (int x = 0; x < line; ++x) planes += char(x < w ? sample(x, y, plane) : 0);
    }
    for (size_t i = 0; i < planes.size();) {
      size_t run = 1;
      while (i + run < planes.size() && run < 63 && planes[i + run] == planes[i]) ++run;
      if (run > 1 || uint8_t(planes[i]) >= 0xC0) pcx += char(0xC0 | run);
      pcx += planes[i];
      i += run;
    }
  }

  const Decoded d = DecodeBytes(ToBlob(pcx));
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(d.codec->GetCodecId(), IFormatCodecVideo::CODEC_ID_PCX);
  ASSERT_EQ(d.frame->GetWidth(), uint32_t(w));
  ASSERT_EQ(d.frame->GetHeight(), uint32_t(h));
  ASSERT_EQ(d.frame->GetPixelFormat(), AV_PIX_FMT_RGBA);
  const Proc::Picture& p = d.frame->GetPicture();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(p.data[0][y * p.linesize[0] + x * 4 + plane], sample(x, y, plane)) << x << "," << y << " " << plane;
      }
    }
  }

  // A file cut short is refused, not shown with its missing rows made up.
  EXPECT_THROW(DecodeBytes(ToBlob(pcx.substr(0, pcx.size() - 4))), Zentor::Exception);
}

// FFmpeg's BMP decoder shows a run-length picture whose data ends early with its missing rows in
// black, as if it were whole.
TEST(CodecDecoder, RunLengthBmpCutShortIsRefused) {
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
  };
  const uint32_t w = 16, h = 8;
  std::string runs;
  for (uint32_t y = 0; y < h; ++y) runs += std::string{char(w), 1, 0, 0};  // a run of colour 1, then the line's end
  runs += std::string("\0\1", 2);
  std::string bmp = "BM";
  le(bmp, 14 + 40 + 8 + uint32_t(runs.size()), 4);
  le(bmp, 0, 4);
  le(bmp, 14 + 40 + 8, 4);
  for (uint32_t field : {40u, w, h}) le(bmp, field, 4);
  le(bmp, 1, 2);  // planes
  le(bmp, 8, 2);  // bits per pixel
  for (uint32_t field : {1u, uint32_t(runs.size()), 2835u, 2835u, 2u, 0u}) le(bmp, field, 4);  // run-length, 8 bits
  bmp += std::string("\0\0\0\0\xc8\xc8\xc8\0", 8);
  bmp += runs;

  const Decoded whole = DecodeBytes(ToBlob(bmp));
  ASSERT_TRUE(whole.frame);
  EXPECT_EQ(ToRgb24(whole.frame)[0], 200);
  // Cut after five of the eight lines, then inside a code.
  EXPECT_THROW(DecodeBytes(ToBlob(bmp.substr(0, bmp.size() - 14))), Proc::DecoderException);
  EXPECT_THROW(DecodeBytes(ToBlob(bmp.substr(0, bmp.size() - 15))), Proc::DecoderException);
  // Without the end-of-picture code but with all lines, it is whole.
  EXPECT_TRUE(DecodeBytes(ToBlob(bmp.substr(0, bmp.size() - 2))).frame);
}

namespace {

// How many megabytes the peak resident memory grows while run runs; -1 when it cannot be measured.
long PeakGrowthMb(const std::function<void()>& run) {
  std::ofstream reset("/proc/self/clear_refs");
  if (!(reset << "5" << std::flush)) return -1;
  const auto status = [](const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field))) / 1024;
    }
    return 0L;
  };
  const long before = status("VmRSS:");
  run();
  return status("VmHWM:") - before;
}

// The bytes decode to the plain file's picture, the peak memory growing by less than 32 MB meanwhile.
void ExpectDecodesCheaply(const std::string& bytes, const BlobPtr& plain) {
  Decoded d;
  const long grown = PeakGrowthMb([&] { d = DecodeBytes(ToBlob(bytes)); });
  if (grown < 0) GTEST_SKIP() << "the peak memory cannot be reset here";
  EXPECT_LT(grown, 32);
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(ToRgb24(d.frame), ToRgb24(DecodeBytes(plain).frame));
}

}  // namespace

// FFmpeg's PNG decoder inflates text chunks and the colour profile without a limit: a file of a few
// hundred kilobytes could cost gigabytes to open. The metadata is read from the file by itself.
TEST(CodecDecoder, PngTextAndProfileAreNotInflated) {
  // Deflated zeros, 128 MB unpacked.
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<uint8_t> zeros(1 << 20);
  std::string packed;
  for (int block = 0; block < 128; ++block) {
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    const int flush = block == 127 ? Z_FINISH : Z_NO_FLUSH;
    do {
      uint8_t out[4096];
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const BlobPtr plain = Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_PNG);
  std::string png(reinterpret_cast<const char*>(plain->Data()), plain->Size());
  png.insert(33, PngChunk("zTXt", std::string("Comment\0\0", 9) + packed) +
                     PngChunk("iCCP", std::string("icc\0\0", 5) + packed));

  ExpectDecodesCheaply(png, plain);
}

// FFmpeg's JPEG decoder turns every EXIF entry into text: a 64 KB segment whose thousands of entries
// share one long value costs over a hundred megabytes.
TEST(CodecDecoder, JpegExifIsNotUnpacked) {
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
  };
  const uint32_t entries = 2700, length = 32000, value = 8 + 2 + 12 * entries + 4;
  std::string exif = std::string("Exif\0\0II*\0", 10);
  le(exif, 8, 4);
  le(exif, entries, 2);
  for (uint32_t i = 0; i < entries; ++i) {
    for (const auto& [field, bytes] : {std::pair{0x8000 + i, 2}, {2u, 2}, {length, 4}, {value, 4}}) {
      le(exif, field, bytes);
    }
  }
  exif += std::string(4, '\0') + std::string(length - 1, 'A') + '\0';
  const BlobPtr plain = Encode(MakePicture(32, 16), IFormatCodecVideo::CODEC_ID_MJPEG);
  std::string jpeg(reinterpret_cast<const char*>(plain->Data()), plain->Size());
  jpeg.insert(2, std::string("\xff\xe1") + char((exif.size() + 2) >> 8) + char((exif.size() + 2) & 0xFF) + exif);

  ExpectDecodesCheaply(jpeg, plain);
}
