#include "Platform/Effects/PatchFill.h"

#include "Platform/Effects/LineContinuation.h"
#include "Platform/Effects/PatchFillLevel.h"
#include "Platform/Effects/PatchFillSurfaces.h"
#include "Platform/Effects/PatchFillTone.h"
#include "Platform/Effects/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>

namespace Zentor {
namespace Proc {
namespace Effects {

using namespace PatchFillInternals;

namespace {

// The levels below full size are small and searched many more times: their searches run in
// narrower bands, so that enough of them run at once for every thread.
constexpr int COARSE_SEARCH_BAND = 8;
constexpr uint64_t SEED = 0x9E3779B97F4A7C15ull;
// Sources are sought within this many times (the holes' thickness plus a patch side) of a target:
// far-off look-alikes (a blurred stem for a sharp one, a petal for the sky) are what smudges and
// pulls foreign structure into a fill.
constexpr int REACH_FACTOR = 2;
// Where the holes' border shows two surfaces, this many: a far source is then the more likely
// of the other surface, or of a third one beyond it.
constexpr double TWO_SURFACE_REACH = 1.5;
// The full-size level, which starts from the coarser matches enlarged, seeks only this much as far.
constexpr double FULL_SIZE_REACH = 0.5;
// Vote weights: the scale of the typical error a close match may have (a fraction of the median)...
constexpr double VOTE_SCALE = 0.25;
// ...and the spread (pixels) of the weight by the distance of a patch's centre from the pixel.
constexpr float VOTE_SPREAD = 2.f;
// A region of at most HEDGE_AREA / n pixels, with at most HEDGE_HOLES / n hole pixels, is filled n
// times (at most HEDGE_FILLS), each time with other random choices and patches whose radius differs
// by HEDGE_RADII from the one asked for, and the first fill's low frequencies, below a blur of
// HEDGE_SIGMA pixels, are replaced by the mean of all fills': where the border leaves open what
// lies under the hole, the fills disagree on where its large shapes go, and their mean hedges
// between them, as a sharp wrong guess costs more than a blur. The fine grain stays the first
// fill's. The hedge makes misplaced grain cheaper, so the fills pay HEDGED_GRAIN_PENALTY for unlike
// grain instead. Time and memory thus stay near those of one fill of a larger region.
constexpr size_t HEDGE_AREA = 1000000;
constexpr size_t HEDGE_HOLES = 60000;
constexpr int HEDGE_FILLS = 4;
constexpr int HEDGE_RADII[HEDGE_FILLS] = {0, 1, -1, 2};
constexpr float HEDGE_SIGMA = 3.f;
constexpr double HEDGED_GRAIN_PENALTY = 3.0;
// A region too large to be filled twice is filled once at full size and SHRUNK_HEDGE_FILLS times on
// a copy shrunk by the smallest power of two at which that many fills fit the budget; the shift of
// the mean there, blurred by HEDGE_SIGMA pixels of the copy, is enlarged onto the full-size fill.
// The blur then spans as much of what the holes hide as on a region small enough to be hedged at
// full size, at a small part of the cost.
constexpr int SHRUNK_HEDGE_FILLS = 2;
constexpr int MAX_HEDGE_SHRINK = 64;
// A source of the other surface than its target's must be this much closer to be taken (see
// FindSurfaces).
constexpr double SURFACE_FACTOR = 2.0;
// A level is shrunk further while the holes are thicker (pixels from a known one) than this many
// patch sides: coarser, the patches that fit between the holes no longer show what lies there...
constexpr double COARSEST_THICKNESS = 2.0;
// ...and the next level keeps at least this many patch sides on its shorter side.
constexpr int MIN_PATCHES_PER_SIDE = 4;

template <typename... Vectors>
void FreeAll(Vectors&... vectors) {
  (std::remove_reference_t<decltype(vectors)>().swap(vectors), ...);
}

class Filler {
 public:
  Filler(unsigned threads, uint64_t seed, const std::function<void(double)>& progress,
         const std::function<bool()>& stopAsked)
      : threads_(std::max(1u, threads)), seed_(seed), progress_(progress), stopAsked_(stopAsked) {}

