#include "Proc/Effects/Kelvra/floodfill.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace Zentor {
namespace Proc {
namespace OpenCV {
namespace {

// OpenCV's fill keeps coordinates in 16 bits: beyond this side it wraps and stops short, silently.
constexpr int MAX_SIDE = 65536;

int SeedInt(uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, std::numeric_limits<int>::max())); }

// Every format the fill takes has 8-bit channels, so 255 already is the widest tolerance and the
// brightest fill; OpenCV turns values beyond the int range into 0.
double ChannelValue(uint32_t value) { return static_cast<double>(std::min<uint32_t>(value, 255)); }

// The fill takes one or three channels: four are converted to three into a new matrix, so the
// source stays untouched.
cv::Mat FillImage(const cv::Mat& source) {
  if (source.channels() != 4) return source;
  cv::Mat image;
  cv::cvtColor(source, image, cv::COLOR_BGRA2BGR);
  return image;
}

// Side of the square round the seed that a mask fill tries before the whole picture.
constexpr int WINDOW_SIDE = 1024;

// The part of the picture of at most WINDOW_SIDE pixels a side that has the seed in its middle.
cv::Rect Window(const cv::Size& picture, const cv::Point& seed) {
  const auto place = [](int at, int length) {
    const int extent = std::min(WINDOW_SIDE, length);
    return std::make_pair(std::clamp(at - WINDOW_SIDE / 2, 0, length - extent), extent);
  };
  const auto [x, width] = place(seed.x, picture.width);
  const auto [y, height] = place(seed.y, picture.height);
  return cv::Rect(x, y, width, height);
}

// A mask fill of the picture into mask (one pixel wider all round, all zero), returning the bounds
// of the filled area. A click mostly fills a small area, so the fill first runs on a square round
// the seed, converting and filling only that: when the filled area touches none of the square's
// edges that lie inside the picture, every neighbour of its pixels was looked at and the area is
// the one the whole picture gives. Otherwise the whole picture is filled; the square's work is a
// small share of a fill that large.
cv::Rect FillMask(const cv::Mat& source, cv::Mat& mask, const cv::Point& seed, const cv::Scalar& fill,
                  const cv::Scalar& lo, const cv::Scalar& up, int flags) {
  const cv::Rect picture(0, 0, source.cols, source.rows);
  cv::Rect filled;
  const cv::Rect window = Window(picture.size(), seed);
  if (picture.contains(seed) && window != picture) {
    cv::Mat windowMask(window.height + 2, window.width + 2, CV_8UC1, cv::Scalar(0));
    cv::floodFill(FillImage(source(window)), windowMask, seed - window.tl(), fill, &filled, lo, up, flags);
    const bool open = (filled.x == 0 && window.x > 0) || (filled.y == 0 && window.y > 0) ||
                      (filled.br().x == window.width && window.br().x < picture.width) ||
                      (filled.br().y == window.height && window.br().y < picture.height);
    if (!open) {
      const cv::Rect inner = filled + cv::Point(1, 1);
      windowMask(inner).copyTo(mask(inner + window.tl()));
      return filled + window.tl();
    }
  }
  cv::floodFill(FillImage(source), mask, seed, fill, &filled, lo, up, flags);
  return filled;
}

}  // namespace

OneInputEffectPtr FloodFill::Create(IEffectFactory&) { return OneInputEffectPtr(new RefCounted<FloodFill>()); }

Core::Property FloodFill::GetSettings() const {
  Core::Property settings = MakeSettings();
  settings.SetChildT(IEffectFloodFill::SEED_X, static_cast<long long>(seedX_));
  settings.SetChildT(IEffectFloodFill::SEED_Y, static_cast<long long>(seedY_));
  settings.SetChildT(IEffectFloodFill::COLOR, static_cast<long long>(color_));
  settings.SetChildT(IEffectFloodFill::DIFF_LOWER, static_cast<long long>(diffLower_));
  settings.SetChildT(IEffectFloodFill::DIFF_UPPER, static_cast<long long>(diffUpper_));
  settings.SetChildT(IEffectFloodFill::MASK_ONLY, maskOnly_);
  settings.SetChildT(IEffectFloodFill::CONNECTIVITY, static_cast<long long>(connectivity_));
  return settings;
}

