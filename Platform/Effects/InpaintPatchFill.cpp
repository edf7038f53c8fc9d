#include "Platform/Effects/InpaintPatchFill.h"

#include "Platform/Effects/PixelLayout.h"

#include "Platform/Effects/PatchFill.h"
#include "Platform/Effects/WorkerPool.h"

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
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
// See InpaintPlan.
constexpr int CELL_MARGINS = 4;
constexpr double PART_GAIN = 1.5;
// Pieces are joined first only while the joined picture stays this small: a larger one is filled
// with a hedge, on more threads than it can keep busy.
constexpr double JOINED_PIXELS = 5e5;
// Holes no thicker than this: specks, wires, scratches.
constexpr int THIN_HOLE = 32;
// A region larger than this is filled whole with a hedge, mostly over its whole picture, on all
// threads at once; where its holes are thin (the hedge gains nothing there), pieces no larger than
// JOINED_PIXELS, filled once each and side by side, pay where together they are up to twice its
// size (thousands of specks over a photo).
constexpr double LARGE_REGION_PIXELS = 2e6;
constexpr double LARGE_PART_GAIN = 0.5;
constexpr size_t MAX_CELLS = 1 << 16;
// Pieces whose pictures together exceed this many pixels are each filled once: a small piece is
// else filled several times (see PatchFill), and a selection of many small holes would cost
// several times a fill of the whole picture.
constexpr double REFILLED_PIXELS = 2e6;
constexpr double REFILL_GAIN = 4.0;
// Pieces of at most this many pixels that do not depend on each other are filled side by side,
// each on a share of the threads; larger ones one at a time on all, so that memory stays that of
// one large piece.
constexpr double SIDE_BY_SIDE_PIXELS = 1e6;
constexpr double DEFAULT_LOOKUP = 15.0;
constexpr int PROGRESS_MAXIMUM = 1000;
constexpr unsigned MAX_THREADS = 16;
// A piece's pixels are read and written back in tasks of this many rows.
constexpr int AREA_ROWS = 64;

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

// Sets the region's margin and roi (inside `within`) from its holes and thickness.
void Grow(InpaintRegion& region, double lookupSize, const Box& within) {
  region.margin = ContextMargin(region.holes, region.thickness, lookupSize);
  region.roi = Grown(region.holes, region.margin, within);
}

// A hole's thickness: its pixels over its box's longer side.
int Thickness(const Box& box, size_t pixels) {
  const size_t longer = size_t(std::max(box.Width(), box.Height()));
  return static_cast<int>((pixels + longer - 1) / longer);
}

// Joins the regions whose pictures (inside `within`) overlap, where pays(joined, a, b) holds of the
// region around both, until none is left to join; a joined region's margin follows its thickest
// hole, so that it is never narrower than any of theirs. joined[k], if given, follows where the
// k-th region went.
template <class Pays>
void Join(std::vector<InpaintRegion>& regions, double lookupSize, const Box& within, const Pays& pays,
          std::vector<int>* joined = nullptr) {
  for (InpaintRegion& r : regions) Grow(r, lookupSize, within);
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < regions.size() && !merged; ++i) {
      for (size_t j = i + 1; j < regions.size(); ++j) {
        if (!Intersect(regions[i].roi, regions[j].roi)) continue;
        InpaintRegion both{Union(regions[i].holes, regions[j].holes), Box{},
                           std::max(regions[i].thickness, regions[j].thickness)};
        Grow(both, lookupSize, within);
        if (!pays(both, regions[i], regions[j])) continue;
        regions[i] = both;
        regions.erase(regions.begin() + static_cast<long>(j));
        if (joined) {
          for (int& k : *joined) k = k == int(j) ? int(i) : k > int(j) ? k - 1 : k;
        }
        merged = true;
        break;
      }
    }
  }
}

// The hole pixels inside `area` as 8-connected groups of the picture's TILE x TILE tiles: each
// group's box and thickness (its hole pixels over its box's longer side), and the group of each
// tile over the area, -1 where the tile holds none.
struct HoleTiles {
  Box tiles;
  std::vector<int> group;
  std::vector<InpaintRegion> groups;
  size_t pixels = 0;  // hole pixels
  size_t tiled = 0;   // tiles that hold any
};

