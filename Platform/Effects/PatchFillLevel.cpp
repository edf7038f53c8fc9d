#include "Platform/Effects/PatchFillLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals {

RowRuns RunsOf(const std::vector<uint8_t>& marked, int w, int h, unsigned threads) {
  RowRuns runs(static_cast<size_t>(h));
  ParallelFor((h + BAND - 1) / BAND, threads, [&](int band) {
    for (int y = band * BAND; y < std::min(h, (band + 1) * BAND); ++y) {
      const uint8_t* row = &marked[size_t(y) * w];
      for (int x = 0; x < w;) {
        const uint8_t* found = static_cast<const uint8_t*>(std::memchr(row + x, 1, size_t(w - x)));
        if (!found) break;
        const int from = static_cast<int>(found - row);
        x = from;
        while (x < w && row[x]) ++x;
        runs[size_t(y)].emplace_back(from, x);
      }
    }
  });
  return runs;
}

size_t CellsOf(const RowRuns& runs, int y0, int y1) {
  size_t cells = 0;
  for (int y = y0; y < y1; ++y) {
    for (const auto& [from, to] : runs[size_t(y)]) cells += size_t(to - from);
  }
  return cells;
}

// A count over a sliding window along the rows, then down the columns.
std::vector<uint8_t> Grown(const std::vector<uint8_t>& marked, int w, int h, int reach, unsigned threads) {
  std::vector<uint8_t> across(marked.size()), grown(marked.size());
  ParallelFor((h + BAND - 1) / BAND, threads, [&](int band) {
    for (int y = band * BAND; y < std::min(h, (band + 1) * BAND); ++y) {
      const uint8_t* in = &marked[size_t(y) * w];
      uint8_t* out = &across[size_t(y) * w];
      int count = 0;
      for (int x = 0; x < std::min(w, reach); ++x) count += in[x];
      for (int x = 0; x < w; ++x) {
        if (x + reach < w) count += in[x + reach];
        out[x] = count > 0;
        if (x >= reach) count -= in[x - reach];
      }
    }
  });
  // A task's rows read twice the reach of rows around them too.
  constexpr int GROWN_BAND = 128;
  ParallelFor((h + GROWN_BAND - 1) / GROWN_BAND, threads, [&](int band) {
    const int y0 = band * GROWN_BAND, y1 = std::min(h, y0 + GROWN_BAND);
    std::vector<uint16_t> count(size_t(w), 0);
    auto add = [&](int y, int sign) {
      const uint8_t* row = &across[size_t(y) * w];
      for (int x = 0; x < w; ++x) count[size_t(x)] = uint16_t(count[size_t(x)] + sign * row[x]);
    };
    for (int y = std::max(0, y0 - reach); y < std::min(h, y0 + reach); ++y) add(y, 1);
    for (int y = y0; y < y1; ++y) {
      if (y + reach < h) add(y + reach, 1);
      uint8_t* out = &grown[size_t(y) * w];
      for (int x = 0; x < w; ++x) out[x] = count[size_t(x)] > 0;
      if (y >= reach) add(y - reach, -1);
    }
  });
  return grown;
}

Level Shrink(const Level& fine) {
  Level coarse;
  coarse.w = (fine.w + 1) / 2;
  coarse.h = (fine.h + 1) / 2;
  coarse.px.assign(size_t(coarse.w) * coarse.h, 0);
  coarse.hole.assign(size_t(coarse.w) * coarse.h, 0);
  ForRows(coarse.h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < coarse.w; ++x) {
        int sum[3] = {0, 0, 0}, known = 0;
        bool hole = false;
        for (int j = 0; j < 2; ++j) {
          for (int i = 0; i < 2; ++i) {
            const int fx = 2 * x + i, fy = 2 * y + j;
            if (fx >= fine.w || fy >= fine.h) continue;
            const size_t f = size_t(fy) * fine.w + fx;
            if (fine.hole[f]) {
              hole = true;
              continue;
            }
            const uint32_t p = fine.px[f];
            for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            ++known;
          }
        }
        const size_t i = size_t(y) * coarse.w + x;
        coarse.hole[i] = hole ? 1 : 0;
        if (known) {
          uint32_t p = 0;
          for (int c = 0; c < 3; ++c) p |= uint32_t((sum[c] + known / 2) / known) << (8 * c);
          coarse.px[i] = p;
        }
      }
    }
  });
  return coarse;
}

