#include "Platform/Effects/PatchFillTone.h"

#include "Platform/Effects/WorkerPool.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals {

namespace {

// The tone correction is relaxed on each of its grids, coarse to fine, in this many sweeps of
// successive over-relaxation, by this factor.
constexpr int SETTLE_SWEEPS = 16;
constexpr float SETTLE_RELAXATION = 1.9f;
// A known pixel next to the holes is taken for a remnant of what was removed (a fringe the
// selection missed) where its colour differs from what the matches say there by more than
// REMNANT_FLOOR (a byte) while the known pixels REMNANT_OUT and twice as many steps farther out are
// like the matches, and at least REMNANT_RUN such pixels lie within REMNANT_OUT of it: a fringe runs
// along the holes, a twig or an edge crosses them. The fill's tone does not follow a remnant.
constexpr float REMNANT_FLOOR = 48.f;
constexpr int REMNANT_OUT = 3;
constexpr int REMNANT_RUN = 5;
// A border pixel that differs from what the matches say there by more than this (a byte, in any
// channel) is an edge or an unselected part of what was removed rather than a tone the fill
// should take on: its difference only fades into the fill over FADE_REACH pixels, where the tone
// correction would spread it over the whole hole as a ghost of the removed object...
constexpr float LOCAL_DIFFERENCE = 24.f;
constexpr int FADE_REACH = 6;
// ...and where a known pixel beside the holes differs by more than this from what the source of
// its hole neighbour shows next to it, the solve that joins patches keeps the fill's own step there.
constexpr float KNIT_LOCAL_DIFFERENCE = 48.f;
// Sweeps of the solve that joins patches from different sources.
constexpr int KNIT_SWEEPS = 64;
// Grids of fewer cells are relaxed on one thread.
constexpr size_t SETTLE_PARALLEL_CELLS = 1 << 15;

// Zero-filled floats (and one more: the sweeps load a cell's three with a fourth beside them). A
// large grid is mapped by the system as it is first touched, so that one over the bounds of thin
// holes costs memory only near them.
class Floats {
 public:
  Floats() = default;
  explicit Floats(size_t n) : data_(static_cast<float*>(std::calloc(n + 1, sizeof(float)))), size_(n) {
    if (!data_) throw std::bad_alloc();
  }
  float& operator[](size_t i) { return data_.get()[i]; }
  const float& operator[](size_t i) const { return data_.get()[i]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float, Free> data_;
  size_t size_ = 0;
};

// Runs relax(band, phase) for every band and every phase in [0, phases) with the result of running
// the phases one after the other over all bands, for a relaxation whose phase reads, beyond its own
// band, only the other chessboard colour's cells of the bands next to it (the last phase's). Each
// thread takes a run of bands of about equal cost(band) through all the phases and waits only for
// the bands beside its own, not for all at every phase.
template <class Cost, class Relax>
void ForPhases(int bands, int phases, unsigned threads, const Cost& cost, const Relax& relax) {
  WorkerPool* pool = WorkerPool::Current();
  const int runs = pool && !pool->Running() ? std::min({int(threads), int(pool->Threads()), bands}) : 1;
  // Fewer phases than runs could leave a run unstarted while the others wait for it.
  if (runs < 2 || phases <= runs) {
    for (int phase = 0; phase < phases; ++phase) ParallelFor(bands, threads, [&](int band) { relax(band, phase); });
    return;
  }
  std::vector<double> before(size_t(bands) + 1, 0.0);
  for (int band = 0; band < bands; ++band) before[size_t(band) + 1] = before[size_t(band)] + double(cost(band));
  std::vector<int> first(size_t(runs) + 1, bands);
  first[0] = 0;
  for (int run = 1, band = 0; run < runs; ++run) {
    while (band < bands && before[size_t(band)] < before[size_t(bands)] * run / runs) ++band;
    first[size_t(run)] = band;
  }
  struct alignas(64) Progress {
    std::atomic<int> phases{0};
  };
  std::vector<Progress> done(static_cast<size_t>(bands));
  auto await = [&](int band, int phase) {
    if (band < 0 || band >= bands) return;
    for (int spins = 0; done[size_t(band)].phases.load(std::memory_order_acquire) < phase; ++spins) {
      if (spins < 256) {
        _mm_pause();
      } else {
        std::this_thread::yield();
      }
    }
  };
  pool->Run(runs, [&](int run) {
    const int from = first[size_t(run)], to = first[size_t(run) + 1];
    for (int phase = 0; phase < phases; ++phase) {
      for (int band = from; band < to; ++band) {
        if (band == from) await(band - 1, phase);
        if (band + 1 == to) await(band + 1, phase);
        relax(band, phase);
        done[size_t(band)].phases.store(phase + 1, std::memory_order_release);
      }
    }
  });
}

// What the matches of the target patches over pixel (x, y) say it is, channel by channel.
void Said(const Level& level, int x, int y, float out[3]) {
  const int w = level.w, r = level.r;
  float sum[3] = {0.f, 0.f, 0.f}, total = 0.f;
  for (int cy = std::max(r, y - r); cy <= std::min(level.h - 1 - r, y + r); ++cy) {
    for (int cx = std::max(r, x - r); cx <= std::min(w - 1 - r, x + r); ++cx) {
      const size_t c = size_t(cy) * w + cx;
      if (!level.target[c] || level.match[c] < 0) continue;
      const float weight = level.weight[c];
      const uint32_t p = level.px[size_t(level.match[c] + (y - cy) * w + (x - cx))];
      for (int k = 0; k < 3; ++k) sum[k] += weight * float((p >> (8 * k)) & 0xFF);
      total += weight;
    }
  }
  for (int k = 0; k < 3; ++k) out[k] = total > 0.f ? sum[k] / total : -1.f;
}

// Scattered values (weight 1 where known, 0 elsewhere) spread smoothly over the whole grid:
// averaged into ever coarser grids, then filled back in from the coarse ones where unknown.
struct Spread {
  int w = 0, h = 0;
  Floats v;       // three values a cell
  Floats weight;  // at most 1

