/*
 * Turns a closed outline into a selection mask. Paint only records points, shifted one pixel right
 * and down into the coordinates of an outline image with a one-pixel frame round the picture, and
 * Close repeats the first point. Save joins the points into a chain of neighbours and draws it as
 * 128 on 255 in a GRAY8 image cut to the chain's bounds. It then floods everything reachable from
 * that image's border to 0, and sets each pixel still non-zero, outline or inside, to the default
 * coefficient in the alpha frame handed to AddMask.
 */
#include "GlimraCore/GlimraPainterSelLasso.h"

#include "Core/Interfaces/Property.h"
#include "Platform/Bedrock/Statistics.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Proc/Interfaces/IEffectFloodFill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Zentor {
namespace Glimra {

using Proc::CropInfo;
using Proc::DataVideoPtr;

namespace {

using Point = GlimraPainterSelLasso::Point;

// Keeps a coordinate within ±MAX_COORDINATE (1 << 20), so differences stay below 2^21 and their
// squares in GetPointsCompact fit easily in 64 bits.
int32_t Bounded(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -GlimraPainterSelLasso::MAX_COORDINATE,
                                                  GlimraPainterSelLasso::MAX_COORDINATE));
}

// Pulls a point into [0, width - 1] x [0, height - 1]; every caller passes positive sizes.
void Clamp(Point& point, int32_t width, int32_t height) {
  if (point.first < 0) point.first = 0;
  if (point.second < 0) point.second = 0;
  if (point.first >= width) point.first = width - 1;
  if (point.second >= height) point.second = height - 1;
}

// Visits the points that drawing the chain into a width x height outline writes, each clamped
// into it; a point may come more than once.
template <class Visit>
void WalkChain(const GlimraPainterSelLasso::Points& chain, int32_t width, int32_t height, Visit visit) {
  // Each segment takes as many steps as its Manhattan length, so from one step to the next a
  // coordinate moves by at most one pixel: (2, 3) to (5, 3) visits (2, 3), (3, 3), (4, 3), (5, 3).
  // A zero-length segment visits its start only, and the division by steps never runs with steps
  // 0.
  for (size_t n = 1; n < chain.size(); ++n) {
    Point start = chain[n - 1];
    const Point& q = chain[n];
    const int64_t steps = std::llabs(int64_t(start.first) - q.first) + std::llabs(int64_t(start.second) - q.second);
    // The step count comes from the unclamped ends, so a segment running off the image is pinned
    // point by point along the border up to its clamped end.
    Clamp(start, width, height);
    visit(start);
    Point last = start;
    for (int64_t k = 1; k <= steps; ++k) {
      Point p(static_cast<int32_t>(start.first + (int64_t(q.first) - start.first) * k / steps),
              static_cast<int32_t>(start.second + (int64_t(q.second) - start.second) * k / steps));
      if (p == last) continue;
      Clamp(p, width, height);
      visit(p);
      last = p;
    }
  }
}

}  // namespace

GlimraPainterSelLasso::GlimraPainterSelLasso(const GlimraUndoPtr& undo) : GlimraPainterImpl(undo) {}

// Casting to int32_t first turns such values back into negatives: x = 0xFFFFFFFF becomes -1, then
// 0 after the +1, which is the outline frame's column; x = 10 becomes 11.
PaintPatch GlimraPainterSelLasso::Paint(uint32_t x, uint32_t y) {
  // Positions left or above the picture arrive as large unsigned values.
  points_.emplace_back(Bounded(int64_t(static_cast<int32_t>(x)) + 1), Bounded(int64_t(static_cast<int32_t>(y)) + 1));
  return EmptyPatch();
}

// Makes front() equal back(), the condition Save checks; with no points nothing is added.
void GlimraPainterSelLasso::Close() {
  if (!points_.empty()) points_.push_back(points_.front());
}