HoleBounds FindHoleBounds(const Level& level) {
  const int w = level.w, h = level.h;
  std::vector<HoleBounds> bands(size_t(level.Bands()), HoleBounds{w, h, -1, -1});
  ForRows(h, [&](int y0, int y1) {
    HoleBounds& b = bands[size_t(y0 / BAND)];
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!level.hole[size_t(y) * w + x]) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
  });
  HoleBounds b{w, h, -1, -1};
  for (const HoleBounds& band : bands) {
    b.left = std::min(b.left, band.left);
    b.right = std::max(b.right, band.right);
    b.top = std::min(b.top, band.top);
    b.bottom = std::max(b.bottom, band.bottom);
  }
  if (b.right < 0) return b;
  return {std::max(0, b.left - 1), std::max(0, b.top - 1), std::min(w - 1, b.right + 1), std::min(h - 1, b.bottom + 1)};
}

int Depths(const Level& level, std::vector<int32_t>& d) {
  const int w = level.w, h = level.h;
  d.assign(size_t(w) * h, 0);
  const int32_t far = INT_MAX / 2;
  // Known pixels keep 0: the passes visit the hole pixels alone, in the order of a scan.
  const RowRuns holes = RunsOf(level.hole, w, h, PoolThreads());
  for (int y = 0; y < h; ++y) {
    for (const auto& [from, to] : holes[size_t(y)]) {
      for (int x = from; x < to; ++x) {
        const size_t i = size_t(y) * w + x;
        int32_t v = far;
        if (x > 0) v = std::min(v, d[i - 1] + 1);
        if (y > 0) {
          v = std::min(v, d[i - w] + 1);
          if (x > 0) v = std::min(v, d[i - w - 1] + 1);
          if (x + 1 < w) v = std::min(v, d[i - w + 1] + 1);
        }
        d[i] = v;
      }
    }
  }
  int32_t thickest = 0;
  for (int y = h - 1; y >= 0; --y) {
    const auto& runs = holes[size_t(y)];
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      for (int x = run->second - 1; x >= run->first; --x) {
        const size_t i = size_t(y) * w + x;
        int32_t v = d[i];
        if (x + 1 < w) v = std::min(v, d[i + 1] + 1);
        if (y + 1 < h) {
          v = std::min(v, d[i + w] + 1);
          if (x + 1 < w) v = std::min(v, d[i + w + 1] + 1);
          if (x > 0) v = std::min(v, d[i + w - 1] + 1);
        }
        d[i] = v;
        if (v < far) thickest = std::max(thickest, v);
      }
    }
  }
  return thickest;
}

namespace {

// Telea's fast-marching fill. The holes are filled from their border inwards in the order of their
// distance to it (the arrival time T of a front that moves at unit speed): each pixel becomes the
// weighted mean of the filled and known pixels within FILL_RADIUS, a neighbour counting more the
// closer it is, the nearer the front's normal it lies and the closer its arrival time. The front is
// a binary heap, so the time grows with the holes' area, not with their border's length times
// their area (as OpenCV's Telea does: minutes on a speckled or wire-thin hole of a large photo).
constexpr int FILL_RADIUS = 3;
constexpr float FAR = 1e6f;
// A stop is looked for each time this many more pixels are settled.
constexpr size_t STOP_CHECK_PIXELS = size_t(1) << 16;
enum : uint8_t { KNOWN, FRONT, INSIDE };

class FastMarch {
 public:
  explicit FastMarch(Level& level)
      : level_(level), w_(level.w), h_(level.h), time_(level.px.size(), 0.f), state_(level.px.size(), KNOWN) {}

