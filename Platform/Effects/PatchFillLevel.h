// The patch fill's levels (one scale of the picture each) and what its stages share: the patch
// distance, the random numbers, the bands of rows, the holes' bounds and depths, the smooth fill
// and the grain. Kept out of the library's symbols, so that the calls between the fill's files
// stay direct.
#pragma once

#include "Platform/Bedrock/Export.h"
#include "Platform/Effects/WorkerPool.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals ZENTOR_LOCAL {

// Rows one task handles. Fixed, so that the split, and with it the result, does not depend on the
// number of threads.
constexpr int BAND = 16;
// Known pixels weigh this much more than filled ones when patches are compared: the fill so far is
// smoother than the truth and would otherwise draw smooth sources to itself.
constexpr int16_t KNOWN_WEIGHT = 4;
// A candidate pays this much, a patch byte, for the square of the difference between its mean
// grain and the grain expected at its target: a fill so far smoother than the truth otherwise
// draws smooth sources, and fur, grass and gravel become smudges.
constexpr double GRAIN_PENALTY = 1.5;
// The grain expected at a hole pixel rises by this much a pixel of its depth above the smooth fill
// of the grain around the holes: deep in a hole the fill is smoother still, and only grainier
// sources keep it as grainy as its border.
constexpr float GRAIN_RISE = 0.25f;

inline uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A random sequence per pixel and pass: the numbers a pixel draws do not depend on who draws them.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(Mix(seed) | 1) {}
  int Below(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>((uint64_t(uint32_t(state_ >> 32)) * uint32_t(n)) >> 32);
  }

 private:
  uint64_t state_;
};

// The weights of two pixels, each repeated for its four bytes.
inline __m128i PairWeights(const int16_t* weights) {
  int pair;
  std::memcpy(&pair, weights, 4);
  const __m128i w = _mm_cvtsi32_si128(pair);
  const __m128i twice = _mm_unpacklo_epi16(w, w);
  return _mm_unpacklo_epi32(twice, twice);
}

// The differences of the first and third byte of each pixel from its second (0 in the other
// lanes): how two colours differ in hue rather than brightness.
inline __m128i Chroma(__m128i d) {
  return _mm_sub_epi16(d, _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xD5), 0xD5));
}

// The weighted squares of the differences d (two pixels' bytes) and of their hues. The squared
// bytes alone weigh a step in brightness three times a shift in hue: a leaf's green then passes for
// the grass's, or a wall's grey for the sky's, wherever their brightness agrees.
inline __m128i Squares(__m128i d, __m128i weights) {
  const __m128i c = Chroma(d);
  return _mm_add_epi32(_mm_madd_epi16(_mm_mullo_epi16(d, weights), d), _mm_madd_epi16(_mm_mullo_epi16(c, weights), c));
}

// Weighted sum of the squared byte and hue differences of two patches, given by their top-left
// pixels; the weights (one a pixel) belong to the first patch. Stops adding once the sum reaches
// limit.
inline int Distance(const uint32_t* a, const uint32_t* b, const int16_t* weights, int stride, int side, int limit) {
  const __m128i zero = _mm_setzero_si128();
  // A row of the largest patch adds at most some 2e8, its whole sum several times INT_MAX.
  int64_t total = 0;
  for (int row = 0; row < side; ++row, a += stride, b += stride, weights += stride) {
    __m128i acc = zero;
    int x = 0;
    for (; x + 4 <= side; x += 4) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
      const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
      acc = _mm_add_epi32(acc, _mm_add_epi32(Squares(lo, PairWeights(weights + x)),
                                             Squares(hi, PairWeights(weights + x + 2))));
    }
    for (; x + 2 <= side; x += 2) {
      const __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x));
      acc = _mm_add_epi32(acc, Squares(_mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                       PairWeights(weights + x)));
    }
    if (x < side) {
      const __m128i d = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a[x])), zero),
                                      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b[x])), zero));
      acc = _mm_add_epi32(acc, Squares(d, _mm_set1_epi16(weights[x])));
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
    total += _mm_cvtsi128_si32(acc);
    if (total >= limit) return static_cast<int>(std::min<int64_t>(total, INT_MAX));
  }
  return static_cast<int>(total);
}

// The threads of the fill under way, 1 outside one.
inline unsigned PoolThreads() {
  const WorkerPool* pool = WorkerPool::Current();
  return pool ? pool->Threads() : 1u;
}