HoleTiles FindHoleTiles(const IDataVideo& mask, const Box& area) {
  HoleTiles found;
  found.tiles = {area.left / TILE, area.top / TILE, (area.right + TILE - 1) / TILE, (area.bottom + TILE - 1) / TILE};
  const int tilesX = found.tiles.Width(), tilesY = found.tiles.Height();
  std::vector<Box> tiles(size_t(tilesX) * tilesY);
  std::vector<int> counts(tiles.size(), 0);
  const Picture& mp = mask.GetPicture();
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = mp.data[0] + size_t(y) * mp.linesize[0];
    Box* tileRow = &tiles[size_t(y / TILE - found.tiles.top) * tilesX];
    int* countRow = &counts[size_t(y / TILE - found.tiles.top) * tilesX];
    for (int x = area.left; x < area.right; ++x) {
      if (!row[x]) continue;
      const int t = x / TILE - found.tiles.left;
      ++countRow[t];
      Box& b = tileRow[t];
      if (b.Empty()) {
        b = {x, y, x + 1, y + 1};
      } else {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.bottom = y + 1;
      }
    }
  }
  found.group.assign(tiles.size(), -1);
  std::vector<int> stack;
  for (size_t start = 0; start < tiles.size(); ++start) {
    if (found.group[start] >= 0 || tiles[start].Empty()) continue;
    const int id = static_cast<int>(found.groups.size());
    Box box;
    size_t pixels = 0;
    stack.assign(1, static_cast<int>(start));
    found.group[start] = id;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      box = Union(box, tiles[size_t(i)]);
      pixels += size_t(counts[size_t(i)]);
      ++found.tiled;
      const int tx = i % tilesX, ty = i / tilesX;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = tx + dx, ny = ty + dy;
          if (nx < 0 || ny < 0 || nx >= tilesX || ny >= tilesY) continue;
          const int n = ny * tilesX + nx;
          if (found.group[size_t(n)] < 0 && !tiles[size_t(n)].Empty()) {
            found.group[size_t(n)] = id;
            stack.push_back(n);
          }
        }
      }
    }
    found.groups.push_back({box, Box{}, Thickness(box, pixels)});
    found.pixels += pixels;
  }
  return found;
}

// The piece's colours and holes as the patch fill takes them.
PatchFillArea ReadArea(const IDataVideo& picture, const PackedLayout& layout, const IDataVideo& mask,
                       const InpaintPlan& plan, int piece, unsigned threads) {
  const Box& roi = plan.Pieces()[size_t(piece)];
  PatchFillArea area;
  area.width = roi.Width();
  area.height = roi.Height();
  area.pixels.resize(size_t(area.width) * area.height);
  area.holes.resize(area.pixels.size());
  const Picture& pp = picture.GetPicture();
  const Picture& mp = mask.GetPicture();
  ForRowBands(area.height, AREA_ROWS, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = pp.data[0] + size_t(roi.top + y) * pp.linesize[0] + size_t(roi.left) * layout.bpp;
      const uint8_t* m = mp.data[0] + size_t(roi.top + y) * mp.linesize[0] + roi.left;
      uint32_t* p = &area.pixels[size_t(y) * area.width];
      uint8_t* h = &area.holes[size_t(y) * area.width];
      for (int x = 0; x < area.width; ++x, s += layout.bpp) {
        p[x] = uint32_t(s[layout.r]) | uint32_t(s[layout.g]) << 8 | uint32_t(s[layout.b]) << 16;
        h[x] = m[x] && plan.Owner(roi.left + x, roi.top + y) >= piece ? 1 : 0;
      }
    }
  });
  return area;
}

// Writes the piece's filled hole pixels into the target.
void StoreArea(const PatchFillArea& area, const InpaintPlan& plan, int piece, IDataVideo& target,
               const PackedLayout& layout, unsigned threads) {
  const Box& roi = plan.Pieces()[size_t(piece)];
  Picture& tp = target.GetPicture();
  ForRowBands(area.height, AREA_ROWS, threads, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* t = tp.data[0] + size_t(roi.top + y) * tp.linesize[0] + size_t(roi.left) * layout.bpp;
      const uint32_t* p = &area.pixels[size_t(y) * area.width];
      const uint8_t* h = &area.holes[size_t(y) * area.width];
      for (int x = 0; x < area.width; ++x, t += layout.bpp) {
        if (!h[x] || plan.Owner(roi.left + x, roi.top + y) != piece) continue;
        t[layout.r] = static_cast<uint8_t>(p[x]);
        t[layout.g] = static_cast<uint8_t>(p[x] >> 8);
        t[layout.b] = static_cast<uint8_t>(p[x] >> 16);
      }
    }
  });
}