void FloodFill::SetSettings(const Core::Property& settings) {
  CheckSettings(settings);
  auto readUnsigned = [&settings](const char* key, uint32_t& value) {
    if (settings.ChildExists(key)) value = Core::GetValue<unsigned int>(settings[key]);
  };
  readUnsigned(IEffectFloodFill::SEED_X, seedX_);
  readUnsigned(IEffectFloodFill::SEED_Y, seedY_);
  readUnsigned(IEffectFloodFill::COLOR, color_);
  readUnsigned(IEffectFloodFill::DIFF_LOWER, diffLower_);
  readUnsigned(IEffectFloodFill::DIFF_UPPER, diffUpper_);
  if (settings.ChildExists(IEffectFloodFill::MASK_ONLY)) {
    maskOnly_ = Core::GetValue<bool>(settings[IEffectFloodFill::MASK_ONLY]);
  }
  readUnsigned(IEffectFloodFill::CONNECTIVITY, connectivity_);
  if (connectivity_ != 4 && connectivity_ != 8) ZENTOR_THROW_DESC(EffectException, "Connectivity must be 4 or 8");
}

DataVideoPtr FloodFill::AllocateDstFrame(const DataVideoPtr& source) {
  if (!maskOnly_ || !source) return EffectOpenCVOneInput<IEffectFloodFill>::AllocateDstFrame(source);
  // A mask with a one-pixel border all round, as the fill needs it.
  return DataVideoFF::Create(AV_PIX_FMT_GRAY8, source->GetWidth() + 2, source->GetHeight() + 2, source->GetAspectX(),
                             source->GetAspectY());
}

void FloodFill::Process(const cv::Mat& source, cv::Mat& destination) {
  if (seedX_ == UNSET || seedY_ == UNSET || color_ == UNSET) {
    ZENTOR_THROW_DESC(EffectException, "Effect was not initialized");
  }
  if (source.cols > MAX_SIDE || source.rows > MAX_SIDE) {
    ZENTOR_THROW_DESC(EffectException, "Flood fill takes pictures of at most " + std::to_string(MAX_SIDE) +
                                           " pixels a side");
  }
  // A connectivity refused by the settings stays stored; OpenCV would take 0 as 4 and higher bits
  // as part of the mask's fill value.
  if (connectivity_ != 4 && connectivity_ != 8) ZENTOR_THROW_DESC(EffectException, "Connectivity must be 4 or 8");
  const double lower = ChannelValue(diffLower_);
  const double upper = ChannelValue(diffUpper_);
  const cv::Scalar lo(lower, lower, lower, 0);
  const cv::Scalar up(upper, upper, upper, 0);
  const cv::Scalar fill(ChannelValue(color_), 0, 0, 0);
  const cv::Point seed(SeedInt(seedX_), SeedInt(seedY_));

  if (maskOnly_) {
    // The destination is a new frame, all zero (AllocateDstFrame).
    const int flags = static_cast<int>(connectivity_ | ((color_ * 256u) & 0xFF00u)) | cv::FLOODFILL_FIXED_RANGE |
                      cv::FLOODFILL_MASK_ONLY;
    filled_ = FillMask(source, destination, seed, fill, lo, up, flags);
    return;
  }

  const int flags = static_cast<int>(connectivity_) | cv::FLOODFILL_FIXED_RANGE;
  if (source.channels() != 4) {
    source.copyTo(destination);
    cv::floodFill(destination, seed, fill, nullptr, lo, up, flags);
    return;
  }
  // The fill takes one or three channels: fill the colours, keep the fourth byte.
  cv::Mat colour;
  cv::cvtColor(source, colour, cv::COLOR_BGRA2BGR);
  cv::floodFill(colour, seed, fill, nullptr, lo, up, flags);
  Utils::MergeKeepingFourth(colour, source, destination);
}

void FloodFill::PostProcess(DataVideoPtr& frame) {
  if (!frame || !maskOnly_) return;
  // Drop the border: the result has the source's size and memory of its own. Outside the filled
  // area both masks are 0, so only that area is copied.
  const DataVideoPtr mask = DataVideoFF::Create(AV_PIX_FMT_GRAY8, frame->GetWidth() - 2, frame->GetHeight() - 2,
                                                frame->GetAspectX(), frame->GetAspectY());
  CopyTiming(frame, mask);
  cv::Mat to = GetMat(mask);
  GetMat(frame)(filled_ + cv::Point(1, 1)).copyTo(to(filled_));
  frame = mask;
}

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