// Runs body(y0, y1) over the rows [0, h) in bands of BAND rows, on the fill's threads. The bands do
// not depend on the number of threads.
template <class Body>
void ForRows(int h, const Body& body) {
  ForRowBands(h, BAND, PoolThreads(), body);
}

// Calls at(i, sum) for each centre i whose patch lies wholly in the w x h picture, with the sum of
// value over its patch: a band of rows keeps the sums down its columns over 2r + 1 rows and runs
// along them.
template <class Value, class At>
void ForPatchSums(int w, int h, int r, const Value& value, const At& at) {
  if (w <= 2 * r || h <= 2 * r) return;
  ForRows(h, [&](int y0, int y1) {
    const int first = std::max(y0, r), end = std::min(y1, h - r);
    if (first >= end) return;
    std::vector<int32_t> column(size_t(w), 0);
    for (int y = first - r; y < first + r; ++y) {
      for (int x = 0; x < w; ++x) column[size_t(x)] += value(size_t(y) * w + x);
    }
    for (int y = first; y < end; ++y) {
      const size_t below = size_t(y + r) * w, above = size_t(y - r) * w;
      for (int x = 0; x < w; ++x) column[size_t(x)] += value(below + x);
      int32_t sum = 0;
      for (int x = 0; x < 2 * r; ++x) sum += column[size_t(x)];
      for (int x = r; x < w - r; ++x) {
        sum += column[size_t(x + r)];
        at(size_t(y) * w + x, sum);
        sum -= column[size_t(x - r)];
      }
      for (int x = 0; x < w; ++x) column[size_t(x)] -= value(above + x);
    }
  });
}

// One scale of the picture. Patches are named by their centre pixel; only centres whose patch
// lies inside the level take part. A target is a centre whose patch holds a hole pixel (it gets a
// match), a source one whose patch holds none (it can be a match).
struct Level {
  int w = 0, h = 0, r = 0;
  std::vector<uint32_t> px;
  std::vector<uint8_t> hole;
  std::vector<int32_t> depth;  // distance to the nearest known pixel
  std::vector<int16_t> trust;  // distance weights (one a pixel), see Trust
  int deepest = 0;             // the largest depth
  int trustReach = -1;         // the reach `trust` was made for
  int limitReach = INT_MAX;    // sources farther than this from a target (on either axis) are not used
  std::vector<uint8_t> target;
  std::vector<uint8_t> source;
  size_t sources = 0;
  std::vector<int32_t> match;
  std::vector<int32_t> dist;
  std::vector<float> weight;
  size_t targets = 0;
  // On the coarsest level, where the holes' border shows two distinct surfaces: 1 or 2 a pixel
  // (for hole pixels, the surface the border around them has; 0 where either may be); see
  // FindSurfaces. Else empty.
  std::vector<uint8_t> surface;
  // On the full-size level once its last pass copied whole pixels: the offset each hole pixel
  // was copied from (INT32_MIN where none). Else empty.
  std::vector<int32_t> copied;
  // The grain of each pixel (on the full-size level the steps of its brightness to its neighbours,
  // on a coarser one the mean of its finer pixels'; for hole pixels the smooth fill of the grain
  // around the holes) and its sum over the patch of each centre; see GrainPenalty.
  std::vector<uint8_t> grain;
  std::vector<int32_t> grainSum;
  double grainPenalty = GRAIN_PENALTY;
  // On the full-size level once its fill is blended into the border: 1 for each cell of the holes'
  // bounds that is a remnant (see REMNANT_FLOOR). Else empty.
  std::vector<uint8_t> remnant;

  bool Agree(int target, int candidate) const {
    if (surface.empty()) return true;
    const uint8_t t = surface[size_t(target)], c = surface[size_t(candidate)];
    return t == 0 || c == 0 || t == c;
  }

  int Bands() const { return (h + BAND - 1) / BAND; }

  void Classify(int radius) {
    r = radius;
    const size_t n = size_t(w) * h;
    // Whole-level buffers: each is filled on a thread of its own.
    ParallelFor(5, PoolThreads(), [&](int buffer) {
      switch (buffer) {
        case 0: target.assign(n, 0); break;
        case 1: source.assign(n, 0); break;
        case 2: match.assign(n, -1); break;
        case 3: dist.assign(n, INT_MAX); break;
        default: weight.assign(n, 0.f); break;
      }
    });
    // Each band counts on its own cache line.
    struct alignas(64) Count {
      size_t targets = 0, sources = 0;
    };
    std::vector<Count> counts(static_cast<size_t>(Bands()));
    ForPatchSums(w, h, r, [&](size_t i) { return int32_t(hole[i] ? 1 : 0); }, [&](size_t i, int32_t holes) {
      Count& count = counts[i / size_t(w) / BAND];
      if (holes) {
        target[i] = 1;
        ++count.targets;
      } else {
        source[i] = 1;
        ++count.sources;
      }
    });
    sources = 0;
    targets = 0;
    for (const Count& count : counts) {
      targets += count.targets;
      sources += count.sources;
    }
  }

