/*
 * Rotates frames by multiples of 90 degrees, flips them and crops them. Rotate and Flip build a
 * new frame through TransformPlanes, which runs an OpenCV operation on each plane and copies
 * palettes as they are. InBands splits each target plane into row bands for threads, and a
 * SourcePart function gives each band the matching part of the source. Crop checks its rectangle
 * against the frame and returns a copy of a limited view.
 */
#include "Platform/Effects/Geometry.h"

#include "Platform/Effects/ParallelRows.h"
#include "Platform/Effects/PlaneMats.h"
#include "Platform/Effects/WorkerPool.h"

#include <opencv2/core.hpp>

namespace Zentor {
namespace Proc {
namespace Effects {

namespace {

// Applies op(source plane, target plane) to every plane of a new frame of the given size. A
// quarter turn turns each pixel too: its aspect is exchanged.
template <class Op>
DataVideoPtr TransformPlanes(IDataVideo& source, uint32_t width, uint32_t height, bool quarterTurn,
                             const char* operation, Op op) {
  // A quarter turn swaps the pixel aspect along with width and height.
  DataVideoPtr result = DataVideoFF::Create(source.GetPixelFormat(), width, height,
                                            quarterTurn ? source.GetAspectY() : source.GetAspectX(),
                                            quarterTurn ? source.GetAspectX() : source.GetAspectY());
  result->SetDuration(source.GetDuration());
  result->SetTimestamp(source.GetTimestamp());
  // A zero-sized result skips the plane work and keeps only its size and timing.
  if (width == 0 || height == 0) return result;
  std::vector<PlaneMat> from = GetPlaneMats(source, operation);
  std::vector<PlaneMat> to = GetPlaneMats(*result, operation);
  for (size_t i = 0; i < from.size(); ++i) {
    // A palette has no geometry, so it is copied rather than transformed.
    if (from[i].palette) {
      CopyPalette(source, *result, from[i].plane);
      continue;
    }
    op(from[i].mat, to[i].mat);
  }
  return result;
}

// The part of the source plane that the target's rows [y0, y1) are made of.
using SourcePart = cv::Mat (*)(const cv::Mat& from, int y0, int y1);

// Runs op(part of from, rows of to) over bands of the target's rows on a few threads, when the
// plane is large enough to pay for them.
template <class Op>
void InBands(const cv::Mat& from, cv::Mat& to, SourcePart part, const Op& op) {
  constexpr int BAND_ROWS = 64;
  // ThreadsFor receives the target's byte count and the number of 64-row bands, e.g. 5 bands for
  // 300 rows.
  const unsigned threads = ThreadsFor(uint64_t(to.total()) * to.elemSize(), (to.rows + BAND_ROWS - 1) / BAND_ROWS);
  ForRowBands(to.rows, BAND_ROWS, threads, [&](int y0, int y1) {
    cv::Mat target = to.rowRange(y0, y1);
    op(part(from, y0, y1), target);
    // OpenCV writes into target in place only when it already has the right size and type. Had an
    // operation given it new storage, to would stay unwritten, and this assert catches that.
    CV_Assert(target.data == to.ptr(y0));
  });
}

cv::Mat SameRows(const cv::Mat& from, int y0, int y1) { return from.rowRange(y0, y1); }
// Example: rows 0..63 of a 100-row vertical flip come from source rows 36..99.
cv::Mat MirroredRows(const cv::Mat& from, int y0, int y1) { return from.rowRange(from.rows - y1, from.rows - y0); }
// Clockwise, target row y is source column y; counter-clockwise it is column cols - 1 - y, hence
// the mirrored range.
cv::Mat SameColumns(const cv::Mat& from, int y0, int y1) { return from.colRange(y0, y1); }
cv::Mat MirroredColumns(const cv::Mat& from, int y0, int y1) { return from.colRange(from.cols - y1, from.cols - y0); }

}  // namespace

void Rotate::ReadSettings(const Core::Property& settings) {
  if (!settings.ChildExists(ANGLE)) return;
  const long long angle = Core::GetValue<long long>(settings[ANGLE]);
  // -90 becomes 270 and 450 becomes 90. A C++ remainder keeps the dividend's sign, so 360 is added
  // before the second remainder.
  const long long normal = ((angle % 360) + 360) % 360;
  if (normal % 90 != 0) ThrowEffect("Rotation by " + std::to_string(angle) + " degrees is not supported");
  angle_ = static_cast<int>(normal);
}

void Rotate::WriteSettings(Core::Property& settings) const {
  settings.SetChildT(ANGLE, static_cast<long long>(angle_));
}

void Rotate::ProcessInternal(DataVideoPtr& frame) {
  IDataVideo& source = CheckedFrame(frame, "source");
  if (angle_ == 0) return;
  const bool quarter = angle_ != 180;
  if (quarter) {
    for (const PlaneMat& pm : GetPlaneMats(source, "Rotation")) {
      // A quarter turn exchanges each plane's width and height, so a plane whose two shifts differ
      // cannot keep its subsampling and is refused.
      if (pm.shiftW != pm.shiftH) {
        ThrowEffect("Rotation by " + std::to_string(angle_) + " degrees is not supported for " +
                    Conf::PixelFormatToTextID(source.GetPixelFormat()));
      }
    }
  }
  const int code = angle_ == 90 ? cv::ROTATE_90_CLOCKWISE
                                : angle_ == 180 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE;
  // A quarter turn swaps the frame's width and height.
  const uint32_t w = quarter ? source.GetHeight() : source.GetWidth();
  const uint32_t h = quarter ? source.GetWidth() : source.GetHeight();
  // A row of the result is a column of the source, or a row from the other end when turned half way.
  const SourcePart part = angle_ == 90 ? &SameColumns : angle_ == 180 ? &MirroredRows : &MirroredColumns;
  frame = TransformPlanes(source, w, h, quarter, "Rotation", [code, part](const cv::Mat& from, cv::Mat& to) {
    InBands(from, to, part, [code](const cv::Mat& in, cv::Mat& out) { cv::rotate(in, out, code); });
  });
}

void Flip::ReadSettings(const Core::Property& settings) {
  if (settings.ChildExists(MODE_HORIZ)) horizontal_ = Core::GetValue<bool>(settings[MODE_HORIZ]);
  if (settings.ChildExists(MODE_VERT)) vertical_ = Core::GetValue<bool>(settings[MODE_VERT]);
}

void Flip::WriteSettings(Core::Property& settings) const {
  settings.SetChildT(MODE_HORIZ, horizontal_);
  settings.SetChildT(MODE_VERT, vertical_);
}

void Flip::ProcessInternal(DataVideoPtr& frame) {
  IDataVideo& source = CheckedFrame(frame, "source");
  if (!horizontal_ && !vertical_) return;
  // OpenCV: 1 mirrors around the vertical axis, 0 around the horizontal one, -1 both.
  const int code = horizontal_ && vertical_ ? -1 : horizontal_ ? 1 : 0;
  // A vertical flip, alone or with a horizontal one, takes each band's rows from the opposite end
  // of the source.
  const SourcePart part = vertical_ ? &MirroredRows : &SameRows;
  frame = TransformPlanes(source, source.GetWidth(), source.GetHeight(), false, "Flipping",
                          [code, part](const cv::Mat& from, cv::Mat& to) {
                            InBands(from, to, part, [code](const cv::Mat& in, cv::Mat& out) { cv::flip(in, out, code); });
                          });
}

void Crop::ReadSettings(const Core::Property& settings) {
  if (settings.ChildExists(OFFSET_X)) x_ = Core::GetValue<long long>(settings[OFFSET_X]);
  if (settings.ChildExists(OFFSET_Y)) y_ = Core::GetValue<long long>(settings[OFFSET_Y]);
  if (settings.ChildExists(WIDTH)) width_ = Core::GetValue<long long>(settings[WIDTH]);
  if (settings.ChildExists(HEIGHT)) height_ = Core::GetValue<long long>(settings[HEIGHT]);
}

void Crop::WriteSettings(Core::Property& settings) const {
  settings.SetChildT(OFFSET_X, static_cast<long long>(x_));
  settings.SetChildT(OFFSET_Y, static_cast<long long>(y_));
  settings.SetChildT(WIDTH, static_cast<long long>(width_));
  settings.SetChildT(HEIGHT, static_cast<long long>(height_));
}

void Crop::ProcessInternal(DataVideoPtr& frame) {
  IDataVideo& source = CheckedFrame(frame, "source");
  // A negative width or height counts as unset and is refused.
  if (width_ < 0 || height_ < 0) ThrowEffect("Crop settings incomplete.");
  // Compared without adding: offsets from a settings tree may be near the largest value.
  if (x_ < 0 || y_ < 0 || width_ == 0 || height_ == 0 || x_ > int64_t(source.GetWidth()) ||
      y_ > int64_t(source.GetHeight()) || width_ > int64_t(source.GetWidth()) - x_ ||
      height_ > int64_t(source.GetHeight()) - y_) {
    ThrowEffect("Crop rectangle (" + std::to_string(x_) + ", " + std::to_string(y_) + ", " + std::to_string(width_) +
                " x " + std::to_string(height_) + ") does not lie inside the " + std::to_string(source.GetWidth()) +
                " x " + std::to_string(source.GetHeight()) + " picture");
  }
  // A rectangle covering the whole frame leaves it as it is.
  if (x_ == 0 && y_ == 0 && width_ == int64_t(source.GetWidth()) && height_ == int64_t(source.GetHeight())) return;
  DataVideoPtr view = source.CreateView();
  view->Limit(uint32_t(x_), uint32_t(y_), uint32_t(width_), uint32_t(height_));
  // The result is a copy of the limited view, not the view itself.
  frame = view->CreateCopy();
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
