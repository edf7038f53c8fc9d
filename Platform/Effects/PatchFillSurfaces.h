// The two surfaces the holes' border may show: which of them each pixel belongs to, and the
// smooth first fill that keeps them apart.
#pragma once

#include "Platform/Bedrock/Export.h"
#include "Platform/Effects/PatchFillLevel.h"

namespace Zentor {
namespace Proc {
namespace Effects {
namespace PatchFillInternals ZENTOR_LOCAL {

// Two surfaces on the holes' border, when its colours fall into two well-separated groups: each
// known pixel gets the nearer group's number, each hole pixel one from the boundary between them
// continued across the holes (see JoinCrossings).
void FindSurfaces(Level& level);

// Where the holes have surfaces, the smooth first fill is moved towards one of each surface's hole
// pixels from that surface's known pixels only: the start then already parts the surfaces where
// their labels do, and still hedges where the labels are wrong. The two surfaces' smooth fills
// read no hole pixel and are independent: they run side by side.
void SmoothFillBySurface(Level& level, unsigned threads);

}  // namespace PatchFillInternals
}  // namespace Effects
}  // namespace Proc
}  // namespace Zentor