  int PatchDistance(int centre, int candidate, int limit) const {
    const size_t corner = size_t(r) * w + r;
    const int penalty = GrainPenalty(centre, candidate);
    if (penalty >= limit) return penalty;
    const int d =
        Distance(&px[centre - corner], &px[candidate - corner], &trust[centre - corner], w, 2 * r + 1, limit - penalty);
    return d > INT_MAX - penalty ? INT_MAX : penalty + d;
  }

  // A fill's colours so far are smoother than the truth, the grain of the holes' surroundings is
  // not: the difference in mean grain tells a smooth source from a grainy one where the colours
  // alone would prefer the smooth one.
  int GrainPenalty(int centre, int candidate) const {
    if (grainSum.empty()) return 0;
    const double side = 2 * r + 1;
    const double d = double(grainSum[size_t(centre)] - grainSum[size_t(candidate)]) / (side * side);
    return static_cast<int>(std::min(double(INT_MAX / 2), grainPenalty * 3.0 * side * side * d * d));
  }

  // The grain of the known pixels (0 for hole pixels) of the full-size level.
  void MeasureGrain() {
    grain.assign(px.size(), 0);
    auto luma = [&](size_t i) { return int(px[i] & 0xFF) + 2 * int((px[i] >> 8) & 0xFF) + int((px[i] >> 16) & 0xFF); };
    ForRows(h, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t(y) * w + x;
          if (hole[i]) continue;
          const int l = luma(i);
          int g = 0, n = 0;
          if (x + 1 < w && !hole[i + 1]) g += std::abs(luma(i + 1) - l), ++n;
          else if (x > 0 && !hole[i - 1]) g += std::abs(luma(i - 1) - l), ++n;
          if (y + 1 < h && !hole[i + w]) g += std::abs(luma(i + w) - l), ++n;
          else if (y > 0 && !hole[i - w]) g += std::abs(luma(i - w) - l), ++n;
          // The mean step in bytes (the luma is four times them).
          grain[i] = static_cast<uint8_t>(std::min(255, n ? (g * 2 / n + 4) / 8 : 0));
        }
      }
    });
  }

  // The patch sums of the grain, for every centre.
  void SumGrain() {
    grainSum.assign(px.size(), 0);
    ForPatchSums(w, h, r, [&](size_t i) { return int32_t(grain[i]); }, [&](size_t i, int32_t sum) { grainSum[i] = sum; });
  }

  // Distance weights: known pixels count KNOWN_WEIGHT times, hole pixels nearer than `reach` to a
  // known one once, the others not at all.
  void Trust(int reach) {
    if (reach == trustReach && !trust.empty()) return;
    trustReach = reach;
    trust.resize(px.size());
    ForRows(h, [&](int y0, int y1) {
      for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i) {
        trust[i] = hole[i] ? (reach == INT_MAX || depth[i] < reach ? 1 : 0) : KNOWN_WEIGHT;
      }
    });
  }

  bool Far(int a, int b) const {
    return std::abs(a % w - b % w) > limitReach || std::abs(a / w - b / w) > limitReach;
  }
  // A source within reach of the centre if random probes find one, else one anywhere.
  int NearSource(int centre, Random& random) const {
    if (limitReach < INT_MAX) {
      for (int attempt = 0; attempt < 32; ++attempt) {
        const int x = std::clamp(centre % w + random.Below(2 * limitReach + 1) - limitReach, r, w - 1 - r);
        const int y = std::clamp(centre / w + random.Below(2 * limitReach + 1) - limitReach, r, h - 1 - r);
        if (source[size_t(y) * w + x] && Agree(centre, y * w + x)) return y * w + x;
      }
      for (int attempt = 0; attempt < 32; ++attempt) {
        const int x = std::clamp(centre % w + random.Below(2 * limitReach + 1) - limitReach, r, w - 1 - r);
        const int y = std::clamp(centre / w + random.Below(2 * limitReach + 1) - limitReach, r, h - 1 - r);
        if (source[size_t(y) * w + x]) return y * w + x;
      }
    }
    return RandomSource(random);
  }
  // A source anywhere: random probes, else the first one after a random place.
  int RandomSource(Random& random) const {
    for (int attempt = 0; attempt < 64; ++attempt) {
      const int i = random.Below(w * h);
      if (source[size_t(i)]) return i;
    }
    const size_t start = size_t(random.Below(w * h)), n = source.size();
    for (size_t k = 0; k < n; ++k) {
      if (source[(start + k) % n]) return static_cast<int>((start + k) % n);
    }
    return -1;  // not reached: a level without sources is never filled by matching
  }
};