  bool Run(const std::vector<uint8_t>* wanted, const std::function<bool()>& stopAsked) {
    size_t left = 0;  // wanted hole pixels not filled yet
    for (size_t i = 0; i < level_.px.size(); ++i) {
      if (!level_.hole[i]) continue;
      state_[i] = INSIDE;
      time_[i] = FAR;
      left += !wanted || (*wanted)[i];
    }
    // The known pixels next to a hole start the front.
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const size_t i = size_t(y) * w_ + x;
        if (state_[i] == INSIDE || !NextToHole(x, y)) continue;
        state_[i] = FRONT;
        Push(0.f, i);
      }
    }
    while (left > 0 && !front_.empty()) {
      std::pop_heap(front_.begin(), front_.end(), Later);
      const Entry e = front_.back();
      front_.pop_back();
      if (state_[e.at] == KNOWN || e.time != time_[e.at]) continue;  // settled, or reached sooner since
      state_[e.at] = KNOWN;
      if (++settled_ % STOP_CHECK_PIXELS == 0 && stopAsked && stopAsked()) return false;
      const int x = static_cast<int>(e.at % size_t(w_)), y = static_cast<int>(e.at / size_t(w_));
      const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int d = 0; d < 4; ++d) {
        if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w_ || ny[d] >= h_) continue;
        const size_t j = size_t(ny[d]) * w_ + nx[d];
        if (state_[j] == KNOWN) continue;
        const float t = Arrival(nx[d], ny[d]);
        if (state_[j] == INSIDE) {
          state_[j] = FRONT;
          time_[j] = t;
          Paint(nx[d], ny[d]);
          left -= !wanted || (*wanted)[j];
          Push(t, j);
        } else if (t < time_[j]) {
          time_[j] = t;
          Push(t, j);
        }
      }
    }
    return true;
  }

 private:
  struct Entry {
    float time;
    uint64_t order;  // equal times leave in the order they came: the same bytes on every run
    size_t at;
  };
  static bool Later(const Entry& a, const Entry& b) { return a.time != b.time ? a.time > b.time : a.order > b.order; }

  void Push(float t, size_t i) {
    front_.push_back({t, pushed_++, i});
    std::push_heap(front_.begin(), front_.end(), Later);
  }

  bool NextToHole(int x, int y) const {
    const size_t i = size_t(y) * w_ + x;
    return (x > 0 && level_.hole[i - 1]) || (x + 1 < w_ && level_.hole[i + 1]) || (y > 0 && level_.hole[i - w_]) ||
           (y + 1 < h_ && level_.hole[i + w_]);
  }

  // The arrival time at (x, y) if the front has passed there, else FAR (also outside the picture).
  float Settled(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return FAR;
    const size_t i = size_t(y) * w_ + x;
    return state_[i] == KNOWN ? time_[i] : FAR;
  }

  // The front's arrival at (x, y) from its settled neighbours: the upwind solution of |grad T| = 1.
  float Arrival(int x, int y) const {
    const float a = std::min(Settled(x - 1, y), Settled(x + 1, y));
    const float b = std::min(Settled(x, y - 1), Settled(x, y + 1));
    const float low = std::min(a, b), high = std::max(a, b);
    if (high >= FAR || high - low >= 1.f) return low + 1.f;
    return 0.5f * (low + high + std::sqrt(2.f - (high - low) * (high - low)));
  }

  // Whether (x, y) has a colour: known, or filled already.
  bool Has(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_ && state_[size_t(y) * w_ + x] != INSIDE; }

  // The difference of the arrival time across (x, y) along one axis: central where both
  // neighbours have a time, one-sided where one has, else 0.
  float Slope(int x, int y, int dx, int dy) const {
    const size_t i = size_t(y) * w_ + x, step = size_t(dy) * w_ + size_t(dx);
    const bool ahead = Has(x + dx, y + dy), behind = Has(x - dx, y - dy);
    if (ahead && behind) return 0.5f * (time_[i + step] - time_[i - step]);
    if (ahead) return time_[i + step] - time_[i];
    if (behind) return time_[i] - time_[i - step];
    return 0.f;
  }

  void Paint(int x, int y) {
    const size_t i = size_t(y) * w_ + x;
    float nx = Slope(x, y, 1, 0), ny = Slope(x, y, 0, 1);
    const float length = std::hypot(nx, ny);
    if (length > 0.f) {
      nx /= length;
      ny /= length;
    }
    float sum[3] = {0.f, 0.f, 0.f}, total = 0.f;
    for (int dy = -FILL_RADIUS; dy <= FILL_RADIUS; ++dy) {
      for (int dx = -FILL_RADIUS; dx <= FILL_RADIUS; ++dx) {
        const int d2 = dx * dx + dy * dy;
        if (d2 == 0 || d2 > FILL_RADIUS * FILL_RADIUS || !Has(x + dx, y + dy)) continue;
        const size_t q = size_t(y + dy) * w_ + (x + dx);
        const float cosine = std::abs(float(dx) * nx + float(dy) * ny) / std::sqrt(float(d2));
        const float along = length > 0.f ? std::max(0.01f, cosine) : 1.f;
        const float weight = along / float(d2) / (1.f + std::abs(time_[q] - time_[i]));
        const uint32_t p = level_.px[q];
        for (int k = 0; k < 3; ++k) sum[k] += weight * float((p >> (8 * k)) & 0xFF);
        total += weight;
      }
    }
    uint32_t p = 0;
    for (int k = 0; k < 3; ++k) p |= uint32_t(std::lround(sum[k] / total)) << (8 * k);
    level_.px[i] = p;
  }

  Level& level_;
  const int w_, h_;
  std::vector<float> time_;
  std::vector<uint8_t> state_;
  std::vector<Entry> front_;
  uint64_t pushed_ = 0;
  size_t settled_ = 0;
};

}  // namespace