  bool Run(std::vector<Level>& levels) {
    double total = 0;
    for (size_t l = 0; l < levels.size(); ++l) total += double(levels[l].targets) * Rounds(l, levels.size()) * (Passes(l) + 1);
    perUnit_ = total > 0 ? 1.0 / total : 0.0;
    if (GRAIN_PENALTY > 0) {
      levels[0].MeasureGrain();
      for (size_t l = 1; l < levels.size(); ++l) ShrinkGrain(levels[l - 1], levels[l]);
    }
    for (size_t l = levels.size(); l-- > 0;) {
      Level& level = levels[l];
      if (l + 1 == levels.size()) {
        // The two smooth fills are independent (one writes the grain, the other the colours) and
        // each runs on one thread: side by side.
        ParallelFor(level.grain.empty() ? 1 : 2, threads_, [&](int task) {
          if (task == 0) {
            SmoothFill(level);
          } else {
            SmoothGrain(level);
          }
        });
      }
      if (!level.grain.empty()) {
        if (l + 1 != levels.size()) EnlargeGrain(levels[l + 1], level);
        level.SumGrain();
      }
      if (l + 1 == levels.size()) {
        SmoothFillBySurface(level, threads_);
        ForBands(level, [&](int y0, int y1) { RandomMatches(level, seed_ ^ (uint64_t(l) << 56), y0, y1); });
      } else {
        const Level& coarse = levels[l + 1];
        // The coarse matches, twice as far, vote for this level's first fill: it keeps the
        // texture that enlarging the coarse colours would blur.
        ForBands(level, [&](int y0, int y1) {
          Enlarge(coarse, level, y0, y1);
          InheritMatches(coarse, level, seed_ ^ (uint64_t(l) << 56), y0, y1);
        });
        ForBands(level, [&](int y0, int y1) { Vote(level, true, y0, y1); });
        levels[l + 1] = Level();  // read no more
      }
      const int rounds = Rounds(l, levels.size());
      for (int round = 0; round < rounds; ++round) {
        if (!Step()) return false;
        // On the coarsest level the fill grows inwards: at first only filled pixels near known
        // ones count, so that the smooth first fill cannot draw smooth sources.
        const int growth = std::max(1, (level.deepest + rounds - 3) / std::max(1, rounds - 2));
        level.Trust(l + 1 == levels.size() && round + 2 < rounds ? 1 + (round + 1) * growth : INT_MAX);
        ForBands(level, [&](int y0, int y1) { Remeasure(level, y0, y1); });
        const int passes = Passes(l);
        for (int pass = 0; pass < passes; ++pass) {
          const uint64_t seed = seed_ ^ (uint64_t(l) << 56) ^ (uint64_t(round) << 48) ^ (uint64_t(pass) << 44);
          const bool forward = (round + pass) % 2 == 0;
          // Neighbouring bands never run together: a band reads the matches of the rows next to it.
          const int rows = l == 0 ? BAND : COARSE_SEARCH_BAND;
          const int bands = (level.h + rows - 1) / rows;
          for (int parity = 0; parity < 2; ++parity) {
            if (!Step()) return false;
            ParallelFor((bands + 1 - parity) / 2, threads_, [&](int task) {
              const int band = 2 * task + parity;
              Search(level, seed, forward, band * rows, std::min(level.h, (band + 1) * rows));
            });
          }
        }
        Weigh(level);
        // The last vote too favours close matches and patches centred near the pixel: counting
        // every patch alike would average the grain of fur, grass and gravel away. At full size
        // the last round copies instead: any mean of misaligned grain is smoother than the grain.
        if (l == 0 && round + 1 == rounds) {
          // Only the copy, the blend and the knit follow: what the search alone needed goes first,
          // as for a large hole it would sit beside their buffers and grids.
          FreeAll(level.depth, level.trust, level.source, level.dist, level.grain, level.grainSum);
          level.copied.assign(level.px.size(), INT32_MIN);
          ForBands(level, [&](int y0, int y1) { CopyBest(level, y0, y1); });
        } else {
          ForBands(level, [&](int y0, int y1) { Vote(level, true, y0, y1); });
        }
        done_ += double(level.targets) * (passes + 1);
      }
    }
    if (!Step()) return false;
    Level& full = levels[0];
    const HoleCells cells = FindHoleCells(full, threads_);
    BlendIntoBorder(full, cells, threads_);
    if (!Step()) return false;
    if (!full.copied.empty()) FreeAll(full.target, full.match, full.weight);  // the blend's alone
    KnitSeams(full, cells, threads_);
    return Step();
  }

  // The coarsest level, where the fill grows inwards, grows in thin rings: each ring's matches
  // then rest on more of the patch, and fewer smooth or pasted pieces are laid there. The
  // full-size level votes twice before its last round copies.
  static int Rounds(size_t level, size_t levels) {
    if (level + 1 == levels) return 12;
    return level == 0 ? 3 : 4;
  }

  // Matching passes per round: the full-size level, by far the largest, starts from matches
  // that are already good and needs fewer.
  static int Passes(size_t level) { return level == 0 ? 1 : 2; }

 private:
  bool Step() {
    if (stopAsked_ && stopAsked_()) return false;
    if (progress_) progress_(std::min(1.0, done_ * perUnit_));
    return true;
  }

