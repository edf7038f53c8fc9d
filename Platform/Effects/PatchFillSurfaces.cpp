#include "Platform/Effects/PatchFillSurfaces.h"

#include "Platform/Effects/WorkerPool.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals {

namespace {

// The border's colours count as two surfaces when the squared distance of their two groups'
// means is this many times the groups' variances together.
constexpr double SURFACE_SEPARATION = 4.0;
// The smooth start of a hole pixel with a surface is this many percent the fill from that
// surface's own known pixels, the rest the fill from all.
constexpr int SURFACE_START = 30;
// That fill masks the other surface only within twice the holes' depth and this many pixels of
// them.
constexpr int SURFACE_MASK_MARGIN = 8;
// Where the holes' rim changes surface, the surfaces' boundary is taken to continue: runs of one
// surface along the rim shorter than this many patch radii are taken for noise...
constexpr int JOIN_SMOOTH = 1;
// ...the boundary's direction is taken from the known pixels within this many patch radii...
constexpr int JOIN_REACH = 3;
// ...and counts only where it enters the hole at least this steeply (the cosine of its angle to the
// rim's inward normal); four crossings are paired by these directions where the two ways of pairing
// them differ by more than this (the sum of two cosines each), else by distance.
constexpr double JOIN_MIN_ENTRY = 0.2;
constexpr double JOIN_PAIR_MARGIN = 0.5;
// A pair is joined by a curve that leaves each crossing along the boundary's line there (fitted to
// where the known pixels within JOIN_REACH patch radii change surface) where that fit is straight
// (its lesser spread at most this share of the greater)...
constexpr double JOIN_STRAIGHTNESS = 0.15;
// ...and the two lines bow the join to one side of the chord, each turning off it by at most this
// many degrees; else, or where the curve would leave the holes, by the chord. The curve's tangents
// are this share of the chord long.
constexpr double JOIN_MAX_TURN = 60.0;
constexpr double JOIN_TANGENT = 0.5;

// The surface of each hole pixel from the boundary between the two surfaces, continued across the
// holes: where the rim's surface changes (a crossing), paired crossings are joined by a line (a
// curve where the boundary bows, else straight), and each part of the holes the lines cut off takes
// the surface of the rim it lies against. An edge that enters a hole thus continues along its
// line, a band across it stays whole, and a surface touching a short part of the rim keeps to the
// sliver beside it. Needs the known pixels' surfaces.
void JoinCrossings(Level& level) {
  const int w = level.w, h = level.h;
  cv::Mat mask(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y) {
    uint8_t* m = mask.ptr<uint8_t>(y);
    for (int x = 0; x < w; ++x) m[x] = level.hole[size_t(y) * w + x] ? 255 : 0;
  }
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  // The surface a count has more of (1 or 2), 0 on a tie.
  auto more = [](const int* count) { return count[1] > count[2] ? 1 : count[2] > count[1] ? 2 : 0; };
  const int smooth = std::max(2, JOIN_SMOOTH * level.r);
  const int reach = std::max(4, JOIN_REACH * level.r);
  std::vector<uint8_t> cut(size_t(w) * h, 0);
  for (const std::vector<cv::Point>& contour : contours) {
    const int n = static_cast<int>(contour.size());
    if (n < 4 * smooth) continue;
    // The rim's surface at each contour point: the more frequent among the known pixels next to
    // it, then along the rim the more frequent within `smooth` points either side.
    std::vector<int> raw(size_t(n), 0), rim(size_t(n), 0);
    for (int k = 0; k < n; ++k) {
      int count[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = contour[k].x + dx, y = contour[k].y + dy;
          if (x >= 0 && y >= 0 && x < w && y < h && !level.hole[size_t(y) * w + x]) ++count[level.surface[size_t(y) * w + x]];
        }
      }
      raw[k] = more(count);
    }
    int last = 0;
    for (int k = 0; k < n; ++k) {
      int count[3] = {0, 0, 0};
      for (int j = -smooth; j <= smooth; ++j) ++count[raw[size_t(((k + j) % n + n) % n)]];
      rim[k] = more(count);
      if (rim[k]) last = rim[k];
    }
    if (!last) continue;
    // Undecided points take the surface before them, the first ones the last.
    for (int k = 0; k < n; ++k) last = rim[k] = rim[k] ? rim[k] : last;
    // Where the rim's surface changes, the length of the run from the c-th change to the next, and
    // that run given the surface before it.
    std::vector<int> changes;
    auto listChanges = [&] {
      changes.clear();
      for (int k = 0; k < n; ++k) {
        if (rim[k] != rim[(k + n - 1) % n]) changes.push_back(k);
      }
    };
    auto runLength = [&](size_t c) { return ((changes[(c + 1) % changes.size()] - changes[c]) % n + n) % n; };
    auto mergeRun = [&](size_t c) {
      const int begin = changes[c], end = changes[(c + 1) % changes.size()];
      for (int k = begin; k != end; k = (k + 1) % n) rim[k] = rim[(begin + n - 1) % n];
    };
    // Runs shorter than `smooth` join the run before them, until all are longer.
    for (bool merged = true; merged;) {
      merged = false;
      listChanges();
      for (size_t c = 0; c < changes.size() && !merged; ++c) {
        if (runLength(c) >= smooth) continue;
        mergeRun(c);
        merged = true;
      }
    }
    if (changes.empty()) continue;
    // More than four crossings cannot be paired reliably: the shortest runs, likelier flecks of
    // the other surface than parts of it, join the runs beside them until four are left.
    while (changes.size() > 4) {
      size_t shortest = 0;
      for (size_t c = 1; c < changes.size(); ++c) {
        if (runLength(c) < runLength(shortest)) shortest = c;
      }
      mergeRun(shortest);
      listChanges();
    }
    // A crossing's place and the direction the boundary takes into the hole there: across from the
    // mean place of the one surface's known pixels around it to the other's; none where it runs
    // along the rim. The boundary's line there too, fitted to the places (midway between two known
    // neighbours) where the surface changes: the direction above leans towards the rim's normal
    // where the boundary enters at a slant, which a pairing bears but a curve does not.
    struct Crossing {
      cv::Point2d at, along, line;
    };
    std::vector<Crossing> crossings;
    for (int k : changes) {
      Crossing c{cv::Point2d(contour[size_t(k)]), cv::Point2d(0, 0), cv::Point2d(0, 0)};
      cv::Point2d mean[3], inward(0, 0), edge(0, 0);
      int count[3] = {0, 0, 0}, edges = 0;
      double exx = 0, exy = 0, eyy = 0;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const int x = contour[size_t(k)].x + dx, y = contour[size_t(k)].y + dy;
          if (x < 0 || y < 0 || x >= w || y >= h || dx * dx + dy * dy > reach * reach) continue;
          const size_t i = size_t(y) * w + x;
          if (level.hole[i]) {
            inward += cv::Point2d(dx, dy);
            continue;
          }
          mean[level.surface[i]] += cv::Point2d(dx, dy);
          ++count[level.surface[i]];
          auto edgeTo = [&](size_t j, const cv::Point2d& e) {
            if (level.hole[j] || level.surface[j] == level.surface[i]) return;
            edge += e;
            exx += e.x * e.x;
            exy += e.x * e.y;
            eyy += e.y * e.y;
            ++edges;
          };
          if (x + 1 < w) edgeTo(i + 1, cv::Point2d(dx + 0.5, dy));
          if (y + 1 < h) edgeTo(i + size_t(w), cv::Point2d(dx, dy + 0.5));
        }
      }
      const double depth = std::hypot(inward.x, inward.y);
      if (count[1] && count[2] && depth > 0) {
        const cv::Point2d across = mean[2] / count[2] - mean[1] / count[1];
        const double length = std::hypot(across.x, across.y);
        if (length > 0) {
          const cv::Point2d along(-across.y / length, across.x / length);
          const double into = along.dot(inward) / depth;
          if (std::abs(into) >= JOIN_MIN_ENTRY) c.along = into > 0 ? along : -along;
        }
      }
      if (edges >= 3 && depth > 0) {
        const cv::Point2d centre = edge / edges;
        const double cxx = exx / edges - centre.x * centre.x, cxy = exy / edges - centre.x * centre.y,
                     cyy = eyy / edges - centre.y * centre.y;
        const double half = 0.5 * (cxx + cyy), spread = std::hypot(0.5 * (cxx - cyy), cxy);
        if (half + spread > 0 && half - spread <= JOIN_STRAIGHTNESS * (half + spread)) {
          const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
          const cv::Point2d line(std::cos(angle), std::sin(angle));
          const double into = line.dot(inward) / depth;
          if (std::abs(into) >= JOIN_MIN_ENTRY) c.line = into > 0 ? line : -line;
        }
      }
      crossings.push_back(c);
    }
    // Crossings next to each other along the rim are paired, the way whose joins better follow the
    // directions the boundary enters by (a band across the hole stays whole), else the way that
    // joins them closer.
    auto gap = [&](size_t a, size_t b) { return cv::norm(crossings[b].at - crossings[a].at); };
    auto follow = [&](size_t a, size_t b) {
      const cv::Point2d join = crossings[b].at - crossings[a].at;
      const double length = std::hypot(join.x, join.y);
      return length > 0 ? (crossings[a].along.dot(join) - crossings[b].along.dot(join)) / length : 0.0;
    };
    std::vector<std::pair<size_t, size_t>> pairs{{0, 1}};
    if (crossings.size() == 4) {
      const double first = follow(0, 1) + follow(2, 3), second = follow(1, 2) + follow(3, 0);
      const bool byFirst = std::abs(first - second) > JOIN_PAIR_MARGIN ? first > second
                                                                       : gap(0, 1) + gap(2, 3) <= gap(1, 2) + gap(3, 0);
      pairs = byFirst ? std::vector<std::pair<size_t, size_t>>{{0, 1}, {2, 3}}
                      : std::vector<std::pair<size_t, size_t>>{{1, 2}, {3, 0}};
    }
    for (const auto& [a, b] : pairs) {
      const cv::Point2d from = crossings[a].at, to = crossings[b].at;
      const double chord = cv::norm(to - from);
      const int steps = std::max(2, static_cast<int>(4 * chord));
      // A cubic curve from `from` to `to` through the control points `first` and `second`.
      const cv::Point2d first = from + crossings[a].line * (JOIN_TANGENT * chord);
      const cv::Point2d second = to + crossings[b].line * (JOIN_TANGENT * chord);
      auto point = [&](bool curved, int step) {
        const double t = double(step) / steps, u = 1 - t;
        if (!curved) return from + (to - from) * t;
        return from * (u * u * u) + first * (3 * u * u * t) + second * (3 * u * t * t) + to * (t * t * t);
      };
      bool curved = false;
      if (chord > 0 && crossings[a].line != cv::Point2d(0, 0) && crossings[b].line != cv::Point2d(0, 0)) {
        const cv::Point2d ahead = (to - from) / chord;
        auto turn = [](const cv::Point2d& base, const cv::Point2d& d) {
          return std::atan2(base.x * d.y - base.y * d.x, base.dot(d));
        };
        const double out = turn(ahead, crossings[a].line), in = turn(-ahead, crossings[b].line);
        const double most = JOIN_MAX_TURN * CV_PI / 180.0;
        curved = out * in <= 0 && std::abs(out) <= most && std::abs(in) <= most;
      }
      // Away from its ends (a tenth of the way each) the curve must keep to the holes.
      for (int step = steps / 10; curved && step <= steps - steps / 10; ++step) {
        const cv::Point2d p = point(true, step);
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        curved = x >= 0 && y >= 0 && x < w && y < h && level.hole[size_t(y) * w + x];
      }
      for (int step = 0; step <= steps; ++step) {
        const cv::Point2d p = point(curved, step);
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        if (x >= 0 && y >= 0 && x < w && y < h) cut[size_t(y) * w + x] = 1;
      }
    }
  }
  // The parts of the holes between the lines, four-connected, and the rim's surface beside each;
  // the lines themselves may be either.
  std::vector<int32_t> part(size_t(w) * h, -1);
  std::vector<uint8_t> partSurface;
  std::vector<int> queue;
  for (size_t start = 0; start < part.size(); ++start) {
    if (!level.hole[start] || cut[start] || part[start] >= 0) continue;
    const int32_t id = static_cast<int32_t>(partSurface.size());
    int count[3] = {0, 0, 0};
    queue.assign(1, static_cast<int>(start));
    part[start] = id;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int x = queue[q] % w, y = queue[q] / w;
      const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int d = 0; d < 4; ++d) {
        if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w || ny[d] >= h) continue;
        const size_t j = size_t(ny[d]) * w + nx[d];
        if (!level.hole[j]) {
          ++count[level.surface[j]];
        } else if (!cut[j] && part[j] < 0) {
          part[j] = id;
          queue.push_back(static_cast<int>(j));
        }
      }
    }
    partSurface.push_back(static_cast<uint8_t>(more(count)));
  }
  for (size_t i = 0; i < part.size(); ++i) {
    if (level.hole[i]) level.surface[i] = part[i] >= 0 ? partSurface[size_t(part[i])] : 0;
  }
}

}  // namespace

