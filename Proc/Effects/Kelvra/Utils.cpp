#include "Proc/Effects/Kelvra/Utils.h"

#include "Proc/Effects/Kelvra/PictureHeader.h"

#include "Core/Interfaces/Exception.h"
#include "Platform/Formats/IFormatCodec.h"

#include <glog/logging.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <boost/format.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace Zentor {
namespace Proc {
namespace OpenCV {

const Utils::PixFmtToOpenCVMap Utils::s_PixFmtToOpenCVMap = {
    {AV_PIX_FMT_GRAY8, CV_8UC1}, {AV_PIX_FMT_BGR24, CV_8UC3}, {AV_PIX_FMT_RGB24, CV_8UC3},
    {AV_PIX_FMT_BGRA, CV_8UC4},  {AV_PIX_FMT_BGR0, CV_8UC4},
};

const Utils::PixFmtToOpenCVMap& Utils::GetPixFmtToOpenCVMap() { return s_PixFmtToOpenCVMap; }

int Utils::GetPixelFormatOpenCV(AVPixelFormat format) {
  const auto it = s_PixFmtToOpenCVMap.find(format);
  if (it == s_PixFmtToOpenCVMap.end()) {
    ZENTOR_THROW_DESC(EffectException,
                      (boost::format("Colorspace %1% not supported by OpenCV") % Conf::PixelFormatToTextID(format)).str());
  }
  return it->second;
}

cv::Mat Utils::GetMat(const DataVideoPtr& frame) {
  if (!frame) return cv::Mat();
  const int type = GetPixelFormatOpenCV(frame->GetPixelFormat());
  Picture& picture = frame->GetPicture();
  if (!picture.data[0] || frame->GetWidth() == 0 || frame->GetHeight() == 0) return cv::Mat();
  return cv::Mat(static_cast<int>(frame->GetHeight()), static_cast<int>(frame->GetWidth()), type, picture.data[0],
                 static_cast<size_t>(picture.linesize[0]));
}

namespace {

// The decoded picture as 8-bit grey, BGR or BGRA; empty when it has no such form.
cv::Mat ToFrameLayout(const cv::Mat& decoded) {
  if (decoded.empty()) return cv::Mat();
  cv::Mat eight;
  switch (decoded.depth()) {
    case CV_8U:
      eight = decoded;
      break;
    case CV_16U:
      decoded.convertTo(eight, CV_8U, 1.0 / 257);
      break;
    case CV_16S:
      decoded.convertTo(eight, CV_8U, 1.0 / 257, 32768.0 / 257);
      break;
    case CV_32F:
    case CV_64F:
      decoded.convertTo(eight, CV_8U, 255.0);
      break;
    default:
      LOG(WARNING) << "Decoded picture has an unsupported sample depth " << decoded.depth();
      return cv::Mat();
  }
  switch (eight.channels()) {
    case 1:
    case 3:
    case 4:
      return eight;
    case 2: {
      cv::Mat bgra(eight.size(), CV_8UC4);
      const int pairs[] = {0, 0, 0, 1, 0, 2, 1, 3};
      cv::mixChannels(&eight, 1, &bgra, 1, pairs, 4);
      return bgra;
    }
    default:
      LOG(WARNING) << "Decoded picture has an unsupported channel count " << eight.channels();
      return cv::Mat();
  }
}

// An uninitialised frame for an 8-bit matrix of one, three or four channels.
DataVideoPtr FrameFor(int channels, int width, int height) {
  AVPixelFormat format = AV_PIX_FMT_GRAY8;
  switch (channels) {
    case 1:
      format = AV_PIX_FMT_GRAY8;
      break;
    case 3:
      format = AV_PIX_FMT_BGR24;
      break;
    case 4:
      format = AV_PIX_FMT_BGRA;
      break;
    default:
      ZENTOR_THROW_DESC(EffectException, "Unsupported channel count");
  }
  return DataVideoFF::Create(format, width, height, 1, 1);
}

// The first value of a SHORT tag of a TIFF's first directory; 0 for another file or none.
int TiffTag(const ReadAt& read, uint64_t tag) {
  uint8_t head[16];
  if (!read(0, head, 8) || (std::memcmp(head, "II", 2) != 0 && std::memcmp(head, "MM", 2) != 0)) return 0;
  const bool little = head[0] == 'I';
  auto number = [little](const uint8_t* p, size_t n) {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value << 8 | p[little ? n - 1 - i : i];
    return value;
  };
  const uint64_t magic = number(head + 2, 2);
  const bool big = magic == 43;
  if ((magic != 42 && !big) || (big && !read(8, head + 8, 8))) return 0;
  const size_t offsetSize = big ? 8 : 4, countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
  const uint64_t directory = number(head + (big ? 8 : 4), offsetSize);
  uint8_t word[8];
  if (!read(directory, word, countSize)) return 0;
  const uint64_t entries = std::min<uint64_t>(number(word, countSize), 65535);
  for (uint64_t e = 0; e < entries; ++e) {
    uint8_t entry[20];
    if (!read(directory + countSize + entrySize * e, entry, entrySize)) break;
    if (number(entry, 2) == tag && number(entry + 2, 2) == 3) {
      return static_cast<int>(number(entry + offsetSize + 4, 2));
    }
  }
  return 0;
}

int TiffOrientation(const ReadAt& read) { return TiffTag(read, 274); }

// Whether a TIFF's alpha is marked associated (1) or unassociated (2), as ExtraSamples (338) says.
bool HasMarkedAlpha(const ReadAt& read) {
  const int extra = TiffTag(read, 338);
  return extra == 1 || extra == 2;
}

// OpenCV reads 8-bit TIFFs through libtiff's RGBA interface, which gives colours multiplied by an
// alpha marked associated or unassociated; frames hold them straight. Deeper samples, and those of
// an alpha marked neither way, are read as stored.
cv::Mat Straight(cv::Mat picture, bool markedAlpha) {
  if (!markedAlpha || picture.type() != CV_8UC4) return picture;
  for (int y = 0; y < picture.rows; ++y) {
    auto* p = picture.ptr<cv::Vec4b>(y);
    for (int x = 0; x < picture.cols; ++x) {
      const unsigned a = p[x][3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) p[x][c] = uchar(std::min(255u, (p[x][c] * 255u + a / 2) / a));
    }
  }
  return picture;
}

// A frame of the decoded picture; null, with one warning, when nothing was decoded or the picture is
// larger than a frame may be. OpenCV gives a TIFF turned upright by its orientation tag whatever the
// flags, while callers turn the stored layout upright themselves: a picture `turned` by an
// orientation of 2 to 8 is written into the frame turned back, with no copy besides the frame.
DataVideoPtr DecodedFrame(const cv::Mat& picture, int turned, const std::string& what) {
  if (picture.empty()) {
    LOG(WARNING) << "OpenCV cannot decode " << what;
    return nullptr;
  }
  if (static_cast<uint64_t>(picture.cols) > DataVideoFF::MAX_DIMENSION ||
      static_cast<uint64_t>(picture.rows) > DataVideoFF::MAX_DIMENSION) {
    LOG(WARNING) << "The picture decoded from " << what << " is too large: " << picture.cols << " x " << picture.rows;
    return nullptr;
  }
  if (turned < 2 || turned > 8) return Utils::MatToFrame(picture);
  const bool sidesExchanged = turned >= 5;
  DataVideoPtr frame = FrameFor(picture.channels(), sidesExchanged ? picture.rows : picture.cols,
                                sidesExchanged ? picture.cols : picture.rows);
  cv::Mat stored = Utils::GetMat(frame);
  switch (turned) {
    case 2:
      cv::flip(picture, stored, 1);
      break;
    case 3:
      cv::flip(picture, stored, -1);
      break;
    case 4:
      cv::flip(picture, stored, 0);
      break;
    case 5:
      cv::transpose(picture, stored);
      break;
    case 6:
      cv::rotate(picture, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
      break;
    case 7:
      cv::transpose(picture, stored);
      cv::flip(stored, stored, -1);
      break;
    case 8:
      cv::rotate(picture, stored, cv::ROTATE_90_CLOCKWISE);
      break;
  }
  return frame;
}

// A JPEG (it starts with a start-of-image marker) that ends before its end-of-image marker was cut
// short. OpenCV decodes such a file with the missing part filled in grey, as if it were whole.
// Inside the coded data 0xFF is always followed by 0x00 or a restart marker, so 0xFF 0xD9 near the
// end is the end-of-image marker itself.
constexpr size_t JPEG_TAIL = 1024;

// A marker of a JPEG with the place of its segment and of the segment's end; false stops the walk.
using JpegSegmentVisit = std::function<bool(uint8_t marker, uint64_t at, uint64_t end)>;

// Walks the segments and coded data up to an end-of-image marker, which it answers true for; false
// where the file ends first or `visit` stops the walk. Segments are passed by their lengths, so an
// embedded thumbnail's markers are not visited; what follows the end marker (previews, videos) is
// not read.
bool WalkJpeg(const ReadAt& read, uint64_t size, const JpegSegmentVisit& visit) {
  for (uint64_t at = NextJpegMarker(read, size, 2); at < size;) {
    uint8_t segment[4];
    if (!read(at, segment, 2)) return false;
    const uint8_t m = segment[1];
    if (m == 0xD9) return true;
    if (m == 0x01) {  // no length
      at = NextJpegMarker(read, size, at + 2);
      continue;
    }
    if (!read(at, segment, sizeof segment)) return false;
    const uint64_t next = at + 2 + std::max<uint32_t>(2, uint32_t(segment[2]) << 8 | segment[3]);
    if (next > size || !visit(m, at, next)) return false;
    at = NextJpegMarker(read, size, next);
  }
  return false;
}

bool ReachesJpegEnd(const ReadAt& read, uint64_t size) {
  return WalkJpeg(read, size, [](uint8_t, uint64_t, uint64_t) { return true; });
}

bool IsJpeg(const ReadAt& read) {
  uint8_t head[3];
  return read(0, head, sizeof head) && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool IsTruncatedJpeg(const ReadAt& read, uint64_t size) {
  const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, JPEG_TAIL));
  std::vector<uint8_t> tail(tailLength);
  if (!read(size - tailLength, tail.data(), tailLength)) return false;
  for (size_t i = 0; i + 1 < tailLength; ++i) {
    if (tail[i] == 0xFF && tail[i + 1] == 0xD9) return false;
  }
  // Data appended after the end marker.
  return !ReachesJpegEnd(read, size);
}

// Whether the first scan of a Huffman-coded JPEG ends before it can have covered the size the frame
// declares, as when a header was damaged or data cut out of the middle. OpenCV decodes such a file
// with the missing part filled in grey, as if it were whole. Every block of a first scan costs at
// least one bit (no code is shorter), and a scan holds at least one block for each MCU.
bool IsJpegScanTooShort(const ReadAt& read, uint64_t size) {
  uint64_t units = 0;
  bool tooShort = false;
  WalkJpeg(read, size, [&](uint8_t marker, uint64_t at, uint64_t end) {
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Arithmetic coding (and the hierarchical modes) can code a flat picture in almost nothing.
      if (marker > 0xC3) return false;
      uint8_t sof[10 + 3 * 255] = {};
      const size_t length = static_cast<size_t>(std::min<uint64_t>(end - at, sizeof sof));
      if (length < 10 || !read(at, sof, length)) return false;
      const uint64_t height = uint32_t(sof[5]) << 8 | sof[6], width = uint32_t(sof[7]) << 8 | sof[8];
      uint64_t maxH = 1, maxV = 1;
      for (size_t c = 0; c < sof[9] && 11 + 3 * c < length; ++c) {
        maxH = std::max<uint64_t>(maxH, sof[11 + 3 * c] >> 4);
        maxV = std::max<uint64_t>(maxV, sof[11 + 3 * c] & 15);
      }
      units = ((width + 8 * maxH - 1) / (8 * maxH)) * ((height + 8 * maxV - 1) / (8 * maxV));
      return true;
    }
    if (marker != 0xDA) return true;
    const uint64_t needed = (units + 7) / 8;
    tooShort = needed > size - end || NextJpegMarker(read, end + needed, end) < end + needed;
    return false;
  });
  return tooShort;
}

// Whether OpenCV may decode the picture `what`: not a JPEG cut short or with far too little data for
// its size, nor one whose header declares parts longer than the file or a channel count no frame
// takes (OpenCV would allocate all that first). A header declaring more than the decoders accept
// raises MemoryException, as the codec framework's decoder does for a frame it cannot make: such a
// file is a picture, only too large.
bool MayDecode(const ReadAt& read, uint64_t size, const std::string& what) {
  const bool jpeg = IsJpeg(read);
  if (jpeg && IsTruncatedJpeg(read, size)) {
    LOG(WARNING) << "The JPEG picture " << what << " is cut short";
    return false;
  }
  const PictureHeader header = ReadPictureHeader(read, size);
  if (header.damaged) {
    LOG(WARNING) << "The picture " << what << " is damaged: a part of it is longer than the file";
    return false;
  }
  if (header.width > DataVideoFF::MAX_DIMENSION || header.height > DataVideoFF::MAX_DIMENSION ||
      header.width * header.height > DataVideoFF::MAX_DECODED_PIXELS) {
    LOG(WARNING) << "The picture " << what << " declares a size of " << header.width << " x " << header.height
                 << ", larger than a picture may be";
    ZENTOR_THROW_DESC(Core::MemoryException, "A picture of " + std::to_string(header.width) + " x " +
                                                 std::to_string(header.height) +
                                                 " pixels cannot be held (width and height are limited to " +
                                                 std::to_string(DataVideoFF::MAX_DIMENSION) + ", pixels to " +
                                                 std::to_string(DataVideoFF::MAX_DECODED_PIXELS) + ")");
  }
  if (header.badChannels) {
    LOG(WARNING) << "The picture " << what << " declares a channel count other than 1 to 4";
    return false;
  }
  if (jpeg && IsJpegScanTooShort(read, size)) {
    LOG(WARNING) << "The JPEG picture " << what << " is damaged: its data ends long before its size of "
                 << header.width << " x " << header.height << " is filled";
    return false;
  }
  return true;
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

DataVideoPtr Utils::MatToFrame(const cv::Mat& mat) {
  DataVideoPtr frame = FrameFor(mat.channels(), mat.cols, mat.rows);
  Picture& picture = frame->GetPicture();
  const size_t rowBytes = static_cast<size_t>(mat.cols) * mat.channels();
  for (int y = 0; y < mat.rows; ++y) {
    std::memcpy(picture.data[0] + static_cast<size_t>(y) * picture.linesize[0], mat.ptr(y), rowBytes);
  }
  return frame;
}

DataVideoPtr Utils::Decode(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  int turned = 0;
  bool markedAlpha = false;
  if (file) {
    const uint64_t size = static_cast<uint64_t>(static_cast<std::streamoff>(file.tellg()));
    const ReadAt read = [&](uint64_t offset, uint8_t* out, size_t n) {
      if (offset > size || n > size - offset) return false;
      file.clear();
      file.seekg(static_cast<std::streamoff>(offset));
      return static_cast<bool>(file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    };
    if (!MayDecode(read, size, path)) return nullptr;
    turned = TiffOrientation(read);
    markedAlpha = HasMarkedAlpha(read);
  }
  return DecodedFrame(ToFrameLayout(Straight(cv::imread(path, cv::IMREAD_UNCHANGED), markedAlpha)), turned, path);
}

DataVideoPtr Utils::Decode(const uint8_t* bytes, size_t length) {
  if (!bytes || length == 0 || length > static_cast<size_t>(std::numeric_limits<int>::max())) {
    LOG(WARNING) << "OpenCV has no bytes to decode";
    return nullptr;
  }
  const ReadAt read = ReadFromBytes(bytes, length);
  if (!MayDecode(read, length, "of " + std::to_string(length) + " bytes")) return nullptr;
  const cv::Mat encoded(1, static_cast<int>(length), CV_8UC1, const_cast<uint8_t*>(bytes));
  return DecodedFrame(ToFrameLayout(Straight(cv::imdecode(encoded, cv::IMREAD_UNCHANGED), HasMarkedAlpha(read))),
                      TiffOrientation(read), std::to_string(length) + " bytes");
}

BlobPtr Utils::Encode(const DataVideoPtr& frame, const Core::Property& settings) {
  if (!frame) ZENTOR_THROW_DESC(EffectException, "No frame to encode");
  const cv::Mat mat = GetMat(frame);
  std::string extension = ".jpg";
  Core::GetValue(extension, settings, Conf::IFormatFile::TAG_FILE_EXTENSION);
  if (extension.empty() || extension[0] != '.') extension = "." + extension;
  const std::string lower = LowerCase(extension);

  cv::Mat picture = mat;
  // The fourth byte of BGR0 is padding, never alpha.
  if (frame->GetPixelFormat() == AV_PIX_FMT_BGR0) cv::cvtColor(mat, picture, cv::COLOR_BGRA2BGR);
  // The PxM encoders take exactly the channel count of their kind.
  if (lower == ".pgm" || lower == ".pbm") {
    if (picture.channels() == 3) cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    if (picture.channels() == 4) cv::cvtColor(picture, picture, cv::COLOR_BGRA2GRAY);
  } else if (lower == ".ppm" || lower == ".pnm" || lower == ".pxm") {
    if (picture.channels() == 4) cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
    if (lower == ".ppm" && picture.channels() == 1) cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGR);
  }

  std::vector<uchar> bytes;
  if (picture.empty() || !cv::imencode(extension, picture, bytes) || bytes.empty()) {
    ZENTOR_THROW_DESC(EffectException, "Cannot encode the picture as " + extension);
  }
  BlobPtr blob = Blob::Create(bytes.size());
  std::memcpy(blob->Data(), bytes.data(), bytes.size());
  return blob;
}

void Utils::KMeansColorSegmentation(const std::vector<uint32_t>& colors, std::vector<uint32_t>& labels,
                                    std::vector<uint32_t>& centers) {
  if (colors.empty()) return;
  const int rows = static_cast<int>(colors.size());
  cv::Mat data(rows, 3, CV_32F);
  for (int i = 0; i < rows; ++i) {
    data.at<float>(i, 0) = static_cast<float>((colors[i] >> 16) & 0xFF);
    data.at<float>(i, 1) = static_cast<float>((colors[i] >> 8) & 0xFF);
    data.at<float>(i, 2) = static_cast<float>(colors[i] & 0xFF);
  }
  // More clusters than distinct colours would leave clusters empty.
  std::set<uint32_t> distinct;
  for (uint32_t c : colors) distinct.insert(c & 0xFFFFFF);
  const int maxClusters = std::min<int>(9, static_cast<int>(distinct.size()));

  cv::Mat bestLabels, bestCenters;
  try {
    double previous = std::numeric_limits<double>::max();
    for (int k = 1; k <= maxClusters; ++k) {
      cv::Mat kLabels, kCenters;
      cv::kmeans(data, k, kLabels, cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 1.0), 10,
                 cv::KMEANS_PP_CENTERS, kCenters);
      double error = 0;
      for (int i = 0; i < rows; ++i) {
        const int label = kLabels.at<int>(i);
        for (int c = 0; c < 3; ++c) {
          const double d = static_cast<double>(data.at<float>(i, c)) - kCenters.at<float>(label, c);
          error += d * d;
        }
      }
      bestLabels = kLabels;
      bestCenters = kCenters;
      if (error == 0 || error / previous > 0.6) break;
      previous = error;
    }
  } catch (const cv::Exception& e) {
    ZENTOR_THROW_DESC(EffectException, DescribeOpenCVError(e));
  }

  labels.reserve(labels.size() + rows);
  for (int i = 0; i < rows; ++i) labels.push_back(static_cast<uint32_t>(bestLabels.at<int>(i)));
  auto component = [](float value) { return static_cast<uint32_t>(static_cast<int64_t>(value + 0.5)); };
  for (int k = 0; k < bestCenters.rows; ++k) {
    centers.push_back((component(bestCenters.at<float>(k, 0)) * 65536) | (component(bestCenters.at<float>(k, 1)) * 256) |
                      component(bestCenters.at<float>(k, 2)));
  }
}

void Utils::MergeKeepingFourth(const cv::Mat& colour, const cv::Mat& source, cv::Mat& destination) {
  const cv::Mat inputs[] = {colour, source};
  const int pairs[] = {0, 0, 1, 1, 2, 2, 6, 3};
  cv::mixChannels(inputs, 2, &destination, 1, pairs, 4);
}

std::string Utils::DescribeOpenCVError(const cv::Exception& e) {
  std::string text = e.what();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
