// Frame preparation of effect runs: the words of the preparation table and the common preparation.
#pragma once

#include "GlimraCore/Export.h"
#include "GlimraCore/IGlimraUndo.h"
#include "Platform/Bedrock/Property.h"
#include "Platform/Bedrock/Statistics.h"
#include "Proc/Interfaces/IDataVideo.h"

#include <cstdint>
#include <string>

namespace Zentor {
namespace Glimra {
namespace Helpers {

class GLIMRA_CORE_API CommonHelper {
 public:
  static const std::string APPLY_WITH_MASK;
  static const std::string APPLY_AND_SET_MASK;
  static const std::string APPLY_STOP;

  // Records mode in the helper node and moves the undo-set flag out of the preset copy.
  static void PrepareFramesCommon(Core::PerformanceTimer& timer, const GlimraUndoPtr& undo, Proc::DataVideoPtr& first,
                                  Proc::DataVideoPtr& second, Core::Property& info, const std::string& mode);
  // After the preset's effect made a w2 x h2 picture of a w x h one: the pixel map that saving
  // hands to the metadata (IImageMetadata::PIXEL_MAP) follows a turn, flip, crop or resize, and is
  // lost by any other change of size.
  static void FollowPixelMap(Core::Property& info, const Core::Property& preset, uint32_t w, uint32_t h, uint32_t w2,
                             uint32_t h2);
};

}  // namespace Helpers
}  // namespace Glimra
}  // namespace Zentor