  // Bodies whose rows do not depend on each other, on bands of rows: BAND rows, fewer on a small
  // level, so that enough bands run at once for every thread.
  template <class Body>
  void ForBands(const Level& level, const Body& body) {
    ForRowBands(level.h, std::clamp(level.h / 64, 4, BAND), threads_, body);
  }

  static void RandomMatches(Level& level, uint64_t seed, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < level.w; ++x) {
        const size_t i = size_t(y) * level.w + x;
        if (!level.target[i]) continue;
        Random random(seed ^ (uint64_t(1) << 52) ^ i);
        level.match[i] = level.NearSource(static_cast<int>(i), random);
      }
    }
  }

  // The coarse fill, bilinearly enlarged, as the start of this level's holes.
  static void Enlarge(const Level& coarse, Level& fine, int y0, int y1) {
    ForEnlargedHoles(coarse, fine, y0, y1, [&](size_t i, const size_t* c, float fx, float fy) {
      const uint32_t a = coarse.px[c[0]], b = coarse.px[c[1]], cc = coarse.px[c[2]], d = coarse.px[c[3]];
      uint32_t p = 0;
      for (int k = 0; k < 3; ++k) {
        const int s = 8 * k;
        const float top = ((a >> s) & 0xFF) * (1 - fx) + ((b >> s) & 0xFF) * fx;
        const float bottom = ((cc >> s) & 0xFF) * (1 - fx) + ((d >> s) & 0xFF) * fx;
        p |= uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << s;
      }
      fine.px[i] = p;
    });
  }

  // Each target starts from the match of its coarse counterpart, twice as far away.
  static void InheritMatches(const Level& coarse, Level& fine, uint64_t seed, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < fine.w; ++x) {
        const size_t i = size_t(y) * fine.w + x;
        if (!fine.target[i]) continue;
        const int cx = std::clamp(x / 2, coarse.r, coarse.w - 1 - coarse.r);
        const int cy = std::clamp(y / 2, coarse.r, coarse.h - 1 - coarse.r);
        const int32_t cm = coarse.match[size_t(cy) * coarse.w + cx];
        int32_t m = -1;
        if (cm >= 0) {
          const int sx = std::clamp(x + 2 * (cm % coarse.w - cx), fine.r, fine.w - 1 - fine.r);
          const int sy = std::clamp(y + 2 * (cm / coarse.w - cy), fine.r, fine.h - 1 - fine.r);
          m = sy * fine.w + sx;
        }
        if (m < 0 || !fine.source[size_t(m)]) {
          Random random(seed ^ (uint64_t(2) << 52) ^ i);
          m = fine.NearSource(static_cast<int>(i), random);
        }
        fine.match[i] = m;
        fine.weight[i] = cm >= 0 ? coarse.weight[size_t(cy) * coarse.w + cx] : 0.f;
      }
    }
  }

