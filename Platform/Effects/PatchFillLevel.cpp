#include "Platform/Effects/PatchFillLevel.h"

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals {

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
  // Known pixels keep 0: the passes cover the holes' bounds, where all the others lie.
  const HoleBounds bounds = FindHoleBounds(level);
  for (int y = bounds.top; y <= bounds.bottom; ++y) {
    for (int x = bounds.left; x <= bounds.right; ++x) {
      const size_t i = size_t(y) * w + x;
      int32_t v = level.hole[i] ? far : 0;
      if (v) {
        if (x > 0) v = std::min(v, d[i - 1] + 1);
        if (y > 0) {
          v = std::min(v, d[i - w] + 1);
          if (x > 0) v = std::min(v, d[i - w - 1] + 1);
          if (x + 1 < w) v = std::min(v, d[i - w + 1] + 1);
        }
      }
      d[i] = v;
    }
  }
  int32_t thickest = 0;
  for (int y = bounds.bottom; y >= bounds.top; --y) {
    for (int x = bounds.right; x >= bounds.left; --x) {
      const size_t i = size_t(y) * w + x;
      int32_t v = d[i];
      if (v) {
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

void SmoothFill(Level& level) {
  constexpr int PAD = 2;
  cv::Mat paddedColour(level.h + 2 * PAD, level.w + 2 * PAD, CV_8UC3);
  cv::Mat paddedHoles(level.h + 2 * PAD, level.w + 2 * PAD, CV_8UC1);
  const cv::Rect inner(PAD, PAD, level.w, level.h);
  cv::Mat colour = paddedColour(inner);
  cv::Mat holes = paddedHoles(inner);
  for (int y = 0; y < level.h; ++y) {
    uint8_t* c = colour.ptr<uint8_t>(y);
    uint8_t* m = holes.ptr<uint8_t>(y);
    for (int x = 0; x < level.w; ++x) {
      const size_t i = size_t(y) * level.w + x;
      const uint32_t p = level.px[i];
      for (int k = 0; k < 3; ++k) c[3 * x + k] = static_cast<uint8_t>(p >> (8 * k));
      m[x] = level.hole[i] ? 255 : 0;
    }
  }
  cv::copyMakeBorder(colour, paddedColour, PAD, PAD, PAD, PAD, cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
  cv::copyMakeBorder(holes, paddedHoles, PAD, PAD, PAD, PAD, cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
  cv::Mat filled;
  cv::inpaint(paddedColour, paddedHoles, filled, 3, cv::INPAINT_TELEA);
  for (int y = 0; y < level.h; ++y) {
    const uint8_t* c = filled.ptr<uint8_t>(y + PAD) + 3 * PAD;
    for (int x = 0; x < level.w; ++x) {
      const size_t i = size_t(y) * level.w + x;
      if (level.hole[i]) level.px[i] = uint32_t(c[3 * x]) | uint32_t(c[3 * x + 1]) << 8 | uint32_t(c[3 * x + 2]) << 16;
    }
  }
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
      const size_t i = size_t(y) * level.w + x;
      if (level.hole[i]) level.grain[i] = static_cast<uint8_t>(part.px[size_t(y - top) * part.w + (x - left)] & 0xFF);
    }
  }
}

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