// A piece of a region's plan, with its picture's size and its wave (see ProcessInternal).
struct Job {
  const InpaintPlan* plan;
  int piece;
  int wave;
  bool refill;  // see PatchFillArea
  const Box& Roi() const { return plan->Pieces()[size_t(piece)]; }
  double Pixels() const { return Roi().Area(); }
};

// Fills pieces into the result, each from the result so far: one at a time on all threads, or
// side by side. Progress counts the pieces' pixels; it is reported, and a stop looked for, on the
// calling thread only.
class PieceRunner {
 public:
  using Report = std::function<void(double)>;
  using Stop = std::function<bool()>;

  PieceRunner(IDataVideo& result, const PackedLayout& layout, const IDataVideo& mask, int patchSize, double total)
      : result_(result), layout_(layout), mask_(mask), patchSize_(patchSize), total_(total) {}

  // False when a stop was asked.
  bool Run(const Job& job, unsigned threads, const Report& report, const Stop& stopAsked) {
    if (!Fill(job, threads, [&](double part) { report((done_ + part * job.Pixels()) / total_); }, stopAsked)) return false;
    done_ += job.Pixels();
    return true;
  }

  // The jobs must not depend on each other. The largest start first, on lanes of an equal share of
  // the threads; the calling thread's lane, once out of jobs, waits for the others with a look for
  // a stop every few milliseconds.
  bool RunSideBySide(std::vector<const Job*> jobs, unsigned threads, const Report& report, const Stop& stopAsked) {
    if (jobs.size() <= 1) return jobs.empty() || Run(*jobs[0], threads, report, stopAsked);
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job* a, const Job* b) { return a->Pixels() > b->Pixels(); });
    const unsigned lanes = std::min<unsigned>(threads, static_cast<unsigned>(jobs.size()));
    const unsigned share = std::max(1u, threads / lanes);
    std::vector<std::atomic<double>> parts(jobs.size());
    for (std::atomic<double>& part : parts) part = 0.0;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failed;
    std::exception_ptr error;
    const auto reportAll = [&] {
      double done = done_;
      for (size_t j = 0; j < jobs.size(); ++j) done += parts[j] * jobs[j]->Pixels();
      report(done / total_);
    };
    const Stop stopHere = [&] {
      if (stopAsked()) stop = true;
      return stop.load();
    };
    const Stop stopped = [&] { return stop.load(); };
    const auto lane = [&](bool here) {
      try {
        for (size_t j; !stop && (j = next++) < jobs.size();) {
          const Report part = [&, j](double fraction) {
            parts[j] = fraction;
            if (here) reportAll();
          };
          if (!Fill(*jobs[j], share, part, here ? stopHere : stopped)) stop = true;
          parts[j] = 1.0;
        }
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failed);
        if (!error) error = std::current_exception();
        stop = true;
      }
    };
    BesideLanes(
        lanes, stop, [&] { lane(false); }, [&] { lane(true); },
        [&] {
          if (stopHere()) return true;
          reportAll();
          return false;
        });
    if (error) std::rethrow_exception(error);
    if (stop) return false;
    for (const Job* job : jobs) done_ += job->Pixels();
    return true;
  }

 private:
  bool Fill(const Job& job, unsigned threads, const Report& part, const Stop& stopAsked) {
    try {
      PatchFillArea area = ReadArea(result_, layout_, mask_, *job.plan, job.piece, threads);
      area.refill = job.refill;
      if (!PatchFill(area, patchSize_, threads, part, stopAsked)) return false;
      StoreArea(area, *job.plan, job.piece, result_, layout_, threads);
      return true;
    } catch (const std::bad_alloc& e) {
      ThrowEffect(std::string("Not enough memory to inpaint the selection: ") + e.what());
    }
  }

  IDataVideo& result_;
  const PackedLayout layout_;
  const IDataVideo& mask_;
  const int patchSize_;
  const double total_;
  double done_ = 0.0;
};

}  // namespace