  Spread(int width, int height) : w(width), h(height), v(size_t(w) * h * 3), weight(size_t(w) * h) {}

  // Relaxes the cells of `active` that hold no value towards the mean of their four neighbours
  // (successive over-relaxation, the cells of a chessboard's two colours in turn, so that the
  // result does not depend on the number of threads): towards the smoothest surface through the
  // known values, which is the correction a blend in the gradient domain makes.
  void Settle(const RowRuns& active, unsigned threads) {
    const int bands = (h + BAND - 1) / BAND;
    if (CellsOf(active, 0, h) < SETTLE_PARALLEL_CELLS) threads = 1;
    const auto cost = [&](int band) { return CellsOf(active, band * BAND, std::min(h, (band + 1) * BAND)); };
    ForPhases(bands, 2 * SETTLE_SWEEPS, threads, cost, [&](int band, int phase) {
      for (int y = band * BAND; y < std::min(h, (band + 1) * BAND); ++y) {
        for (const auto& [from, to] : active[size_t(y)]) SettleRun(y, from, to, phase % 2);
      }
    });
  }

  void SettleRun(int y, int from, int to, int colour) {
    const bool inner = y > 0 && y + 1 < h;
    for (int x = from + (from + y + colour) % 2; x < to; x += 2) {
      const size_t i = size_t(y) * w + x;
      if (weight[i] > 0.f) continue;
      float* c = &v[3 * i];
      if (inner && x > 0 && x + 1 < w) {
        const float* l = c - 3;
        const float* r = c + 3;
        const float* u = c - 3 * size_t(w);
        const float* d = c + 3 * size_t(w);
        for (int k = 0; k < 3; ++k) c[k] += SETTLE_RELAXATION * (0.25f * (l[k] + r[k] + u[k] + d[k]) - c[k]);
        continue;
      }
      const int n = (x > 0) + (x + 1 < w) + (y > 0) + (y + 1 < h);
      if (n == 0) continue;
      for (int k = 0; k < 3; ++k) {
        float sum = 0.f;
        if (x > 0) sum += c[k - 3];
        if (x + 1 < w) sum += c[k + 3];
        if (y > 0) sum += c[k - 3 * w];
        if (y + 1 < h) sum += c[k + 3 * w];
        c[k] += SETTLE_RELAXATION * (sum / float(n) - c[k]);
      }
    }
  }