void FindSurfaces(Level& level) {
  if (SURFACE_SEPARATION <= 0.0) return;
  const int w = level.w, h = level.h;
  // The known pixels within two of a hole, in the order of a scan.
  std::vector<int> border;
  const RowRuns near = RunsOf(Grown(level.hole, w, h, 2, PoolThreads()), w, h, PoolThreads());
  for (int y = 0; y < h; ++y) {
    for (const auto& [from, to] : near[size_t(y)]) {
      for (int x = from; x < to; ++x) {
        const size_t i = size_t(y) * w + x;
        if (!level.hole[i]) border.push_back(static_cast<int>(i));
      }
    }
  }
  if (border.size() < 16) return;
  auto colour = [&](int i, int k) { return double((level.px[size_t(i)] >> (8 * k)) & 0xFF); };
  auto luma = [&](int i) { return colour(i, 0) + 2 * colour(i, 1) + colour(i, 2); };
  double centre[2][3];
  {
    int dark = border[0], bright = border[0];
    for (int i : border) {
      if (luma(i) < luma(dark)) dark = i;
      if (luma(i) > luma(bright)) bright = i;
    }
    for (int k = 0; k < 3; ++k) {
      centre[0][k] = colour(dark, k);
      centre[1][k] = colour(bright, k);
    }
  }
  auto nearer = [&](int i) {
    double d[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 3; ++k) d[c] += (colour(i, k) - centre[c][k]) * (colour(i, k) - centre[c][k]);
    }
    return d[1] < d[0] ? 1 : 0;
  };
  double spread[2] = {0, 0};
  size_t count[2] = {0, 0};
  for (int iteration = 0; iteration < 12; ++iteration) {
    double sum[2][3] = {{0, 0, 0}, {0, 0, 0}};
    count[0] = count[1] = 0;
    for (int i : border) {
      const int c = nearer(i);
      ++count[c];
      for (int k = 0; k < 3; ++k) sum[c][k] += colour(i, k);
    }
    if (!count[0] || !count[1]) return;
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 3; ++k) centre[c][k] = sum[c][k] / double(count[c]);
    }
  }
  for (int i : border) {
    const int c = nearer(i);
    for (int k = 0; k < 3; ++k) spread[c] += (colour(i, k) - centre[c][k]) * (colour(i, k) - centre[c][k]);
  }
  double gap = 0;
  for (int k = 0; k < 3; ++k) gap += (centre[0][k] - centre[1][k]) * (centre[0][k] - centre[1][k]);
  const double variance = spread[0] / double(count[0]) + spread[1] / double(count[1]);
  const double smaller = double(std::min(count[0], count[1])) / double(border.size());
  if (gap < SURFACE_SEPARATION * variance || gap < 20.0 * 20.0 || smaller < 0.05) return;

  level.surface.assign(size_t(w) * h, 0);
  ForRows(h, [&](int y0, int y1) {
    for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i) {
      if (!level.hole[i]) level.surface[i] = static_cast<uint8_t>(1 + nearer(static_cast<int>(i)));
    }
  });
  JoinCrossings(level);
}