InpaintPlan::InpaintPlan(const IDataVideo& mask, const InpaintRegion& region, double lookupSize) : region_(region.roi) {
  pieces_.assign(1, region.roi);
  HoleTiles found = FindHoleTiles(mask, region.holes);
  if (found.groups.size() >= 2 && found.groups.size() <= MAX_GROUPS &&
      Split(region, lookupSize, std::move(found.groups), std::move(found.group), found.tiles.left * TILE,
            found.tiles.top * TILE, TILE, found.tiles.Width())) {
    return;
  }
  // Squares of 4 margins of the holes' thickness there, taken as their hole pixels over the tiles'
  // side: a wire's tiles each hold its thickness times their side, so that a net of wires is as
  // thin as one.
  const size_t tiles = found.tiled ? found.tiled : 1;
  const int thickness = static_cast<int>((found.pixels + tiles * TILE - 1) / (tiles * TILE));
  const Box& h = region.holes;
  const int side = CELL_MARGINS * ContextMargin(h, thickness, lookupSize);
  if (std::max(h.Width(), h.Height()) <= 2 * side) return;
  const int columns = (h.Width() + side - 1) / side, rows = (h.Height() + side - 1) / side;
  if (size_t(columns) * size_t(rows) > MAX_CELLS) return;
  std::vector<Box> boxes(size_t(columns) * rows);
  std::vector<size_t> counts(boxes.size(), 0);
  const Picture& mp = mask.GetPicture();
  for (int y = h.top; y < h.bottom; ++y) {
    const uint8_t* row = mp.data[0] + size_t(y) * mp.linesize[0];
    const size_t cellRow = size_t((y - h.top) / side) * columns;
    for (int x = h.left; x < h.right; ++x) {
      if (!row[x]) continue;
      const size_t c = cellRow + size_t((x - h.left) / side);
      boxes[c] = Union(boxes[c], {x, y, x + 1, y + 1});
      ++counts[c];
    }
  }
  std::vector<InpaintRegion> parts;
  std::vector<int> cellPart(boxes.size(), -1);
  for (size_t c = 0; c < boxes.size(); ++c) {
    if (boxes[c].Empty()) continue;
    cellPart[c] = static_cast<int>(parts.size());
    parts.push_back({boxes[c], Box{}, Thickness(boxes[c], counts[c])});
  }
  Split(region, lookupSize, std::move(parts), std::move(cellPart), h.left, h.top, side, columns);
}

double InpaintPlan::Pixels() const {
  double pixels = 0.0;
  for (const Box& p : pieces_) pixels += p.Area();
  return pixels;
}

