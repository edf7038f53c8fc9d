// The tone stages after the matching: the fill follows the tone of the holes' border, and the
// pieces copied from different sources meet with no seam.
#pragma once

#include "Platform/Bedrock/Export.h"
#include "Platform/Effects/PatchFillLevel.h"

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals ZENTOR_LOCAL {

// The holes of a level within their bounds (1 where a hole, a row of the bounds after the other),
// and the runs along each row of the hole pixels and of the pixels within one of them.
struct HoleCells {
  HoleBounds bounds;
  std::vector<uint8_t> holes;
  RowRuns holeRuns, near;
};

HoleCells FindHoleCells(const Level& level, unsigned threads);

// The fill is shifted by a smooth correction: on the known pixels next to the holes it is the
// difference between the picture and what the matches say there, and inside the holes the
// smoothest surface through those values (a blend in the gradient domain, with the fill's own
// gradients kept). Tone and brightness then follow the border with no seam.
void BlendIntoBorder(Level& level, const HoleCells& cells, unsigned threads);

// Where neighbouring hole pixels were copied from different places, the step between them is
// taken as the mean of what the two sources show there, elsewhere as the fill has it; the holes
// are then made to follow those steps from their border on (a Poisson solve, started from the
// fill). Patches from sources of a slightly different tone then meet with no seam.
void KnitSeams(Level& level, const HoleCells& cells, unsigned threads);

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