// Between consecutive points it steps by the truncated Euclidean length d, taking prev + (dx, dy)
// * k / d for k = 1..d and skipping repeats: (0, 0) to (3, 4) gives d = 5 and (0, 0), (1, 1), (1,
// 2), (2, 3), (3, 4). Each segment's end is pushed again as the next segment's start, and fewer
// than two points give an empty chain.
void GlimraPainterSelLasso::GetPointsCompact(Points& out) const {
  out.clear();
  if (points_.size() < 2) return;
  Point prev = points_.front();
  for (size_t n = 1; n < points_.size(); ++n) {
    const Point& q = points_[n];
    const int64_t dx = int64_t(q.first) - prev.first;
    const int64_t dy = int64_t(q.second) - prev.second;
    const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    out.push_back(prev);
    Point last = prev;
    for (int64_t k = 1; k <= d; ++k) {
      const Point p(static_cast<int32_t>(prev.first + dx * k / d), static_cast<int32_t>(prev.second + dy * k / d));
      if (p == last) continue;
      out.push_back(p);
      last = p;
    }
    prev = q;
  }
}

// The caller passes the outline's own positive width and height; the point is clamped in place, so
// the caller sees where it was drawn.
void GlimraPainterSelLasso::PaintImpl(Point& point, Proc::IDataVideo& outline, int32_t width, int32_t height,
                                      CropInfo& bounds) {
  Clamp(point, width, height);
  Proc::Picture& p = outline.GetPicture();
  p.data[0][int64_t(point.second) * p.linesize[0] + point.first] = 128;
  Grow(bounds, static_cast<uint32_t>(point.first), static_cast<uint32_t>(point.second));
}

CropInfo GlimraPainterSelLasso::PaintImpl(const Points& chain, Proc::IDataVideo& outline) {
  const int32_t width = static_cast<int32_t>(outline.GetWidth());
  const int32_t height = static_cast<int32_t>(outline.GetHeight());
  CropInfo bounds = EmptyRect(outline.GetWidth(), outline.GetHeight());
  if (chain.empty() || width <= 0 || height <= 0) return bounds;
  WalkChain(chain, width, height, [&](Point p) { PaintImpl(p, outline, width, height, bounds); });
  return bounds;
}

bool GlimraPainterSelLasso::FindSeed(const Proc::IDataVideo& outline, uint32_t& x, uint32_t& y) {
  const uint32_t w = outline.GetWidth();
  const uint32_t h = outline.GetHeight();
  if (w == 0 || h == 0) return false;
  const Proc::Picture& p = outline.GetPicture();
  auto at = [&](uint32_t cx, uint32_t cy) { return p.data[0][size_t(cy) * p.linesize[0] + cx]; };
  // Checks the top and bottom rows before the left and right columns; with a single row or column
  // the same line is scanned twice, which only repeats work.
  for (uint32_t row : {0u, h - 1}) {
    for (uint32_t cx = 0; cx < w; ++cx) {
      if (at(cx, row) == 255) {
        x = cx;
        y = row;
        return true;
      }
    }
  }
  for (uint32_t column : {0u, w - 1}) {
    for (uint32_t cy = 0; cy < h; ++cy) {
      if (at(column, cy) == 255) {
        x = column;
        y = cy;
        return true;
      }
    }
  }
  return false;
}