bool SmoothFill(Level& level, const std::vector<uint8_t>* wanted, const std::function<bool()>& stopAsked) {
  return FastMarch(level).Run(wanted, stopAsked);
}

void ShrinkGrain(const Level& fine, Level& coarse) {
  coarse.grain.assign(coarse.px.size(), 0);
  for (int y = 0; y < coarse.h; ++y) {
    for (int x = 0; x < coarse.w; ++x) {
      const size_t i = size_t(y) * coarse.w + x;
      if (coarse.hole[i]) continue;
      int sum = 0, n = 0;
      for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 2; ++k) {
          const int fx = 2 * x + k, fy = 2 * y + j;
          if (fx >= fine.w || fy >= fine.h) continue;
          sum += fine.grain[size_t(fy) * fine.w + fx];
          ++n;
        }
      }
      coarse.grain[i] = static_cast<uint8_t>((sum + n / 2) / std::max(1, n));
    }
  }
}

void EnlargeGrain(const Level& coarse, Level& fine) {
  const uint8_t* g = coarse.grain.data();
  ForRows(fine.h, [&](int y0, int y1) {
    ForEnlargedHoles(coarse, fine, y0, y1, [&](size_t i, const size_t* c, float fx, float fy) {
      const float top = g[c[0]] * (1 - fx) + g[c[1]] * fx;
      const float bottom = g[c[2]] * (1 - fx) + g[c[3]] * fx;
      fine.grain[i] = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
    });
  });
}

void SmoothGrain(Level& level) {
  constexpr int MARGIN = 4;
  const HoleBounds bounds = FindHoleBounds(level);
  if (bounds.right < 0) return;
  const int left = std::max(0, bounds.left - MARGIN), top = std::max(0, bounds.top - MARGIN);
  const int right = std::min(level.w - 1, bounds.right + MARGIN), bottom = std::min(level.h - 1, bounds.bottom + MARGIN);
  Level part;
  part.w = right - left + 1;
  part.h = bottom - top + 1;
  part.px.resize(size_t(part.w) * part.h);
  part.hole.resize(part.px.size());
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const size_t i = size_t(y) * level.w + x, p = size_t(y - top) * part.w + (x - left);
      part.px[p] = uint32_t(level.grain[i]) * 0x010101u;
      part.hole[p] = level.hole[i];
    }
  }
  SmoothFill(part);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const size_t i = size_t(y) * level.w + x, p = size_t(y - top) * part.w + (x - left);
      if (!level.hole[i]) continue;
      const long grain = std::lround(float(part.px[p] & 0xFF) + GRAIN_RISE * float(level.depth[i]));
      level.grain[i] = static_cast<uint8_t>(std::min(255L, grain));
    }
  }
}

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
