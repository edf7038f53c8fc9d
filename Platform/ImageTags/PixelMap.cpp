/*
 * Tracks an affine mapping from a file's pixels to positions in the written picture, built by
 * composing turns, flips, shifts and scales through Then, each applied after those already held.
 * Map moves a point and MapSize an extent through it. A non-right turn or a non-positive scale
 * marks the map lost, which Read and Write store in the PIXEL_MAP child as a "lost" flag instead
 * of the six coefficients.
 */
#include "Platform/ImageTags/PixelMap.h"

#include "Platform/ImageTags/ImageMetadata.h"

#include <cmath>

namespace Zentor {
namespace Proc {

namespace {

const char* const KEYS[] = {"xx", "xy", "x0", "yx", "yy", "y0"};
const char* const LOST = "lost";

}  // namespace

void PixelMap::Then(double xx, double xy, double x0, double yx, double yy, double y0) {
  // The result is the given transform times the current one, so the current mapping is applied
  // first and the new step after it.
  const double a = xx * xx_ + xy * yx_, b = xx * xy_ + xy * yy_, c = xx * x0_ + xy * y0_ + x0;
  const double d = yx * xx_ + yy * yx_, e = yx * xy_ + yy * yy_, f = yx * x0_ + yy * y0_ + y0;
  xx_ = a, xy_ = b, x0_ = c, yx_ = d, yy_ = e, y0_ = f;
}

void PixelMap::Turn(long long degrees, double width, double height) {
  // Normalises negative angles first: -90 becomes 270.
  switch (((degrees % 360) + 360) % 360) {
    case 0: break;
    // A point (x, y) goes to (height - y, x), so (0, 0) lands at (height, 0).
    case 90: Then(0, -1, height, 1, 0, 0); break;
    case 180: Then(-1, 0, width, 0, -1, height); break;
    case 270: Then(0, 1, 0, -1, 0, width); break;
    default: Lose();
  }
}

void PixelMap::Flip(bool horizontal, bool vertical, double width, double height) {
  Then(horizontal ? -1 : 1, 0, horizontal ? width : 0, 0, vertical ? -1 : 1, vertical ? height : 0);
}

void PixelMap::Shift(double dx, double dy) { Then(1, 0, dx, 0, 1, dy); }

void PixelMap::Scale(double sx, double sy) {
  // Written negated so that NaN factors are also rejected.
  if (!(sx > 0.0) || !(sy > 0.0)) return Lose();
  Then(sx, 0, 0, 0, sy, 0);
}

void PixelMap::Map(double& x, double& y) const {
  const double mx = xx_ * x + xy_ * y + x0_;
  y = yx_ * x + yy_ * y + y0_;
  x = mx;
}

void PixelMap::MapSize(double& w, double& h) const {
  // Absolute coefficients let a turn swap the sides: after a 90 turn, w becomes the old h.
  const double mw = std::abs(xx_) * w + std::abs(xy_) * h;
  h = std::abs(yx_) * w + std::abs(yy_) * h;
  w = mw;
}

PixelMap PixelMap::Read(const Core::Property& replace) {
  PixelMap map;
  if (replace.GetType() != PT_GROUP) return map;
  const auto it = replace.FindChild(IImageMetadata::PIXEL_MAP);
  if (it == replace.end()) return map;
  double* const values[] = {&map.xx_, &map.xy_, &map.x0_, &map.yx_, &map.yy_, &map.y0_};
  try {
    if (it->ChildExists(LOST)) map.Lose();
    // Reading stops once the map is lost, and any failed conversion is caught below.
    for (size_t i = 0; i < 6 && map.known_; ++i) *values[i] = Core::GetValue<double>((*it)[KEYS[i]]);
  } catch (...) {
    map.Lose();
  }
  for (const double* v : values) {
    if (!std::isfinite(*v)) map.Lose();
  }
  return map;
}

void PixelMap::Write(Core::Property& replace) const {
  Core::Property& node = replace.SetChild(IImageMetadata::PIXEL_MAP);
  // Clearing drops coefficients or a flag left from an earlier write.
  node.Clear();
  if (!known_) {
    node.SetChildT(LOST, true);
    return;
  }
  const double values[] = {xx_, xy_, x0_, yx_, yy_, y0_};
  for (size_t i = 0; i < 6; ++i) node.SetChildT(KEYS[i], values[i]);
}

}  // namespace Proc
}  // namespace Zentor
