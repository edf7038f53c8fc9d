/*
 * Blurs a matrix with one of four OpenCV filters chosen by the algorithm setting. SetSettings
 * validates the kernel length and two deviations, fills in per-algorithm defaults, and installs a
 * strategy object. Process hands the stored numbers to that strategy, so it needs a successful
 * SetSettings first. The deviations mean different things per strategy: the anchor for the box
 * filter, the sigmas for Gaussian, colour and space sigmas for bilateral, and nothing for median.
 */
#include "Proc/Effects/Kelvra/blur.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zentor {
namespace Proc {
namespace OpenCV {
namespace {

// Truncates toward zero inside the int range and clamps outside it: 3.7 gives 3, -1.0 gives -1,
// 1e20 gives INT_MAX. The negated comparisons send NaN to INT_MIN.
int TruncateToInt(double value) {
  if (!(value > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(value < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// OpenCV divides by the square of each bilateral deviation: a square that underflows to 0 makes
// every weight not a number and the result black. Deviations this small already weigh the centre
// pixel alone.
double BilateralDeviation(double deviation) {
  constexpr double smallest = 1e-100;
  return deviation > 0 && deviation < smallest ? smallest : deviation;
}

// Lengths above INT_MAX become INT_MAX instead of turning negative in the cast.
int KernelInt(uint32_t kernelLength) {
  return static_cast<int>(std::min<uint32_t>(kernelLength, std::numeric_limits<int>::max()));
}

}  // namespace

// The deviations serve as the box kernel's anchor, truncated to whole pixels; -1 for both is
// OpenCV's kernel centre.
class Blur::Impl::Homogeneous : public Blur::Impl::Base {
 public:
  void Process(const cv::Mat& source, cv::Mat& destination, uint32_t k, double dx, double dy) const override {
    cv::blur(source, destination, cv::Size(KernelInt(k), KernelInt(k)), cv::Point(TruncateToInt(dx), TruncateToInt(dy)),
             cv::BORDER_REFLECT_101);
  }
};

class Blur::Impl::Gaussian : public Blur::Impl::Base {
 public:
  void Process(const cv::Mat& source, cv::Mat& destination, uint32_t k, double dx, double dy) const override {
    cv::GaussianBlur(source, destination, cv::Size(KernelInt(k), KernelInt(k)), dx, dy, cv::BORDER_REFLECT_101);
  }
};

class Blur::Impl::Median : public Blur::Impl::Base {
 public:
  void Process(const cv::Mat& source, cv::Mat& destination, uint32_t k, double, double) const override {
    cv::medianBlur(source, destination, KernelInt(k));
  }
};

class Blur::Impl::Bilateral : public Blur::Impl::Base {
 public:
  void Process(const cv::Mat& source, cv::Mat& destination, uint32_t k, double dx, double dy) const override {
    // Settings refused after this strategy was chosen keep the kernel length they gave.
    if (k > MAX_BILATERAL_DIAMETER) {
      ZENTOR_THROW_DESC(EffectException, "Bilateral diameter " + std::to_string(k) + " is above " +
                                             std::to_string(MAX_BILATERAL_DIAMETER));
    }
    dx = BilateralDeviation(dx);
    dy = BilateralDeviation(dy);
    if (source.channels() != 4) {
      // dx is the colour sigma and dy the space sigma of cv::bilateralFilter.
      cv::bilateralFilter(source, destination, KernelInt(k), dx, dy, cv::BORDER_REFLECT_101);
      return;
    }
    // The filter takes one or three channels: filter the colours, keep the fourth byte.
    cv::Mat colour, filtered;
    cv::cvtColor(source, colour, cv::COLOR_BGRA2BGR);
    cv::bilateralFilter(colour, filtered, KernelInt(k), dx, dy, cv::BORDER_REFLECT_101);
    // Channel 6 in MergeKeepingFourth's pairs is the source's fourth channel, since the three
    // filtered channels are numbered first, so the fourth byte passes through unfiltered.
    Utils::MergeKeepingFourth(filtered, source, destination);
  }
};

OneInputEffectPtr Blur::Create(IEffectFactory&) { return OneInputEffectPtr(new RefCounted<Blur>()); }

Core::Property Blur::GetSettings() const {
  Core::Property settings = MakeSettings();
  settings.SetChildT(IEffectBlur::ALGORITHM, algorithm_);
  // Stored unsigned but reported as long long, the type SetSettings reads it back as.
  settings.SetChildT(IEffectBlur::KERNEL_LENGTH, static_cast<long long>(kernelLength_));
  settings.SetChildT(IEffectBlur::DEVIATION_X, deviationX_);
  settings.SetChildT(IEffectBlur::DEVIATION_Y, deviationY_);
  return settings;
}

void Blur::SetSettings(const Core::Property& settings) {
  CheckSettings(settings);
  // Only keys present change algorithm_ and kernelLength_; absent ones keep earlier values.
  if (settings.ChildExists(IEffectBlur::ALGORITHM)) algorithm_ = Core::GetValue<std::string>(settings[IEffectBlur::ALGORITHM]);
  if (settings.ChildExists(IEffectBlur::KERNEL_LENGTH)) {
    const long long length = Core::GetValue<long long>(settings[IEffectBlur::KERNEL_LENGTH]);
    if (length < 1 || length > MAX_KERNEL_LENGTH) {
      ZENTOR_THROW_DESC(EffectException, "Kernel length " + std::to_string(length) + " is outside 1 .. " +
                                             std::to_string(MAX_KERNEL_LENGTH));
    }
    kernelLength_ = static_cast<unsigned>(length);
  }
  // Deviations differ: one absent from this call is reset to the chosen algorithm's default, even
  // if an earlier call set it. Median leaves them as they were.
  const bool hasX = settings.ChildExists(IEffectBlur::DEVIATION_X);
  const bool hasY = settings.ChildExists(IEffectBlur::DEVIATION_Y);
  // A deviation that is not a number turns every weight of the filters into one.
  auto readDeviation = [&settings](const char* key, double& deviation) {
    const double value = Core::GetValue<double>(settings[key]);
    if (std::isnan(value)) ZENTOR_THROW_DESC(EffectException, std::string(key) + " is not a number");
    deviation = value;
  };
  if (hasX) readDeviation(IEffectBlur::DEVIATION_X, deviationX_);
  if (hasY) readDeviation(IEffectBlur::DEVIATION_Y, deviationY_);

  // The strategy is swapped in only at the end. A refused call keeps the previous strategy, while
  // algorithm_, kernelLength_ and the deviations may already hold the new values.
  std::unique_ptr<const Impl::Base> impl;
  if (algorithm_ == IEffectBlur::HOMOGENEOUS) {
    // An absent deviation puts the anchor at the kernel centre.
    if (!hasX) deviationX_ = -1.0;
    if (!hasY) deviationY_ = -1.0;
    impl.reset(new Impl::Homogeneous());
  } else if (algorithm_ == IEffectBlur::GAUSSIAN) {
    // An absent sigma is derived from the kernel size.
    if (!hasX) deviationX_ = 0.0;
    if (!hasY) deviationY_ = 0.0;
    impl.reset(new Impl::Gaussian());
  } else if (algorithm_ == IEffectBlur::MEDIAN) {
    impl.reset(new Impl::Median());
  } else if (algorithm_ == IEffectBlur::BILATERAL) {
    if (kernelLength_ > MAX_BILATERAL_DIAMETER) {
      ZENTOR_THROW_DESC(EffectException, "Bilateral diameter " + std::to_string(kernelLength_) + " is above " +
                                             std::to_string(MAX_BILATERAL_DIAMETER));
    }
    // With a kernel length of 9, the colour sigma becomes 18 and the space sigma 9 >> 1 = 4.
    if (!hasX) deviationX_ = 2.0 * kernelLength_;
    if (!hasY) deviationY_ = static_cast<double>(kernelLength_ >> 1);
    impl.reset(new Impl::Bilateral());
  } else {
    ZENTOR_THROW_DESC(EffectException, "Unknown algorithm: " + algorithm_);
  }
  impl_ = std::move(impl);
}

void Blur::Process(const cv::Mat& source, cv::Mat& destination) {
  // impl_ stays null until a SetSettings call reaches its end.
  if (!impl_) ZENTOR_THROW_DESC(EffectException, "Effect was not initialized");
  impl_->Process(source, destination, kernelLength_, deviationX_, deviationY_);
}

}  // namespace OpenCV
}  // namespace Proc
}  // namespace Zentor