  // Fills in the cells that hold no value. The cells marked in `needed` come out as they would
  // with the whole grid relaxed: a cell's value after the sweeps depends only on the cells within
  // one step a phase of it, so only those are relaxed, only they and their neighbours are enlarged
  // from the coarser grid, and the coarser grid is asked for just the cells that reads. Every cell
  // with a weight lies within one step of a needed one.
  void Fill(const std::vector<uint8_t>& needed, unsigned threads) {
    if (w <= 1 && h <= 1) return;
    if (size_t(w) * h < SETTLE_PARALLEL_CELLS) threads = 1;
    const std::vector<uint8_t> settled = Grown(needed, w, h, 2 * SETTLE_SWEEPS, threads);
    const RowRuns settledRuns = RunsOf(settled, w, h, threads);
    const RowRuns readRuns = RunsOf(Grown(settled, w, h, 1, threads), w, h, threads);
    Spread coarse((w + 1) / 2, (h + 1) / 2);
    // A coarse row from its two fine rows: each cell sums its four in the same order on any
    // number of threads (the cells without a weight add nothing).
    ParallelFor((coarse.h + BAND - 1) / BAND, threads, [&](int band) {
      std::vector<std::pair<int, int>> spans;
      for (int cy = band * BAND; cy < std::min(coarse.h, (band + 1) * BAND); ++cy) {
        spans.clear();
        for (int y = 2 * cy; y < std::min(h, 2 * cy + 2); ++y) {
          for (const auto& [from, to] : settledRuns[size_t(y)]) {
            for (int x = from; x < to; ++x) {
              const size_t i = size_t(y) * w + x, c = size_t(y / 2) * coarse.w + x / 2;
              coarse.weight[c] += weight[i];
              for (int k = 0; k < 3; ++k) coarse.v[3 * c + k] += weight[i] * v[3 * i + k];
            }
            spans.emplace_back(from / 2, (to + 1) / 2);
          }
        }
        std::sort(spans.begin(), spans.end());
        int done = 0;
        for (const auto& [from, to] : spans) {
          for (size_t c = size_t(cy) * coarse.w + std::max(from, done); c < size_t(cy) * coarse.w + to; ++c) {
            if (coarse.weight[c] > 0.f) {
              for (int k = 0; k < 3; ++k) coarse.v[3 * c + k] /= coarse.weight[c];
            }
            coarse.weight[c] = std::min(1.f, coarse.weight[c]);
          }
          done = std::max(done, to);
        }
      }
    });
    // The coarse cells the fine ones read are enlarged from: those around each.
    std::vector<uint8_t> coarseNeeded(size_t(coarse.w) * coarse.h, 0);
    for (int y = 0; y < h; ++y) {
      for (const auto& [from, to] : readRuns[size_t(y)]) {
        const int x0 = std::max(0, from / 2 - 1), x1 = std::min(coarse.w - 1, (to - 1) / 2 + 1);
        for (int cy = std::max(0, y / 2 - 1); cy <= std::min(coarse.h - 1, y / 2 + 1); ++cy) {
          std::memset(&coarseNeeded[size_t(cy) * coarse.w + x0], 1, size_t(x1 - x0 + 1));
        }
      }
    }
    coarse.Fill(coarseNeeded, threads);
    ParallelFor((h + BAND - 1) / BAND, threads, [&](int band) {
      for (int y = band * BAND; y < std::min(h, (band + 1) * BAND); ++y) {
        const float sy = std::clamp((y + 0.5f) * 0.5f - 0.5f, 0.f, float(coarse.h - 1));
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, coarse.h - 1);
        const float fy = sy - y0;
        for (const auto& [from, to] : readRuns[size_t(y)]) {
          for (int x = from; x < to; ++x) {
            const size_t i = size_t(y) * w + x;
            if (weight[i] >= 1.f) continue;
            const float sx = std::clamp((x + 0.5f) * 0.5f - 0.5f, 0.f, float(coarse.w - 1));
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, coarse.w - 1);
            const float fx = sx - x0;
            for (int k = 0; k < 3; ++k) {
              const float top = coarse.v[3 * (size_t(y0) * coarse.w + x0) + k] * (1 - fx) +
                                coarse.v[3 * (size_t(y0) * coarse.w + x1) + k] * fx;
              const float bottom = coarse.v[3 * (size_t(y1) * coarse.w + x0) + k] * (1 - fx) +
                                   coarse.v[3 * (size_t(y1) * coarse.w + x1) + k] * fx;
              v[3 * i + k] = weight[i] * v[3 * i + k] + (1 - weight[i]) * (top * (1 - fy) + bottom * fy);
            }
          }
        }
      }
    });
    Settle(settledRuns, threads);
  }
};