  static void Remeasure(Level& level, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < level.w; ++x) {
        const size_t i = size_t(y) * level.w + x;
        if (!level.target[i]) continue;
        const int d = level.PatchDistance(static_cast<int>(i), level.match[i], INT_MAX);
        level.dist[i] = level.Agree(static_cast<int>(i), level.match[i])
                            ? d
                            : static_cast<int>(std::min(double(INT_MAX), d * SURFACE_FACTOR));
      }
    }
  }

  // One patch-match pass over the rows [y0, y1): a target tries the matches of its neighbours
  // (shifted by one) and random ones around its own at shrinking distances.
  static void Search(Level& level, uint64_t seed, bool forward, int y0, int y1) {
    const int w = level.w, r = level.r;
    const int step = forward ? 1 : -1;
    if (std::max(y0, r) >= std::min(y1, level.h - r)) return;
    const int yFirst = forward ? std::max(y0, r) : std::min(y1, level.h - r) - 1;
    const int yEnd = forward ? std::min(y1, level.h - r) : std::max(y0, r) - 1;
    const int xFirst = forward ? r : w - r - 1;
    const int xEnd = forward ? w - r : r - 1;
    const int reach = std::min(std::max(w, level.h), level.limitReach);
    for (int y = yFirst; y != yEnd; y += step) {
      for (int x = xFirst; x != xEnd; x += step) {
        const int i = y * w + x;
        if (!level.target[size_t(i)]) continue;
        int best = level.match[size_t(i)];
        int bestDist = level.dist[size_t(i)];
        // A match that continues a neighbour's wins ties; a random one must be clearly better.
        // Neighbours copying neighbours keep texture whole, where a mosaic of near-equal matches
        // would average into a smear.
        auto attempt = [&](int candidate, int limit) {
          if (candidate == best || !level.source[size_t(candidate)]) return;
          if (level.Far(i, candidate)) return;
          // A source of another surface must be so much closer to win.
          const bool agree = level.Agree(i, candidate);
          const int own = agree ? limit : static_cast<int>(limit / SURFACE_FACTOR);
          const int d = level.PatchDistance(i, candidate, own);
          if (d < own) {
            best = candidate;
            bestDist = agree ? d : static_cast<int>(d * SURFACE_FACTOR);
          }
        };
        // The largest patches on the strongest contrasts can be INT_MAX apart.
        const auto tie = [&] { return bestDist == INT_MAX ? INT_MAX : bestDist + 1; };
        const int left = i - step;
        if (level.target[size_t(left)]) attempt(level.match[size_t(left)] + step, tie());
        const int up = i - step * w;
        if (level.target[size_t(up)]) attempt(level.match[size_t(up)] + step * w, tie());
        Random random(seed ^ uint64_t(i));
        for (int radius = reach; radius >= 1; radius /= 2) {
          const int bx = best % w, by = best / w;
          const int cx = std::clamp(bx + random.Below(2 * radius + 1) - radius, r, w - 1 - r);
          const int cy = std::clamp(by + random.Below(2 * radius + 1) - radius, r, level.h - 1 - r);
          attempt(cy * w + cx, bestDist - bestDist / 8);
        }
        level.match[size_t(i)] = best;
        level.dist[size_t(i)] = bestDist;
      }
    }
  }

  // Vote weights: a close match counts more; the scale is the distance three quarters of the
  // targets beat.
  void Weigh(Level& level) {
    // The error per weighted byte, so that patches with many known pixels (weighed more) and
    // patches of filled pixels only compare fairly.
    const int w = level.w;
    std::vector<float>& error = level.weight;  // the errors become the weights in place
    ForPatchSums(w, level.h, level.r, [&](size_t i) { return int32_t(level.trust[i]); }, [&](size_t i, int32_t sum) {
      if (level.target[i]) error[i] = sum > 0 ? float(level.dist[i]) / float(3 * sum) : -1.f;
    });
    // The median's value does not depend on the order the errors are gathered in.
    std::vector<std::vector<float>> bands(size_t(level.Bands()));
    ParallelFor(level.Bands(), threads_, [&](int band) {
      std::vector<float>& some = bands[size_t(band)];
      for (size_t i = size_t(band) * BAND * w; i < size_t(std::min(level.h, (band + 1) * BAND)) * w; ++i) {
        if (level.target[i] && error[i] >= 0.f) some.push_back(error[i]);
      }
    });
    std::vector<float> all;
    all.reserve(level.targets);
    for (const std::vector<float>& some : bands) all.insert(all.end(), some.begin(), some.end());
    if (all.empty()) all.push_back(1.f);
    auto middle = all.begin() + static_cast<long>(all.size() / 2);
    std::nth_element(all.begin(), middle, all.end());
    const double scale = std::max(1.0, double(*middle)) * VOTE_SCALE;
    ForBands(level, [&](int y0, int y1) {
      for (size_t i = size_t(y0) * level.w; i < size_t(y1) * level.w; ++i) {
        if (!level.target[i]) continue;
        level.weight[i] = error[i] < 0.f ? std::exp(-30.f) : static_cast<float>(std::exp(-std::min(30.0, error[i] / scale)));
      }
    });
  }

  // A patch's weight by the distance of its centre from the pixel, row by row over the patch
  // side: all 1 without spread.
  static std::vector<float> NearWeights(int r, bool spread) {
    const int side = 2 * r + 1;
    std::vector<float> near(size_t(side) * side, 1.f);
    if (!spread) return near;
    for (int j = -r; j <= r; ++j) {
      for (int i = -r; i <= r; ++i) {
        near[size_t(j + r) * side + i + r] = std::exp(-float(i * i + j * j) / (2.f * VOTE_SPREAD * VOTE_SPREAD));
      }
    }
    return near;
  }

  // Each hole pixel becomes the weighted mean of what the matches of the patches over it say.
  // With spread, a patch counts less the farther its centre lies from the pixel.
  static void Vote(Level& level, bool spread, int y0, int y1) {
    const int w = level.w, r = level.r, side = 2 * r + 1;
    const std::vector<float> near = NearWeights(r, spread);
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        if (!level.hole[i]) continue;
        // Not reached yet by a fill that grows inwards: the smooth start stays. Matches that agree
        // only on the known rim would else paste whatever their patches hold into the middle.
        if (!level.trust.empty() && level.trust[i] == 0) continue;
        float sum[3] = {0.f, 0.f, 0.f}, total = 0.f;
        for (int cy = std::max(r, y - r); cy <= std::min(level.h - 1 - r, y + r); ++cy) {
          for (int cx = std::max(r, x - r); cx <= std::min(w - 1 - r, x + r); ++cx) {
            const size_t c = size_t(cy) * w + cx;
            const float weight = level.weight[c] * near[size_t(y - cy + r) * side + (x - cx + r)];
            const uint32_t p = level.px[size_t(level.match[c] + (y - cy) * w + (x - cx))];
            sum[0] += weight * float(p & 0xFF);
            sum[1] += weight * float((p >> 8) & 0xFF);
            sum[2] += weight * float((p >> 16) & 0xFF);
            total += weight;
          }
        }
        if (total <= 0.f) continue;
        uint32_t p = 0;
        for (int k = 0; k < 3; ++k) p |= uint32_t(std::min(255L, std::lround(sum[k] / total))) << (8 * k);
        level.px[i] = p;
      }
    }
  }

  // Each hole pixel is copied from the one patch over it that its vote weighs most (Wexler's
  // choice of the best-supported patch); KnitSeams then joins the pieces.
  static void CopyBest(Level& level, int y0, int y1) {
    const int w = level.w, r = level.r, side = 2 * r + 1;
    const std::vector<float> near = NearWeights(r, true);
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        if (!level.hole[i]) continue;
        float best = -1.f;
        int32_t from = INT32_MIN;
        for (int cy = std::max(r, y - r); cy <= std::min(level.h - 1 - r, y + r); ++cy) {
          for (int cx = std::max(r, x - r); cx <= std::min(w - 1 - r, x + r); ++cx) {
            const size_t c = size_t(cy) * w + cx;
            if (level.match[c] < 0) continue;
            const float weight = level.weight[c] * near[size_t(y - cy + r) * side + (x - cx + r)];
            if (weight > best) {
              best = weight;
              from = level.match[c] - static_cast<int32_t>(c);
            }
          }
        }
        if (from == INT32_MIN) continue;
        level.copied[i] = from;
        level.px[i] = level.px[size_t(long(i) + from)];
      }
    }
  }

  const unsigned threads_;
  const uint64_t seed_;
  const std::function<void(double)>& progress_;
  const std::function<bool()>& stopAsked_;
  double done_ = 0;
  double perUnit_ = 0;
};

