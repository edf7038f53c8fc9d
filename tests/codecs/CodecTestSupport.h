// Pictures, files and codec round trips for the codec tests.
#pragma once

#include "Platform/Codecs/CodecFactory.h"
#include "Platform/DataAccess/DataHelper.h"
#include "Platform/ServiceClient/ClientAPI.h"
#include "Proc/Interfaces/StreamOneFrame.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace CodecTest {

using namespace Zentor;

// Creates a uniquely named directory under the system temp directory on construction and deletes
// it with everything inside when the object goes out of scope.
class TempDir {
 public:
  // unique_path replaces each % with a random hex digit, so separate TempDir objects get separate
  // directories.
  TempDir() : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("codecs-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~TempDir() {
    boost::system::error_code ec;
    // The error_code overload of remove_all is used so the destructor does not throw when removal
    // fails.
    boost::filesystem::remove_all(path_, ec);
  }
  // Only joins the name onto the directory path; no file is created.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  boost::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteFile(const std::string& path, const BlobPtr& blob) { WriteFile(path, blob->Data(), blob->Size()); }
inline void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline BlobPtr ToBlob(const std::string& bytes) {
  BlobPtr blob = Blob::Create(bytes.size());
  std::copy(bytes.begin(), bytes.end(), blob->Data());
  return blob;
}

// A PNG chunk with its length and checksum.
inline std::string PngChunk(const std::string& type, const std::string& data) {
  std::string out;
  // Writes the data length as four big-endian bytes, counting only the data and not the type, e.g.
  // 13 bytes of data gives 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out += char((data.size() >> shift) & 0xFF);
  // CRC-32 with the reflected polynomial 0xEDB88320, taken over type and data, as PNG requires.
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : type + data) {
    crc ^= uint8_t(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only for odd values.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  out += type + data;
  // The checksum follows the type and data, also big-endian.
  for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xFF);
  return out;
}

// Test picture: colour bars on the top half, a grey ramp below, in blocks of 4 x 4 pixels so that
// lossy and subsampled codecs keep them recognisable.
inline uint8_t Sample(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int channel) {
  static const uint8_t bars[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {250, 250, 250}};
  // Snapping x and y down to multiples of 4 makes every 4 x 4 block a single colour.
  x -= x % 4;
  y -= y % 4;
  // x * 4 / w picks one of four equal-width bars, e.g. w = 64 and x = 20 gives 80 / 64 = 1, the
  // green bar.
  if (y < h / 2) return bars[(x * 4 / w) % 4][channel];
  // The ramp ignores the channel, so it is grey; with w = 64 the last block (x = 60) gets 60 * 255
  // / 63 = 242, and a width of 1 avoids division by zero.
  return static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
}

inline Proc::DataVideoPtr MakePicture(uint32_t w, uint32_t h) {
  Proc::DataVideoPtr frame = Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, w, h);
  Proc::Picture& p = frame->GetPicture();
  for (uint32_t y = 0; y < h; ++y) {
    // Rows are addressed through linesize because rows may be longer than w * 3 bytes.
    uint8_t* row = p.data[0] + static_cast<size_t>(y) * p.linesize[0];
    for (uint32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = Sample(x, y, w, h, c);
    }
  }
  return frame;
}

// Packed RGB24 copy of any frame.
inline std::vector<uint8_t> ToRgb24(const Proc::DataVideoPtr& frame) {
  const int w = static_cast<int>(frame->GetWidth());
  const int h = static_cast<int>(frame->GetHeight());
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  // Only the pixel format changes; point sampling with accurate rounding keeps converted values
  // close to the stored ones for comparison.
  SwsContext* sws = sws_getContext(w, h, frame->GetPixelFormat(), w, h, AV_PIX_FMT_RGB24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  EXPECT_NE(sws, nullptr);
  // If no context could be created, a non-fatal failure is recorded and a zero-filled buffer is
  // returned.
  if (!sws) return out;
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  // Output stride is exactly w * 3, so the result is tightly packed.
  int lines[4] = {w * 3, 0, 0, 0};
  const Proc::Picture& p = frame->GetPicture();
  sws_scale(sws, p.data, p.linesize, 0, h, dst, lines);
  sws_freeContext(sws);
  return out;
}

// Mean absolute difference per sample between a frame and the test picture.
inline double DiffToPicture(const Proc::DataVideoPtr& frame, bool grey = false) {
  const uint32_t w = frame->GetWidth();
  const uint32_t h = frame->GetHeight();
  const std::vector<uint8_t> rgb = ToRgb24(frame);
  double sum = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (grey) {
        // In grey mode only the red channel of the converted frame is compared with a luma of the
        // picture, e.g. the red bar (220, 30, 30) expects 86.8.
        const double expected =
            0.299 * Sample(x, y, w, h, 0) + 0.587 * Sample(x, y, w, h, 1) + 0.114 * Sample(x, y, w, h, 2);
        sum += std::abs(px[0] - expected);
      } else {
        for (int c = 0; c < 3; ++c) sum += std::abs(px[c] - Sample(x, y, w, h, c));
      }
    }
  }
  return sum / (static_cast<double>(w) * h * (grey ? 1 : 3));
}

inline Core::Property CodecSettings(const std::string& codecId) {
  return Core::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, codecId)->GetSettings();
}

inline BlobPtr Encode(const Proc::DataVideoPtr& frame, const Core::Property& settings) {
  // The encoder is fed a stream holding one frame and only its first packet is returned.
  Proc::StreamVideoPtr stream(new Proc::StreamOneFrameVideo(frame));
  Proc::StreamRawPtr encoder = Core::GetCodecFactory()->CreateEncoder(stream, settings);
  return encoder->ReadPacket();
}

inline BlobPtr Encode(const Proc::DataVideoPtr& frame, const std::string& codecId) {
  return Encode(frame, CodecSettings(codecId));
}

struct Decoded {
  Proc::DataVideoPtr frame;
  Conf::FormatCodecVideoPtr codec;
};

// Decodes the first frame of the first video stream only; a source with no video stream yields a
// Decoded whose members are empty.
inline Decoded DecodeSource(const ClientAPI::MediaSourcePtr& source) {
  for (int i = 0; i < source->GetStreamCount(); ++i) {
    if (source->GetStreamType(i) != ClientAPI::IMediaSource::STREAM_TYPE_VIDEO) continue;
    Proc::StreamRawPtr raw(dynamic_cast<Proc::IStreamRaw*>(source->GetStream(i).get()));
    Proc::StreamVideoPtr decoder = Core::GetCodecFactory()->CreateDecoder(raw);
    Decoded d;
    d.frame = decoder->Read();
    d.codec = decoder->GetFormatCodec();
    return d;
  }
  return Decoded();
}

inline Decoded DecodeFile(const std::string& path) { return DecodeSource(ClientAPI::OpenSource(path)); }
// Opens a source from in-memory bytes rather than from a file path.
inline Decoded DecodeBytes(const BlobPtr& bytes) { return DecodeSource(ClientAPI::OpenSource(bytes)); }

// Looks up a codec setting by key and returns its value as a string.
inline std::string SettingText(const Conf::FormatCodecVideoPtr& codec, const char* key) {
  return Core::GetValue<std::string>(codec->GetSettings()[key]);
}

}  // namespace CodecTest
