#include "Platform/Effects/InpaintPatchFill.h"

#include "Platform/Effects/PixelLayout.h"

#include "Platform/Effects/PatchFill.h"

#include <glog/logging.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {

namespace {

constexpr int TILE = 32;
constexpr size_t MAX_GROUPS = 512;
constexpr int MIN_MARGIN = 64;
constexpr double THIN_MARGIN = 4.0;
// See InpaintPieces.
constexpr int SLAB_MARGINS = 4;
constexpr double SLAB_GAIN = 4.0;
constexpr double DEFAULT_LOOKUP = 15.0;
constexpr int PROGRESS_MAXIMUM = 1000;
constexpr unsigned MAX_THREADS = 16;

Box Union(const Box& a, const Box& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Intersect(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The box grown by m on every side, inside `within`.
Box Grown(const Box& box, int m, const Box& within) {
  return {std::max(within.left, box.left - m), std::max(within.top, box.top - m), std::min(within.right, box.right + m),
          std::min(within.bottom, box.bottom + m)};
}

// Sets the region's margin and roi from its holes and thickness.
void Grow(InpaintRegion& region, double lookupSize, int width, int height) {
  region.margin = ContextMargin(region.holes, region.thickness, lookupSize);
  region.roi = Grown(region.holes, region.margin, {0, 0, width, height});
}

// The piece's colours and holes as the patch fill takes them.
PatchFillArea ReadArea(const IDataVideo& picture, const PackedLayout& layout, const IDataVideo& mask,
                       const InpaintPiece& piece) {
  const Box& roi = piece.roi;
  PatchFillArea area;
  area.width = roi.Width();
  area.height = roi.Height();
  area.pixels.resize(size_t(area.width) * area.height);
  area.holes.resize(area.pixels.size());
  const Picture& pp = picture.GetPicture();
  const Picture& mp = mask.GetPicture();
  for (int y = 0; y < area.height; ++y) {
    const uint8_t* s = pp.data[0] + size_t(roi.top + y) * pp.linesize[0] + size_t(roi.left) * layout.bpp;
    const uint8_t* m = mp.data[0] + size_t(roi.top + y) * mp.linesize[0] + roi.left;
    uint32_t* p = &area.pixels[size_t(y) * area.width];
    uint8_t* h = &area.holes[size_t(y) * area.width];
    for (int x = 0; x < area.width; ++x, s += layout.bpp) {
      p[x] = uint32_t(s[layout.r]) | uint32_t(s[layout.g]) << 8 | uint32_t(s[layout.b]) << 16;
      h[x] = m[x] && piece.Along(roi.left + x, roi.top + y) >= piece.from ? 1 : 0;
    }
  }
  return area;
}

// Writes the piece's filled hole pixels into the target.
void StoreArea(const PatchFillArea& area, const InpaintPiece& piece, IDataVideo& target, const PackedLayout& layout) {
  const Box& roi = piece.roi;
  Picture& tp = target.GetPicture();
  for (int y = 0; y < area.height; ++y) {
    uint8_t* t = tp.data[0] + size_t(roi.top + y) * tp.linesize[0] + size_t(roi.left) * layout.bpp;
    const uint32_t* p = &area.pixels[size_t(y) * area.width];
    const uint8_t* h = &area.holes[size_t(y) * area.width];
    for (int x = 0; x < area.width; ++x, t += layout.bpp) {
      if (!h[x] || piece.Along(roi.left + x, roi.top + y) >= piece.to) continue;
      t[layout.r] = static_cast<uint8_t>(p[x]);
      t[layout.g] = static_cast<uint8_t>(p[x] >> 8);
      t[layout.b] = static_cast<uint8_t>(p[x] >> 16);
    }
  }
}

}  // namespace

std::vector<InpaintPiece> InpaintPieces(const IDataVideo& mask, const InpaintRegion& region) {
  const Box& h = region.holes;
  const bool across = h.Width() >= h.Height();
  const int length = std::max(TILE, SLAB_MARGINS * region.margin);
  const int first = across ? h.left : h.top, end = across ? h.right : h.bottom;
  if (end - first <= 2 * length) return {{region.roi}};
  const Picture& mp = mask.GetPicture();
  std::vector<InpaintPiece> pieces;
  double area = 0.0;
  for (int from = first; from < end; from += length) {
    const int to = std::min(end, from + length);
    Box box;
    for (int y = across ? h.top : from; y < (across ? h.bottom : to); ++y) {
      const uint8_t* row = mp.data[0] + size_t(y) * mp.linesize[0];
      for (int x = across ? from : h.left; x < (across ? to : h.right); ++x) {
        if (row[x]) box = Union(box, {x, y, x + 1, y + 1});
      }
    }
    if (box.Empty()) continue;
    const Box roi = Grown(box, region.margin, region.roi);
    pieces.push_back({roi, across, from, to});
    area += double(roi.Width()) * roi.Height();
  }
  if (SLAB_GAIN * area > double(region.roi.Width()) * region.roi.Height()) return {{region.roi}};
  return pieces;
}

int ContextMargin(const Box& holes, int thickness, double lookupSize) {
  if (!(lookupSize > 0.0)) lookupSize = DEFAULT_LOOKUP;
  const double factor = 1.0 + 3.0 * (std::clamp(lookupSize, DEFAULT_LOOKUP, 100.0) - DEFAULT_LOOKUP) / 85.0;
  const double size = std::min(std::sqrt(double(holes.Width()) * double(holes.Height())), THIN_MARGIN * thickness);
  return std::max(MIN_MARGIN, static_cast<int>(std::min(std::ceil(size * factor), double(INT_MAX / 4))));
}

std::vector<InpaintRegion> FindInpaintRegions(const IDataVideo& mask, double lookupSize) {
  const int width = static_cast<int>(mask.GetWidth());
  const int height = static_cast<int>(mask.GetHeight());
  const int tilesX = (width + TILE - 1) / TILE;
  const int tilesY = (height + TILE - 1) / TILE;
  std::vector<Box> tiles(size_t(tilesX) * tilesY);
  std::vector<int> counts(tiles.size(), 0);
  const Picture& mp = mask.GetPicture();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = mp.data[0] + size_t(y) * mp.linesize[0];
    Box* tileRow = &tiles[size_t(y / TILE) * tilesX];
    int* countRow = &counts[size_t(y / TILE) * tilesX];
    for (int x = 0; x < width; ++x) {
      if (!row[x]) continue;
      ++countRow[x / TILE];
      Box& t = tileRow[x / TILE];
      if (t.Empty()) {
        t = {x, y, x + 1, y + 1};
      } else {
        t.left = std::min(t.left, x);
        t.right = std::max(t.right, x + 1);
        t.bottom = y + 1;
      }
    }
  }

  // Holes: 8-connected groups of tiles that hold hole pixels, and their thickness.
  std::vector<InpaintRegion> holes;
  std::vector<char> seen(tiles.size(), 0);
  std::vector<int> stack;
  for (size_t start = 0; start < tiles.size(); ++start) {
    if (seen[start] || tiles[start].Empty()) continue;
    Box box;
    size_t pixels = 0;
    stack.assign(1, static_cast<int>(start));
    seen[start] = 1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      box = Union(box, tiles[i]);
      pixels += size_t(counts[size_t(i)]);
      const int tx = i % tilesX, ty = i / tilesX;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = tx + dx, ny = ty + dy;
          if (nx < 0 || ny < 0 || nx >= tilesX || ny >= tilesY) continue;
          const int n = ny * tilesX + nx;
          if (!seen[n] && !tiles[n].Empty()) {
            seen[n] = 1;
            stack.push_back(n);
          }
        }
      }
    }
    const int thickness = static_cast<int>((pixels + size_t(std::max(box.Width(), box.Height())) - 1) /
                                           size_t(std::max(box.Width(), box.Height())));
    holes.push_back({box, Box{}, thickness});
  }
  if (holes.size() > MAX_GROUPS) {
    InpaintRegion all;
    for (const InpaintRegion& h : holes) {
      all.holes = Union(all.holes, h.holes);
      all.thickness = std::max(all.thickness, h.thickness);
    }
    holes.assign(1, all);
  }

  // Regions whose context rectangles overlap are merged until none do. A merged region's margin
  // follows its thickest hole, so that it is never narrower than any of theirs.
  std::vector<InpaintRegion> regions = holes;
  for (InpaintRegion& r : regions) Grow(r, lookupSize, width, height);
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < regions.size() && !merged; ++i) {
      for (size_t j = i + 1; j < regions.size(); ++j) {
        if (!Intersect(regions[i].roi, regions[j].roi)) continue;
        regions[i].holes = Union(regions[i].holes, regions[j].holes);
        regions[i].thickness = std::max(regions[i].thickness, regions[j].thickness);
        Grow(regions[i], lookupSize, width, height);
        regions.erase(regions.begin() + static_cast<long>(j));
        merged = true;
        break;
      }
    }
  }
  return regions;
}