// Whether the known pixel (x, y) next to the holes is unlike the known pixels a few steps farther
// from them, which are like what the matches say (said) at it: a thin fringe along the holes.
bool Unlike(const Level& level, int x, int y, const float said[3]) {
  int hx = 0, hy = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < level.w && ny < level.h && level.hole[size_t(ny) * level.w + nx]) hx += dx, hy += dy;
    }
  }
  const double length = std::hypot(double(hx), double(hy));
  if (length == 0) return false;
  auto off = [&](uint32_t p) {
    float d = 0.f;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(float((p >> (8 * k)) & 0xFF) - said[k]));
    return d;
  };
  const float near = off(level.px[size_t(y) * level.w + x]);
  for (const int out : {REMNANT_OUT, 2 * REMNANT_OUT}) {
    const int ox = x - static_cast<int>(std::lround(out * hx / length));
    const int oy = y - static_cast<int>(std::lround(out * hy / length));
    if (ox < 0 || oy < 0 || ox >= level.w || oy >= level.h || level.hole[size_t(oy) * level.w + ox]) return false;
    if (off(level.px[size_t(oy) * level.w + ox]) >= 0.5f * near) return false;
  }
  return true;
}

// The border's differences (three a cell of the bounds, where weight is above 0; 0.5 where Unlike
// holds) of the pixels that are remnants lose their weight and are marked in level.remnant; the
// other weights become 1. A fringe of the removed object left around the holes would else be spread
// into them as a ghost of its outline. The border lies in `near`, the runs of cells next to holes.
void SkipRemnants(Level& level, const HoleBounds& b, const RowRuns& near, const Floats& v, Floats& weight) {
  const int bw = b.right - b.left + 1, bh = b.bottom - b.top + 1;
  level.remnant.assign(size_t(bw) * bh, 0);
  ForRows(bh, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (const auto& [from, to] : near[size_t(y)]) {
        for (size_t c = size_t(y) * bw + from; c < size_t(y) * bw + to; ++c) {
          const float size = std::max({std::abs(v[3 * c]), std::abs(v[3 * c + 1]), std::abs(v[3 * c + 2])});
          if (weight[c] > 0.f && weight[c] < 1.f && size > REMNANT_FLOOR) level.remnant[c] = 1;
        }
      }
    }
  });
  std::vector<uint8_t> run(level.remnant.size(), 0);
  ForRows(bh, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (const auto& [from, to] : near[size_t(y)]) {
        for (int x = from; x < to; ++x) {
          const size_t c = size_t(y) * bw + x;
          if (weight[c] <= 0.f) continue;
          int count = 0;
          if (level.remnant[c]) {
            for (int ny = std::max(0, y - REMNANT_OUT); ny <= std::min(bh - 1, y + REMNANT_OUT); ++ny) {
              for (int nx = std::max(0, x - REMNANT_OUT); nx <= std::min(bw - 1, x + REMNANT_OUT); ++nx) {
                count += level.remnant[size_t(ny) * bw + nx];
              }
            }
          }
          run[c] = count >= REMNANT_RUN ? 1 : 0;
          weight[c] = run[c] ? 0.f : 1.f;
        }
      }
    }
  });
  level.remnant.swap(run);
}