// Runs of cells along each row of a grid, [from, to).
using RowRuns = std::vector<std::vector<std::pair<int, int>>>;

// The runs of the cells marked (1, the others 0) in a w x h grid.
RowRuns RunsOf(const std::vector<uint8_t>& marked, int w, int h, unsigned threads);

// The number of cells in the runs of rows [y0, y1).
size_t CellsOf(const RowRuns& runs, int y0, int y1);

// The cells of a w x h grid within chessboard distance `reach` of a marked one (marks are 0 or 1).
std::vector<uint8_t> Grown(const std::vector<uint8_t>& marked, int w, int h, int reach, unsigned threads);

// Half the size: a pixel is a hole when any of its four is; its colour is the mean of the known ones.
Level Shrink(const Level& fine);

// The holes' bounding box grown by one pixel inside the level, edges inclusive; right < 0 when the
// level has no hole.
struct HoleBounds {
  int left, top, right, bottom;
};

HoleBounds FindHoleBounds(const Level& level);

// The chessboard distance of each pixel to a known one (0 for known pixels) into `d`; returns the
// largest.
int Depths(const Level& level, std::vector<int32_t>& d);

// A smooth first fill of the holes (Telea's method), for the coarsest level or when no patch fits;
// with `wanted`, only as far as needed to fill the hole pixels it marks (the others may stay
// unfilled). False if a stop was asked, the holes then part filled.
bool SmoothFill(Level& level, const std::vector<uint8_t>* wanted = nullptr,
                const std::function<bool()>& stopAsked = {});

// Whether a hole pixel lies within reach (in both directions) of pixel (x, y).
inline bool NearHole(const Level& level, int x, int y, int reach) {
  for (int ny = std::max(0, y - reach); ny <= std::min(level.h - 1, y + reach); ++ny) {
    for (int nx = std::max(0, x - reach); nx <= std::min(level.w - 1, x + reach); ++nx) {
      if (level.hole[size_t(ny) * level.w + nx]) return true;
    }
  }
  return false;
}

// The grain of a coarser level's known pixels: the mean of its four finer ones', so that a grain
// too fine to show on the coarse pixels still counts there, and the levels' grains compare.
void ShrinkGrain(const Level& fine, Level& coarse);

// Calls at(i, corners, fx, fy) for each hole pixel i in rows [y0, y1) of the finer level: corners
// are the coarser level's four pixels around it (top left, top right, bottom left, bottom right),
// fx and fy its place between them.
template <class At>
void ForEnlargedHoles(const Level& coarse, const Level& fine, int y0, int y1, const At& at) {
  for (int y = y0; y < y1; ++y) {
    const float sy = std::clamp((y + 0.5f) * 0.5f - 0.5f, 0.f, float(coarse.h - 1));
    const int cy0 = static_cast<int>(sy), cy1 = std::min(cy0 + 1, coarse.h - 1);
    const float fy = sy - cy0;
    for (int x = 0; x < fine.w; ++x) {
      const size_t i = size_t(y) * fine.w + x;
      if (!fine.hole[i]) continue;
      const float sx = std::clamp((x + 0.5f) * 0.5f - 0.5f, 0.f, float(coarse.w - 1));
      const int cx0 = static_cast<int>(sx), cx1 = std::min(cx0 + 1, coarse.w - 1);
      const size_t corners[4] = {size_t(cy0) * coarse.w + cx0, size_t(cy0) * coarse.w + cx1,
                                 size_t(cy1) * coarse.w + cx0, size_t(cy1) * coarse.w + cx1};
      at(i, corners, sx - cx0, fy);
    }
  }
}

// The grain of a finer level's hole pixels, bilinearly enlarged from the coarser level's.
void EnlargeGrain(const Level& coarse, Level& fine);

// The grain of the hole pixels on the coarsest level: the smooth fill of the grain around them,
// rising by GRAIN_RISE a pixel of the level's `depth`, on the holes' bounds (and a margin for the
// fill's reach) only.
void SmoothGrain(Level& level);

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