// The levels a fill with patches of the given radius works on: `full` (its size, pixels and holes)
// and ever smaller ones while the holes are thicker than COARSEST_THICKNESS patch sides, with the
// coarsest one's surfaces and every one's reach. Only `full` where no patch fits beside the holes.
// A stop is looked for between the steps: `finished` turns false.
std::vector<Level> Pyramid(Level full, int radius, const std::function<bool()>& stopAsked, bool& finished) {
  const int side = 2 * radius + 1;
  std::vector<Level> levels;
  levels.push_back(std::move(full));  // a count and a value would copy the value
  levels[0].Classify(radius);
  finished = !(stopAsked && stopAsked());
  if (!finished || levels[0].sources == 0) return levels;
  levels[0].deepest = Depths(levels[0], levels[0].depth);
  for (int thickness = levels[0].deepest; thickness > COARSEST_THICKNESS * side && finished;
       thickness = (thickness + 1) / 2) {
    const Level& last = levels.back();
    if (std::min(last.w, last.h) / 2 < MIN_PATCHES_PER_SIDE * side) break;
    Level next = Shrink(last);
    next.Classify(radius);
    if (next.sources == 0 || next.targets == 0) break;
    next.deepest = Depths(next, next.depth);
    levels.push_back(std::move(next));
    finished = !(stopAsked && stopAsked());
  }
  FindSurfaces(levels.back());
  const double reach = levels.back().surface.empty() ? REACH_FACTOR : TWO_SURFACE_REACH;
  for (Level& level : levels) {
    // Only the coarsest level grows its fill inwards and needs the depths afterwards.
    if (&level != &levels.back()) std::vector<int32_t>().swap(level.depth);
    const double scale = &level == &levels.front() && &level != &levels.back() ? FULL_SIZE_REACH : 1.0;
    level.limitReach = static_cast<int>(scale * reach * (level.deepest + side));
  }
  return levels;
}

// Whether a patch of the given radius fits somewhere wholly outside the level's holes.
bool PatchFits(const Level& level, int radius) {
  std::atomic<bool> fits{false};
  ForPatchSums(level.w, level.h, radius, [&](size_t i) { return int32_t(level.hole[i]); },
               [&](size_t, int32_t holes) {
                 if (!holes) fits.store(true, std::memory_order_relaxed);
               });
  return fits.load();
}