bool InpaintPlan::Split(const InpaintRegion& region, double lookupSize, std::vector<InpaintRegion> parts,
                        std::vector<int> cellPart, int left, int top, int side, int columns) {
  if (parts.size() < 2 || parts.size() > MAX_GROUPS) return false;
  // Joined first only while the pieces stay small; where that does not pay, without that bound.
  std::vector<int> joined;  // the part each has been joined to
  const auto pays = [&](std::vector<InpaintRegion>& pieces, double most) {
    joined.resize(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p) joined[p] = static_cast<int>(p);
    Join(
        pieces, lookupSize, region.roi,
        [most](const InpaintRegion& both, const InpaintRegion& a, const InpaintRegion& b) {
          return both.roi.Area() <= std::min(a.roi.Area() + b.roi.Area(), most);
        },
        &joined);
    double total = 0.0;
    bool specks = region.roi.Area() > LARGE_REGION_PIXELS;
    for (const InpaintRegion& p : pieces) {
      total += p.roi.Area();
      specks = specks && p.roi.Area() <= JOINED_PIXELS && p.thickness <= THIN_HOLE;
    }
    const double gain = specks ? LARGE_PART_GAIN : PART_GAIN;
    return pieces.size() >= 2 && gain * total <= region.roi.Area();
  };
  std::vector<InpaintRegion> small = parts;
  if (pays(small, JOINED_PIXELS)) {
    parts = std::move(small);
  } else if (!pays(parts, HUGE_VAL)) {
    return false;
  }
  // Where the holes are thin, pieces that overlap none before them in the order go first, and so
  // on: a chain of pieces along a wire is two rounds of pieces side by side, a grid of them four,
  // not one after another. A thicker hole's pieces keep their order: each sees the one before it
  // filled, and a piece that sees neither neighbour filled can smudge where a shape crosses.
  const bool thin =
      std::all_of(parts.begin(), parts.end(), [](const InpaintRegion& p) { return p.thickness <= THIN_HOLE; });
  std::vector<int> round(parts.size(), 0);
  for (size_t p = 0; p < parts.size() && thin; ++p) {
    std::vector<bool> taken;
    for (size_t q = 0; q < p; ++q) {
      if (!Intersect(parts[p].roi, parts[q].roi)) continue;
      if (taken.size() <= size_t(round[q])) taken.resize(size_t(round[q]) + 1, false);
      taken[size_t(round[q])] = true;
    }
    round[p] = static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
  }
  std::vector<int> order(parts.size());
  for (size_t p = 0; p < parts.size(); ++p) order[p] = static_cast<int>(p);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return round[size_t(a)] < round[size_t(b)]; });
  std::vector<int> place(parts.size());
  pieces_.clear();
  for (size_t k = 0; k < order.size(); ++k) {
    place[size_t(order[k])] = static_cast<int>(k);
    pieces_.push_back(parts[size_t(order[k])].roi);
  }
  for (int& c : cellPart) c = c < 0 ? -1 : place[size_t(joined[size_t(c)])];
  owners_ = std::move(cellPart);
  left_ = left;
  top_ = top;
  side_ = side;
  columns_ = columns;
  return true;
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
  std::vector<InpaintRegion> holes = FindHoleTiles(mask, {0, 0, width, height}).groups;
  if (holes.size() > MAX_GROUPS) {
    InpaintRegion all;
    for (const InpaintRegion& h : holes) {
      all.holes = Union(all.holes, h.holes);
      all.thickness = std::max(all.thickness, h.thickness);
    }
    holes.assign(1, all);
  }

  // Regions whose context rectangles overlap are merged until none do.
  std::vector<InpaintRegion> regions = holes;
  Join(regions, lookupSize, {0, 0, width, height}, [](const InpaintRegion&, const InpaintRegion&, const InpaintRegion&) {
    return true;
  });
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

  std::vector<InpaintPlan> plans;
  for (const InpaintRegion& r : regions) plans.emplace_back(mask, r, lookupSize_);
  // Every piece in the order they are filled, and the wave each is filled in: after every piece
  // before it whose picture its own overlaps (only pieces of one region can), beside the others.
  std::vector<Job> jobs;
  double total = 0.0;
  for (const InpaintPlan& plan : plans) {
    const size_t first = jobs.size();
    for (int p = 0; p < static_cast<int>(plan.Pieces().size()); ++p) {
      Job job{&plan, p, 0, true};
      for (size_t j = first; j < jobs.size(); ++j) {
        if (Intersect(jobs[j].Roi(), job.Roi())) job.wave = std::max(job.wave, jobs[j].wave + 1);
      }
      total += job.Pixels();
      jobs.push_back(job);
    }
  }
  LOG(INFO) << "Inpainting of a " << picture.GetWidth() << "x" << picture.GetHeight() << " picture in "
            << regions.size() << " region(s) of " << static_cast<long long>(total) << " pixels in " << jobs.size()
            << " piece(s), patch size " << patchSize_;
  // A region cut into pieces whose pictures are not 4 times smaller than the region's would take
  // longer with its pieces filled several times than in one.
  for (Job& job : jobs) {
    job.refill = jobs.size() == 1 || (total <= REFILLED_PIXELS && (job.plan->Pieces().size() == 1 ||
                                                                  REFILL_GAIN * job.plan->Pixels() <= job.plan->Region().Area()));
  }
  Core::IProgressController* progress = progress_.get();
  if (progress) progress->SetMaximum(PROGRESS_MAXIMUM);
  int reported = 0;
  const std::function<bool()> stopAsked = [progress] { return progress && progress->CheckForStop(); };
  const auto report = [&](double fraction) {
    const int value = static_cast<int>(PROGRESS_MAXIMUM * std::min(0.999, fraction));
    if (progress && value > reported) {
      reported = value;
      progress->SetProgress(value);
    }
  };

  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
  // The pieces read the result so far and write their own hole pixels in it.
  DataVideoPtr result;
  try {
    result = picture.CreateCopy();
  } catch (const std::bad_alloc& e) {
    ThrowEffect(std::string("Not enough memory to inpaint the selection: ") + e.what());
  }
  PieceRunner runner(*result, layout, mask, static_cast<int>(patchSize_), total);
  int waves = 0;
  for (const Job& job : jobs) waves = std::max(waves, job.wave + 1);
  for (int wave = 0; wave < waves; ++wave) {
    std::vector<const Job*> large, small;
    for (const Job& job : jobs) {
      if (job.wave == wave) (job.Pixels() > SIDE_BY_SIDE_PIXELS ? large : small).push_back(&job);
    }
    bool finished = true;
    for (size_t j = 0; j < large.size() && finished; ++j) finished = runner.Run(*large[j], threads, report, stopAsked);
    if (!finished || !runner.RunSideBySide(small, threads, report, stopAsked)) {
      LOG(INFO) << "Inpainting stopped";
      return;  // the frame stays as it was
    }
  }
  if (progress) progress->SetProgress(PROGRESS_MAXIMUM);
  frame = result;
}

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