// The border cells (in `near`) whose difference exceeds LOCAL_DIFFERENCE leave the spread (weight
// 0): their differences (three a cell, 0 elsewhere), or none if there are none.
Floats TakeLocalDifferences(Spread& spread, const RowRuns& near) {
  Floats local;
  for (int y = 0; y < spread.h; ++y) {
    for (const auto& [from, to] : near[size_t(y)]) {
      for (size_t c = size_t(y) * spread.w + from; c < size_t(y) * spread.w + to; ++c) {
        float* d = &spread.v[3 * c];
        if (spread.weight[c] < 1.f || std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}) <= LOCAL_DIFFERENCE) {
          continue;
        }
        if (local.empty()) local = Floats(spread.v.size());
        std::copy(d, d + 3, &local[3 * c]);
        spread.weight[c] = 0.f;
        std::fill(d, d + 3, 0.f);
      }
    }
  }
  return local;
}

// Adds to the correction of each hole cell (in `holes`) within FADE_REACH of local differences
// (which lie in `near`) their mean, weighed by nearness (1 at the cell, 0 at FADE_REACH), times the
// nearness of the nearest.
void FadeIn(const RowRuns& holes, const RowRuns& near, const Floats& local, Spread& spread, unsigned threads) {
  const int sw = spread.w, sh = spread.h, reach = FADE_REACH;
  // Rows of cells with a local difference, as a running count: a window of rows without any is skipped.
  std::vector<int> rows(size_t(sh) + 1, 0);
  for (int y = 0; y < sh; ++y) {
    bool any = false;
    for (const auto& [from, to] : near[size_t(y)]) {
      for (size_t c = size_t(y) * sw + from; c < size_t(y) * sw + to && !any; ++c) {
        any = local[3 * c] || local[3 * c + 1] || local[3 * c + 2];
      }
    }
    rows[size_t(y) + 1] = rows[size_t(y)] + (any ? 1 : 0);
  }
  ParallelFor((sh + BAND - 1) / BAND, threads, [&](int band) {
    for (int y = band * BAND; y < std::min(sh, (band + 1) * BAND); ++y) {
      const int y0 = std::max(0, y - reach + 1), y1 = std::min(sh - 1, y + reach - 1);
      if (rows[size_t(y1) + 1] == rows[size_t(y0)]) continue;
      for (const auto& [from, to] : holes[size_t(y)]) {
        for (int x = from; x < to; ++x) {
          float sum[3] = {0.f, 0.f, 0.f}, total = 0.f, nearest = 0.f;
          for (int ny = y0; ny <= y1; ++ny) {
            for (int nx = std::max(0, x - reach + 1); nx <= std::min(sw - 1, x + reach - 1); ++nx) {
              const float* d = &local[3 * (size_t(ny) * sw + nx)];
              if (!d[0] && !d[1] && !d[2]) continue;
              const float nearness = 1.f - std::hypot(float(nx - x), float(ny - y)) / reach;
              if (nearness <= 0.f) continue;
              for (int k = 0; k < 3; ++k) sum[k] += nearness * d[k];
              total += nearness;
              nearest = std::max(nearest, nearness);
            }
          }
          if (total <= 0.f) continue;
          float* v = &spread.v[3 * (size_t(y) * sw + x)];
          for (int k = 0; k < 3; ++k) v[k] += nearest * sum[k] / total;
        }
      }
    }
  });
}