// Needs at least four points with the last repeating the first: three corners and the closing
// point.
void GlimraPainterSelLasso::Save() {
  // The outline must arrive closed: its last point equal to its first.
  if (points_.size() < 4 || points_.front() != points_.back()) return;
  Core::PerformanceTimer timer;
  ++paintedCount_;
  DataVideoPtr alpha = CreateAlpha(false);
  const uint32_t width = alpha->GetWidth();
  const uint32_t height = alpha->GetHeight();
  Points chain;
  GetPointsCompact(chain);
  // A chain lying wholly in the frame or beyond it selects nothing, since only outline coordinates
  // 1..width and 1..height are picture pixels.
  const bool inside = std::any_of(chain.begin(), chain.end(), [&](const Point& p) {
    return p.first > 0 && int64_t(p.first) <= width && p.second > 0 && int64_t(p.second) <= height;
  });
  if (!inside) return;

  // The outline image has a one-pixel frame round the picture. Outside the chain's bounds it holds
  // no outline, so all of it is reached from that frame: only the bounds and a one-pixel ring round
  // them (within the outline image) are drawn and flooded, from the ring.
  const int32_t outlineWidth = static_cast<int32_t>(width) + 2;
  const int32_t outlineHeight = static_cast<int32_t>(height) + 2;
  CropInfo r = EmptyRect(width + 2, height + 2);
  WalkChain(chain, outlineWidth, outlineHeight,
            [&r](const Point& p) { Grow(r, static_cast<uint32_t>(p.first), static_cast<uint32_t>(p.second)); });
  // The outline image covers r widened by one pixel on each side, clipped to the full (width + 2)
  // x (height + 2) outline: with r.left = 10 and r.right = 21, ox = 9 and ow = 22 - 9 = 13.
  const uint32_t ox = r.left == 0 ? 0 : r.left - 1;
  const uint32_t oy = r.top == 0 ? 0 : r.top - 1;
  const uint32_t ow = std::min(r.right + 1, width + 2) - ox;
  const uint32_t oh = std::min(r.bottom + 1, height + 2) - oy;
  DataVideoPtr outline =
      Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, ow, oh, alpha->GetAspectX(), alpha->GetAspectY());
  {
    Proc::Picture& p = outline->GetPicture();
    // Whole rows, padding included, start at 255, the not-yet-flooded value; the chain is then
    // written as 128, shifted by (ox, oy).
    std::memset(p.data[0], 255, size_t(p.linesize[0]) * oh);
    WalkChain(chain, outlineWidth, outlineHeight, [&p, ox, oy](const Point& q) {
      p.data[0][size_t(q.second - oy) * p.linesize[0] + (q.first - ox)] = 128;
    });
  }
  chain = Points();

  // Flood the outside from every part of the frame that the outline cut off from the rest.
  Proc::OneInputEffectPtr fill = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
      Proc::IEffectFloodFill::CLASS_ID, Proc::ImplNames::DEFAULT);
  Core::Property settings{std::string(Proc::IEffectFloodFill::CLASS_ID)};
  settings.SetChildT(Proc::IEffectFloodFill::COLOR, 0LL);
  uint32_t sx = 0, sy = 0;
  // Each pass leaves its seed below 255 or throws, so the count of 255 border pixels falls every
  // pass and the loop ends.
  while (FindSeed(*outline, sx, sy)) {
    settings.SetChildT(Proc::IEffectFloodFill::SEED_X, static_cast<long long>(sx));
    settings.SetChildT(Proc::IEffectFloodFill::SEED_Y, static_cast<long long>(sy));
    fill->SetSettings(settings);
    fill->Process(outline);
    if (!outline || outline->GetWidth() != ow || outline->GetHeight() != oh ||
        outline->GetPixelFormat() != AV_PIX_FMT_GRAY8) {
      ZENTOR_THROW_DESC(Proc::EffectException, "The flood fill returned a frame of another shape");
    }
    const Proc::Picture& p = outline->GetPicture();
    if (p.data[0][size_t(sy) * p.linesize[0] + sx] == 255) {
      // A fill that does not clear its seed would never end.
      ZENTOR_THROW_DESC(Proc::EffectException, "The flood fill did not reach its seed");
    }
  }

  // Picture pixel (x, y) is outline pixel (x + 1, y + 1); beyond the flooded part the outline is 0.
  const uint32_t left = std::max(ox, 1u) - 1;
  const uint32_t top = std::max(oy, 1u) - 1;
  const uint32_t right = std::min(ox + ow - 1, width);
  const uint32_t bottom = std::min(oy + oh - 1, height);
  const Proc::Picture& o = outline->GetPicture();
  Proc::Picture& a = alpha->GetPicture();
  for (uint32_t y = top; y < bottom; ++y) {
    const uint8_t* from = o.data[0] + size_t(y + 1 - oy) * o.linesize[0];
    uint8_t* to = a.data[0] + size_t(y) * a.linesize[0];
    // Outline (128) and inside (still 255) pixels are set; flooded pixels, 0, keep whatever
    // CreateAlpha put in the alpha frame.
    for (uint32_t x = left; x < right; ++x) to[x] = from[x + 1 - ox] != 0 ? IGlimraBrush::DEFAULT_COEFFICIENT : to[x];
  }

  // r moves from outline to picture coordinates on the left and top and is clipped to the picture
  // on the right and bottom before it goes with the mask to AddMask.
  if (r.left != 0) r.left -= 1;
  if (r.top != 0) r.top -= 1;
  if (r.right > width) r.right = width;
  if (r.bottom > height) r.bottom = height;
  const int64_t elapsed = timer.Elapsed();
  paintingTime_ += elapsed;
  totalTime_ += elapsed;
  undo_->AddMask(alpha, r);
}

}  // namespace Glimra
}  // namespace Zentor