// The shrink (a power of two) of a region of `area` pixels with `holes` hole pixels at which it
// could be filled SHRUNK_HEDGE_FILLS times, or 0 where it would take more than MAX_HEDGE_SHRINK.
int HedgeShrink(size_t area, size_t holes) {
  for (int shrink = 2; shrink <= MAX_HEDGE_SHRINK; shrink *= 2) {
    const size_t cells = size_t(shrink) * size_t(shrink);
    if (area / cells <= HEDGE_AREA / SHRUNK_HEDGE_FILLS && holes / cells <= HEDGE_HOLES / SHRUNK_HEDGE_FILLS) {
      return shrink;
    }
  }
  return 0;
}

// Adds to the hole pixels of `full` the low frequencies of the fills' mean less `full`'s own: the
// differences are taken on `shrunk`'s cells (each `shrink` x `shrink` full-size pixels, with
// `full`'s mean over them), blurred there by HEDGE_SIGMA cells and enlarged bilinearly. With a
// shrink of 1 the fills are of `full`'s own size.
template <class Fill>
void ShiftToMean(Level& full, const Level& shrunk, int shrink, int fills, const Fill& fill) {
  const int sw = shrunk.w, sh = shrunk.h;
  // The sums over the fills, three a cell of the holes' bounds grown by the blur's reach: outside
  // the holes all fills are alike, and the difference to blur is 0.
  const HoleBounds b = FindHoleBounds(shrunk);
  if (b.right < 0) return;
  const int reach = static_cast<int>(std::ceil(3 * HEDGE_SIGMA));
  const int left = std::max(0, b.left - reach), top = std::max(0, b.top - reach);
  const int bw = std::min(sw - 1, b.right + reach) - left + 1, bh = std::min(sh - 1, b.bottom + reach) - top + 1;
  std::vector<float> sum(size_t(bw) * bh * 3, 0.f);
  std::vector<float> kernel(size_t(2 * reach + 1));
  float total = 0.f;
  for (int k = -reach; k <= reach; ++k) total += kernel[size_t(k + reach)] = std::exp(-float(k * k) / (2.f * HEDGE_SIGMA * HEDGE_SIGMA));
  for (float& k : kernel) k /= total;
  // The difference of the mean to the full-size fill, blurred along rows, then down columns.
  std::vector<float> along(sum.size(), 0.f);
  ForRows(bh, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < bw; ++x) {
        const size_t c = size_t(y + top) * sw + (x + left);
        float* cell = &sum[(size_t(y) * bw + x) * 3];
        if (!shrunk.hole[c]) continue;
        float own[3] = {0.f, 0.f, 0.f};
        const int fy0 = (y + top) * shrink, fx0 = (x + left) * shrink;
        const int fy1 = std::min(full.h, fy0 + shrink), fx1 = std::min(full.w, fx0 + shrink);
        for (int fy = fy0; fy < fy1; ++fy) {
          for (int fx = fx0; fx < fx1; ++fx) {
            const uint32_t p = full.px[size_t(fy) * full.w + fx];
            for (int k = 0; k < 3; ++k) own[k] += float((p >> (8 * k)) & 0xFF);
          }
        }
        const float pixels = float((fy1 - fy0) * (fx1 - fx0));
        for (int k = 0; k < 3; ++k) {
          own[k] /= pixels;
          cell[k] = own[k];
        }
        for (int f = 0; f < fills; ++f) {
          const uint32_t p = fill(f)[c];
          for (int k = 0; k < 3; ++k) cell[k] += float((p >> (8 * k)) & 0xFF);
        }
        for (int k = 0; k < 3; ++k) cell[k] = cell[k] / float(fills + 1) - own[k];
      }
      for (int x = 0; x < bw; ++x) {
        float* out = &along[(size_t(y) * bw + x) * 3];
        for (int j = std::max(0, x - reach); j <= std::min(bw - 1, x + reach); ++j) {
          const float* in = &sum[(size_t(y) * bw + j) * 3];
          const float weight = kernel[size_t(j - x + reach)];
          for (int k = 0; k < 3; ++k) out[k] += weight * in[k];
        }
      }
    }
  });
  std::vector<float>& blurred = sum;
  ForRows(bh, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < bw; ++x) {
        float* out = &blurred[(size_t(y) * bw + x) * 3];
        std::fill(out, out + 3, 0.f);
        for (int j = std::max(0, y - reach); j <= std::min(bh - 1, y + reach); ++j) {
          const float* in = &along[(size_t(j) * bw + x) * 3];
          const float weight = kernel[size_t(j - y + reach)];
          for (int k = 0; k < 3; ++k) out[k] += weight * in[k];
        }
      }
    }
  });
  // Each hole pixel takes the shift of the cells around its centre; the cells beyond the bounds
  // shift nothing.
  const auto at = [&](int x, int y, int k) {
    x -= left;
    y -= top;
    return x < 0 || y < 0 || x >= bw || y >= bh ? 0.f : blurred[(size_t(y) * bw + x) * 3 + size_t(k)];
  };
  // The hole pixels lie in the cells of the holes' bounds.
  const int fromY = b.top * shrink, toY = std::min(full.h, (b.bottom + 1) * shrink);
  const int fromX = b.left * shrink, toX = std::min(full.w, (b.right + 1) * shrink);
  ForRows(toY - fromY, [&](int y0, int y1) {
    for (int y = fromY + y0; y < fromY + y1; ++y) {
      const float sy = std::clamp((y + 0.5f) / float(shrink) - 0.5f, 0.f, float(sh - 1));
      const int ya = static_cast<int>(sy), yb = std::min(ya + 1, sh - 1);
      const float fy = sy - float(ya);
      for (int x = fromX; x < toX; ++x) {
        const size_t i = size_t(y) * full.w + x;
        if (!full.hole[i]) continue;
        const float sx = std::clamp((x + 0.5f) / float(shrink) - 0.5f, 0.f, float(sw - 1));
        const int xa = static_cast<int>(sx), xb = std::min(xa + 1, sw - 1);
        const float fx = sx - float(xa);
        uint32_t p = 0;
        for (int k = 0; k < 3; ++k) {
          const float upper = at(xa, ya, k) * (1 - fx) + at(xb, ya, k) * fx;
          const float lower = at(xa, yb, k) * (1 - fx) + at(xb, yb, k) * fx;
          const long v = std::lround(float((full.px[i] >> (8 * k)) & 0xFF) + (upper * (1 - fy) + lower * fy));
          p |= uint32_t(std::clamp(v, 0L, 255L)) << (8 * k);
        }
        full.px[i] = p;
      }
    }
  });
}

