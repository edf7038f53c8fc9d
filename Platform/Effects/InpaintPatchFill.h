// Inpainting by multi-scale patch matching, run on regions around the holes.
#pragma once

#include "Platform/Effects/EffectBase.h"
#include "Proc/Interfaces/IEffectInpaint.h"

#include <vector>

namespace Zentor {
namespace Proc {
namespace Effects {

// A pixel rectangle, right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  double Area() const { return double(Width()) * double(Height()); }
};

// A region filled on its own: the holes it fills and the picture around them.
struct InpaintRegion {
  Box holes;  // bounding box of the hole pixels
  Box roi;    // holes grown by the context margin, inside the picture
  int thickness = 0;  // of the thickest hole in it: its hole pixels over its box's longer side
  int margin = 0;     // by which holes were grown (before the picture's edges cut roi)
};

// Groups the hole pixels (non-zero mask bytes) into regions whose context rectangles do not
// overlap. lookupSize scales the margin (see InpaintPatchFill). Empty when the mask has no hole.
std::vector<InpaintRegion> FindInpaintRegions(const IDataVideo& mask, double lookupSize);

// How a region is filled: in pieces, one after another, each a picture of its own around the hole
// pixels it writes, with those of the pieces before it filled and those of the pieces after it
// holes still. Holes far apart in a region (specks of dust, strokes here and there) are pieces of
// their own, each with its nearer neighbours; a thin hole that runs across the picture (a wire, a
// net of them) is cut into squares of 4 margins of its thickness, with their neighbours where that
// costs no more (first only while the joined picture stays small). Such pieces are taken where
// their pictures together are at most two thirds of the region's, or, where all are small and
// their holes thin, twice a region of over 2 M pixels (filled whole, most of its work would span
// its picture); else a region is one piece. Where the holes are thin, pieces that overlap none
// before them come first, then those that overlap only these, and so on, so that most are filled
// side by side.
class InpaintPlan {
 public:
  InpaintPlan(const IDataVideo& mask, const InpaintRegion& region, double lookupSize);
  // Their pictures, in the order they are filled, and those pictures' pixels in all.
  const std::vector<Box>& Pieces() const { return pieces_; }
  double Pixels() const;
  // The region's picture.
  const Box& Region() const { return region_; }
  // The piece that writes the region's hole pixel (x, y).
  int Owner(int x, int y) const {
    return owners_.empty() ? 0 : owners_[size_t((y - top_) / side_) * columns_ + size_t((x - left_) / side_)];
  }

 private:
  // Takes the pieces grown around `parts` (the holes of the cells of a grid over the region's
  // holes: cell c's in parts[cellPart[c]], -1 where it holds none), joined where one picture is
  // no larger than two, if they pay.
  bool Split(const InpaintRegion& region, double lookupSize, std::vector<InpaintRegion> parts,
             std::vector<int> cellPart, int left, int top, int side, int columns);

  Box region_;
  std::vector<Box> pieces_;
  // The piece of each cell of the grid, none when the region is one piece.
  int left_ = 0, top_ = 0, side_ = 1, columns_ = 0;
  std::vector<int> owners_;
};

// The context margin around a hole box: at least 64 pixels, else the hole's size (the geometric
// mean of its sides, but at most 4 times its thickness) times 1 at LOOKUP_SIZE 15 or below, rising
// linearly to 4 at 100. A long thin hole (a wire, a pole, a ring) finds its sources beside it; a
// margin of its length took in most of the picture, at the cost of time and memory only.
int ContextMargin(const Box& holes, int thickness, double lookupSize);

// Picture: RGB24, BGRA or BGR0 (alpha and padding carried through). Second input: a GRAY8 mask of
// the picture's size; non-zero bytes mark the pixels to fill. Only those pixels change. Each region
// is filled by PatchFill on all cores; the same input gives the same bytes on any number of cores.
// Progress goes to the controller (maximum 1000); CheckForStop aborts the run and leaves the frame
// unchanged.
class InpaintPatchFill final : public TwoInputEffect<IEffectInpaint> {
 public:
  InpaintPatchFill() : TwoInputEffect<IEffectInpaint>(ImplNames::GMIC) {}

 protected:
  void ProcessInternal(DataVideoPtr& frame, const DataVideoPtr& mask) override;
  void ReadSettings(const Core::Property& settings) override;
  void WriteSettings(Core::Property& settings) const override;

 private:
  unsigned patchSize_ = 9;
  double lookupSize_ = 15.0;
};

}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