// Whether a pixel and its right (d 0) or lower (d 1) neighbour lie in the level, both known.
bool Known(const Level& level, long i, int d) {
  if (i < 0 || i >= long(level.px.size()) || level.hole[size_t(i)]) return false;
  const long j = d == 0 ? i + 1 : i + level.w;
  if (d == 0 ? i % level.w + 1 >= level.w : j >= long(level.px.size())) return false;
  return !level.hole[size_t(j)];
}

}  // namespace

HoleCells FindHoleCells(const Level& level, unsigned threads) {
  HoleCells cells;
  cells.bounds = FindHoleBounds(level);
  const HoleBounds& b = cells.bounds;
  if (b.right < 0) return cells;
  const int bw = b.right - b.left + 1, bh = b.bottom - b.top + 1;
  if (size_t(bw) * bh < SETTLE_PARALLEL_CELLS) threads = 1;
  cells.holes.resize(size_t(bw) * bh);
  for (int y = 0; y < bh; ++y) {
    const uint8_t* row = &level.hole[size_t(y + b.top) * level.w + b.left];
    for (int x = 0; x < bw; ++x) cells.holes[size_t(y) * bw + x] = row[x] ? 1 : 0;
  }
  cells.holeRuns = RunsOf(cells.holes, bw, bh, threads);
  cells.near = RunsOf(Grown(cells.holes, bw, bh, 1, threads), bw, bh, threads);
  return cells;
}

void BlendIntoBorder(Level& level, const HoleCells& cells, unsigned threads) {
  const int w = level.w;
  const HoleBounds& bounds = cells.bounds;
  if (bounds.right < 0) return;
  const int left = bounds.left, top = bounds.top;
  Spread spread(bounds.right - left + 1, bounds.bottom - top + 1);
  const int bands = (spread.h + BAND - 1) / BAND;
  const unsigned bandThreads = size_t(spread.w) * spread.h < SETTLE_PARALLEL_CELLS ? 1 : threads;
  // The border: the known cells next to the holes.
  const RowRuns& holeRuns = cells.holeRuns;
  const RowRuns& near = cells.near;
  ParallelFor(bands, bandThreads, [&](int band) {
    for (int by = band * BAND; by < std::min(spread.h, (band + 1) * BAND); ++by) {
      for (const auto& [from, to] : near[size_t(by)]) {
        for (int bx = from; bx < to; ++bx) {
          const int x = left + bx, y = top + by;
          const size_t i = size_t(y) * w + x;
          if (level.hole[i]) continue;
          float said[3];
          Said(level, x, y, said);
          if (said[0] < 0.f) continue;
          const size_t s = size_t(by) * spread.w + bx;
          spread.weight[s] = 1.f;
          for (int k = 0; k < 3; ++k) spread.v[3 * s + k] = float((level.px[i] >> (8 * k)) & 0xFF) - said[k];
          if (Unlike(level, x, y, said)) spread.weight[s] = 0.5f;  // see SkipRemnants
        }
      }
    }
  });
  SkipRemnants(level, bounds, near, spread.v, spread.weight);
  const Floats local = TakeLocalDifferences(spread, near);
  spread.Fill(cells.holes, threads);
  if (!local.empty()) FadeIn(holeRuns, near, local, spread, bandThreads);
  ParallelFor(bands, bandThreads, [&](int band) {
    for (int by = band * BAND; by < std::min(spread.h, (band + 1) * BAND); ++by) {
      for (const auto& [from, to] : holeRuns[size_t(by)]) {
        for (int bx = from; bx < to; ++bx) {
          const size_t i = size_t(top + by) * w + (left + bx), s = size_t(by) * spread.w + bx;
          uint32_t p = 0;
          for (int k = 0; k < 3; ++k) {
            const long value = std::lround(float((level.px[i] >> (8 * k)) & 0xFF) + spread.v[3 * s + k]);
            p |= uint32_t(std::clamp(value, 0L, 255L)) << (8 * k);
          }
          level.px[i] = p;
        }
      }
    }
  });
}