void SmoothFillBySurface(Level& level, unsigned threads) {
  if (level.surface.empty()) return;
  // The other surface is masked only near the holes: farther off it is no hole pixel's nearest
  // source, and masked whole it gives the fill a front as long as its outline (millions of
  // pixels where a speckled surface meets a thin hole across a large picture).
  std::vector<int32_t> away;
  {
    Level holes;
    holes.w = level.w;
    holes.h = level.h;
    holes.hole.resize(level.hole.size());
    for (size_t i = 0; i < level.hole.size(); ++i) holes.hole[i] = !level.hole[i];
    Depths(holes, away);
  }
  const int32_t reach = 2 * level.deepest + SURFACE_MASK_MARGIN;
  Level alone[2];
  bool known[2] = {false, false};
  ParallelFor(2, threads, [&](int s) {
    const uint8_t side = uint8_t(s + 1);
    Level& own = alone[s];
    own.w = level.w;
    own.h = level.h;
    own.px = level.px;
    own.hole.resize(level.hole.size());
    // Only this surface's hole pixels are wanted: the other surface need not be filled through.
    std::vector<uint8_t> wanted(level.hole.size());
    for (size_t i = 0; i < level.hole.size(); ++i) {
      own.hole[i] = level.hole[i] || (level.surface[i] != side && away[i] <= reach) ? 1 : 0;
      wanted[i] = level.hole[i] && level.surface[i] == side;
      known[s] = known[s] || !own.hole[i];
    }
    if (known[s]) SmoothFill(own, &wanted);
  });
  for (const uint8_t side : {uint8_t(1), uint8_t(2)}) {
    if (!known[side - 1]) continue;
    const Level& apart = alone[side - 1];
    for (size_t i = 0; i < level.hole.size(); ++i) {
      if (level.hole[i] && level.surface[i] == side) {
        uint32_t p = 0;
        for (int k = 0; k < 3; ++k) {
          const int both = (level.px[i] >> (8 * k)) & 0xFF, own = (apart.px[i] >> (8 * k)) & 0xFF;
          p |= uint32_t((both * (100 - SURFACE_START) + own * SURFACE_START + 50) / 100) << (8 * k);
        }
        level.px[i] = p;
      }
    }
  }
}

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