// The fills of a region with patches of the given radius and the others (see HEDGE_AREA and
// SHRUNK_HEDGE_FILLS): the other fills each run on levels of their own, the first on `levels`,
// whose full-size colours then take on the low frequencies of the fills' mean.
bool FillHedged(std::vector<Level>& levels, int radius, bool refill, unsigned threads,
                const std::function<void(double)>& progress, const std::function<bool()>& stopAsked) {
  Level& full = levels[0];
  const size_t holes = static_cast<size_t>(std::count(full.hole.begin(), full.hole.end(), uint8_t(1)));
  const size_t room = std::min(HEDGE_AREA / full.px.size(), HEDGE_HOLES / std::max<size_t>(1, holes));
  int fills = static_cast<int>(std::clamp<size_t>(room, 1, HEDGE_FILLS));
  if (!refill && fills > 1) return Filler(threads, SEED, progress, stopAsked).Run(levels);
  const int shrink = fills == 1 ? HedgeShrink(full.px.size(), holes) : 1;
  if (shrink > 1) fills = 1 + SHRUNK_HEDGE_FILLS;
  // The other fills' picture: the pixels as given, or their shrunk copy, where a narrow known rim
  // can vanish: then there is nothing to hedge with.
  Level given;
  given.w = full.w;
  given.h = full.h;
  if (shrink > 1) {
    given = Shrink(full);
    for (int s = 2; s < shrink; s *= 2) given = Shrink(given);
    if (!PatchFits(given, radius)) fills = 1;
  }
  if (fills == 1 || holes == 0) return Filler(threads, SEED, progress, stopAsked).Run(levels);
  for (Level& level : levels) level.grainPenalty = HEDGED_GRAIN_PENALTY;
  // The other fills (members) run on lanes beside the first, one lane a thread up to one a fill,
  // each on an equal share of the threads; where the copy is shrunk more than twice, its fills are
  // small beside the first, and each lane has one thread. The calling thread's lane, once the first
  // fill is done, takes the members no other lane has started. Each member fills levels of its own,
  // built from the given picture, and keeps only their full-size pixels. Only the calling thread
  // reports progress and asks for a stop.
  struct Member {
    std::vector<uint32_t> px;
    std::atomic<double> done{0.0};
    bool finished = false;
    std::exception_ptr error;
  };
  std::vector<Member> members(size_t(fills - 1));
  // The first fill changes the full-size pixels, never the holes: only the pixels need a copy.
  if (shrink == 1) given.px = full.px;
  const unsigned lanes = std::clamp(threads, 1u, unsigned(fills));
  const unsigned share = shrink > 2 ? 1u : std::max(1u, threads / lanes);
  // The first fill takes the threads the other lanes leave.
  const unsigned firstThreads = threads > share * (lanes - 1) ? threads - share * (lanes - 1) : 1u;
  std::atomic<int> next{1};
  std::atomic<bool> stop{false};
  double firstDone = 0.0;  // the calling thread's alone
  const std::function<bool()> stopped = [&stop] { return stop.load(); };
  const auto report = [&] {
    if (!progress) return;
    double done = firstDone;
    for (const Member& member : members) done += member.done;
    progress(done / fills);
  };
  const std::function<bool()> stopFirst = [&] {
    if (stopAsked && stopAsked()) stop = true;
    return stop.load();
  };
  // A member on another lane looks only at the flag the calling thread sets.
  const auto run = [&](int m, bool here) {
    Member& member = members[size_t(m - 1)];
    const std::function<bool()>& stopMember = here ? stopFirst : stopped;
    try {
      WorkerPool pool(share);
      const WorkerPool::Active active(pool);
      const std::function<void(double)> part = [&](double done) {
        member.done = done;
        if (here) report();
      };
      Level own;
      own.w = given.w;
      own.h = given.h;
      own.px = given.px;
      own.hole = shrink > 1 ? given.hole : full.hole;
      bool finished = true;
      // At full size the first fill has the radius asked for; shrunk, the members take it too.
      const int offset = HEDGE_RADII[shrink > 1 ? m - 1 : m];
      std::vector<Level> levels = Pyramid(std::move(own), std::max(1, radius + offset), stopMember, finished);
      if (finished && levels[0].sources == 0) {
        // No patch of that size fits: the member fills as the first does, with a seed of its own.
        Level again;
        again.w = given.w;
        again.h = given.h;
        again.px = std::move(levels[0].px);
        again.hole = std::move(levels[0].hole);
        levels = Pyramid(std::move(again), radius, stopMember, finished);
      }
      for (Level& level : levels) level.grainPenalty = HEDGED_GRAIN_PENALTY;
      member.finished = finished && Filler(share, SEED ^ (0x1234567ull * uint64_t(m)), part, stopMember).Run(levels);
      if (member.finished) member.px = std::move(levels[0].px);
    } catch (...) {
      member.error = std::current_exception();
      stop = true;
    }
  };
  const auto lane = [&](bool here) {
    for (int m; !stop && (m = next++) < fills;) run(m, here);
  };
  // The other lanes are waited for with a look for a stop every few milliseconds; on every way
  // out, an error in the first fill among them, they are stopped and joined.
  bool finished = false;
  BesideLanes(
      lanes, stop, [&] { lane(false); },
      [&] {
        {
          WorkerPool pool(firstThreads);
          const WorkerPool::Active active(pool);
          const std::function<void(double)> part = [&](double done) {
            firstDone = done;
            report();
          };
          finished = Filler(firstThreads, SEED, part, stopFirst).Run(levels);
        }
        if (finished) lane(true);
      },
      [&] {
        if (stopFirst()) return true;
        report();
        return false;
      });
  for (const Member& member : members) {
    if (member.error) std::rethrow_exception(member.error);
    finished = finished && member.finished;
  }
  // A stop asked while the last lanes ended is honoured too.
  if (!finished || stop) return false;
  ShiftToMean(full, shrink > 1 ? given : full, shrink, fills - 1,
              [&](int f) -> const std::vector<uint32_t>& { return members[size_t(f)].px; });
  return true;
}

}  // namespace

bool PatchFill(PatchFillArea& area, int patchSize, unsigned threads, const std::function<void(double)>& progress,
               const std::function<bool()>& stopAsked) {
  WorkerPool pool(std::max(1u, threads));
  const WorkerPool::Active active(pool);
  const int radius = std::max(1, patchSize / 2);
  Level full;
  full.w = area.width;
  full.h = area.height;
  full.px = std::move(area.pixels);
  full.hole.resize(area.holes.size());
  for (size_t i = 0; i < area.holes.size(); ++i) full.hole[i] = area.holes[i] ? 1 : 0;
  ContinueLines(full.w, full.h, full.px, full.hole, radius, threads);
  // The preparation of a large region takes a while too: a stop is looked for between its steps.
  bool finished = true;
  std::vector<Level> levels = Pyramid(std::move(full), radius, stopAsked, finished);
  if (finished && levels[0].sources == 0) {
    // No patch fits wholly outside the holes: the smooth fill is all there is.
    finished = SmoothFill(levels[0], nullptr, stopAsked);
  } else if (finished) {
    finished = FillHedged(levels, radius, area.refill, threads, progress, stopAsked);
  }
  area.pixels = std::move(levels[0].px);
  return finished;
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