void InpaintPatchFill::ReadSettings(const Core::Property& settings) {
  if (settings.ChildExists(PATCH_SIZE)) {
    const long long value = Core::GetValue<long long>(settings[PATCH_SIZE]);
    patchSize_ = static_cast<unsigned>(std::clamp<long long>(value, 3, 63)) | 1u;
  }
  if (settings.ChildExists(LOOKUP_SIZE)) lookupSize_ = Core::GetValue<double>(settings[LOOKUP_SIZE]);
}

void InpaintPatchFill::WriteSettings(Core::Property& settings) const {
  settings.SetChildT(PATCH_SIZE, static_cast<long long>(patchSize_));
  settings.SetChildT(LOOKUP_SIZE, lookupSize_);
}

void InpaintPatchFill::ProcessInternal(DataVideoPtr& frame, const DataVideoPtr& maskIn) {
  const IDataVideo& picture = CheckedFrame(frame, "picture");
  const IDataVideo& mask = CheckedFrame(maskIn, "mask");
  const PackedLayout layout = GetPackedLayout(picture.GetPixelFormat());
  if (!layout.Valid() || layout.grey) {
    ThrowEffect("Inpainting is not supported for " + Conf::PixelFormatToTextID(picture.GetPixelFormat()));
  }
  if (mask.GetPixelFormat() != AV_PIX_FMT_GRAY8) ThrowEffect("The inpainting mask must be 8-bit grey");
  if (mask.GetWidth() != picture.GetWidth() || mask.GetHeight() != picture.GetHeight()) {
    ThrowEffect("The inpainting mask has another size than the picture");
  }
  const std::vector<InpaintRegion> regions = FindInpaintRegions(mask, lookupSize_);
  if (regions.empty()) return;

  std::vector<InpaintPiece> pieces;
  for (const InpaintRegion& r : regions) {
    for (const InpaintPiece& piece : InpaintPieces(mask, r)) pieces.push_back(piece);
  }
  double total = 0.0;
  for (const InpaintPiece& p : pieces) total += double(p.roi.Width()) * p.roi.Height();
  LOG(INFO) << "Inpainting of a " << picture.GetWidth() << "x" << picture.GetHeight() << " picture in "
            << regions.size() << " region(s) of " << static_cast<long long>(total) << " pixels in " << pieces.size()
            << " piece(s), patch size " << patchSize_;
  Core::IProgressController* progress = progress_.get();
  if (progress) progress->SetMaximum(PROGRESS_MAXIMUM);
  int reported = 0;
  double done = 0.0;
  const std::function<bool()> stopAsked = [progress] { return progress && progress->CheckForStop(); };

  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
  DataVideoPtr result;
  for (const InpaintPiece& piece : pieces) {
    const double weight = double(piece.roi.Width()) * piece.roi.Height() / total;
    PatchFillArea area;
    try {
      // A slab after the first sees the slabs before it filled; regions do not overlap.
      area = ReadArea(result ? *result : picture, layout, mask, piece);
    } catch (const std::bad_alloc& e) {
      ThrowEffect(std::string("Not enough memory to inpaint the selection: ") + e.what());
    }
    const std::function<void(double)> report = [&](double fraction) {
      const int value = static_cast<int>(PROGRESS_MAXIMUM * std::min(0.999, done + weight * fraction));
      if (progress && value > reported) {
        reported = value;
        progress->SetProgress(value);
      }
    };
    bool finished = false;
    try {
      finished = PatchFill(area, static_cast<int>(patchSize_), threads, report, stopAsked);
    } catch (const std::bad_alloc& e) {
      ThrowEffect(std::string("Not enough memory to inpaint the selection: ") + e.what());
    }
    if (!finished) {
      LOG(INFO) << "Inpainting stopped";
      return;  // the frame stays as it was
    }
    if (!result) result = picture.CreateCopy();
    StoreArea(area, piece, *result, layout);
    done += weight;
  }
  if (progress) progress->SetProgress(PROGRESS_MAXIMUM);
  frame = result;
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