void KnitSeams(Level& level, const HoleCells& cells, unsigned threads) {
  const int w = level.w;
  const HoleBounds& bounds = cells.bounds;
  if (bounds.right < 0) return;
  const int left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
  const int bw = right - left + 1, bh = bottom - top + 1;
  auto channel = [&](size_t i, int k) { return float((level.px[i] >> (8 * k)) & 0xFF); };
  // Where a hole pixel was copied from: its match's offset, if it has one.
  auto source = [&](size_t i) -> long {
    if (!level.copied.empty()) return level.copied[i] == INT32_MIN ? LONG_MIN : long(level.copied[i]);
    return level.target[i] && level.match[i] >= 0 ? long(level.match[i]) - long(i) : LONG_MIN;
  };
  // steps[d][3 * cell + k]: the wanted value of the right (d 0) or lower (d 1) neighbour less the
  // cell's, and f the solve's values; both are read only at the holes and the cells next to them.
  Floats steps[2] = {Floats(size_t(bw) * bh * 3), Floats(size_t(bw) * bh * 3)};
  Floats f(size_t(bw) * bh * 3);
  const int bands = (bh + BAND - 1) / BAND;
  if (size_t(bw) * bh < SETTLE_PARALLEL_CELLS) threads = 1;
  // The sweeps visit the hole pixels alone; their steps and values are read only next to them.
  const RowRuns& runs = cells.holeRuns;
  const RowRuns& near = cells.near;
  ParallelFor(bands, threads, [&](int band) {
    for (int by = band * BAND; by < std::min(bh, (band + 1) * BAND); ++by) {
      for (const auto& [from, to] : near[size_t(by)]) {
        for (int bx = from; bx < to; ++bx) {
          const int x = left + bx, y = top + by;
          const size_t i = size_t(y) * w + x, c = size_t(by) * bw + bx;
          for (int k = 0; k < 3; ++k) f[3 * c + k] = channel(i, k);
          for (int d = 0; d < 2; ++d) {
            const int nx = x + (d == 0), ny = y + (d == 1);
            if (nx > right || ny > bottom) continue;
            const size_t j = size_t(ny) * w + nx;
            if (!level.hole[i] && !level.hole[j]) continue;
            const long si = level.hole[i] ? source(i) : LONG_MIN, sj = level.hole[j] ? source(j) : LONG_MIN;
            float* step = &steps[d][3 * c];
            // A remnant beside the holes is no border to follow (see SkipRemnants).
            const size_t known = level.hole[i] ? c + (d == 0 ? 1 : size_t(bw)) : c;
            const bool remnant = !level.remnant.empty() && level.remnant[known];
            const bool seam = !remnant && (si != LONG_MIN || sj != LONG_MIN) && si != sj;
            if (!seam) {
              for (int k = 0; k < 3; ++k) step[k] = channel(j, k) - channel(i, k);
              continue;
            }
            int views = 0;
            for (const long o : {si, sj}) {
              // A pixel copied from the edge of its source patch: the step beyond it shows what lies
              // next to the patch, which may be a hole or off the level.
              if (o == LONG_MIN || !Known(level, long(i) + o, d)) continue;
              ++views;
              for (int k = 0; k < 3; ++k) step[k] += channel(size_t(long(j) + o), k) - channel(size_t(long(i) + o), k);
            }
            float off = 0.f;
            for (int k = 0; k < 3; ++k) {
              step[k] = views ? step[k] / float(views) : channel(j, k) - channel(i, k);
              off = std::max(off, std::abs(step[k] - (channel(j, k) - channel(i, k))));
            }
            // A known neighbour unlike what the sources show beside them: an edge or a remnant,
            // which the solve would else spread over the holes (see LOCAL_DIFFERENCE).
            if (level.hole[i] != level.hole[j] && off > KNIT_LOCAL_DIFFERENCE) {
              for (int k = 0; k < 3; ++k) step[k] = channel(j, k) - channel(i, k);
            }
          }
        }
      }
    }
  });
  auto holeCells = [&](int band) { return CellsOf(runs, band * BAND, std::min(bh, (band + 1) * BAND)); };
  ForPhases(bands, 2 * KNIT_SWEEPS, threads, holeCells, [&](int band, int phase) {
    for (int by = band * BAND; by < std::min(bh, (band + 1) * BAND); ++by) {
      for (const auto& [from, to] : runs[size_t(by)]) {
        for (int bx = from + (from + by + phase) % 2; bx < to; bx += 2) {
          // The three channels at once, each with the same operations in the same order as alone.
          const size_t c = size_t(by) * bw + bx;
          __m128 sum = _mm_setzero_ps();
          int n = 0;
          auto add = [&](size_t other, const float* step, float sign) {
            ++n;
            const __m128 term = _mm_mul_ps(_mm_set1_ps(sign), _mm_loadu_ps(step));
            sum = _mm_add_ps(sum, _mm_sub_ps(_mm_loadu_ps(&f[3 * other]), term));
          };
          if (bx + 1 < bw) add(c + 1, &steps[0][3 * c], 1.f);
          if (bx > 0) add(c - 1, &steps[0][3 * (c - 1)], -1.f);
          if (by + 1 < bh) add(c + bw, &steps[1][3 * c], 1.f);
          if (by > 0) add(c - bw, &steps[1][3 * (c - bw)], -1.f);
          if (n == 0) continue;
          float* cell = &f[3 * c];
          const __m128 old = _mm_loadu_ps(cell);
          const __m128 now = _mm_add_ps(
              old, _mm_mul_ps(_mm_set1_ps(SETTLE_RELAXATION), _mm_sub_ps(_mm_div_ps(sum, _mm_set1_ps(float(n))), old)));
          // The fourth lane is the next cell's: only the three are stored.
          _mm_storel_pi(reinterpret_cast<__m64*>(cell), now);
          _mm_store_ss(cell + 2, _mm_movehl_ps(now, now));
        }
      }
    }
  });
  // The solve may overshoot where steps from different sources pile up; the pieces it joins were
  // all copied from known pixels, so the result keeps to the known pixels' range around the holes.
  std::vector<std::array<long, 6>> ranges(size_t(bands), {255, 255, 255, 0, 0, 0});
  ParallelFor(bands, threads, [&](int band) {
    std::array<long, 6>& range = ranges[size_t(band)];
    for (int y = top + band * BAND; y <= std::min(bottom, top + (band + 1) * BAND - 1); ++y) {
      for (int x = left; x <= right; ++x) {
        const size_t i = size_t(y) * w + x;
        if (level.hole[i]) continue;
        for (int k = 0; k < 3; ++k) {
          const long value = long((level.px[i] >> (8 * k)) & 0xFF);
          range[size_t(k)] = std::min(range[size_t(k)], value);
          range[size_t(k) + 3] = std::max(range[size_t(k) + 3], value);
        }
      }
    }
  });
  long low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (const std::array<long, 6>& range : ranges) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], range[size_t(k)]);
      high[k] = std::max(high[k], range[size_t(k) + 3]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (low[k] > high[k]) low[k] = 0, high[k] = 255;
  }
  ParallelFor(bands, threads, [&](int band) {
    for (int by = band * BAND; by < std::min(bh, (band + 1) * BAND); ++by) {
      for (const auto& [from, to] : runs[size_t(by)]) {
        for (int bx = from; bx < to; ++bx) {
          const size_t i = size_t(top + by) * w + (left + bx), c = size_t(by) * bw + bx;
          uint32_t p = 0;
          for (int k = 0; k < 3; ++k) p |= uint32_t(std::clamp(std::lround(f[3 * c + k]), low[k], high[k])) << (8 * k);
          level.px[i] = p;
        }
      }
    }
  });
  std::vector<uint8_t>().swap(level.remnant);
}

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
