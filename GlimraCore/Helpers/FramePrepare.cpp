/*
 * Checks and rewrites the settings tree of an effect run before the effect gets it, with one
 * PrepareFrames for each kind of effect. The crop and resize helpers first call
 * PrepareFramesCommon. It refuses rotations without an angle and flips without a direction,
 * records the mode in the helper node and moves the undo-set flag there from the first image
 * preset. The crop, resize and inpaint helpers then check their preset and rewrite it or the
 * metadata replacement node, or raise an exception; the blend helper converts the second frame
 * instead. FollowPixelMap carries the saved pixel map through a geometry change.
 */
#include "GlimraCore/Helpers/FramePrepare.h"

#include "Core/Interfaces/Exception.h"
#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraExceptions.h"
#include "Platform/Bedrock/Ratio.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "Platform/ImageTags/PixelMap.h"
#include "Proc/Interfaces/IColorSpaceConverter.h"
#include "Proc/Interfaces/IEffectCrop.h"
#include "Proc/Interfaces/IFlip.h"
#include "Proc/Interfaces/IResize.h"
#include "Proc/Interfaces/IRotate.h"

#include <algorithm>
#include <limits>

namespace Zentor {
namespace Glimra {
namespace Helpers {

using Proc::DataVideoPtr;

Core::Property& HelperNode(Core::Property& info) {
  return info[IGlimraDrawer::TAG_EFFECT_SETTINGS][IGlimraDrawer::TAG_EFFECT_SETTINGS_HELPER];
}

Core::Property& PresetCopy(Core::Property& info) {
  return info[IGlimraDrawer::TAG_EFFECT_SETTINGS][IGlimraDrawer::TAG_EFFECT_SETTINGS_IMAGE][size_t(0)];
}

namespace {

// True only when the key exists and holds true; a missing key counts as false.
bool FlagChild(const Core::Property& preset, const char* key) {
  return preset.ChildExists(key) && Core::GetValue<bool>(preset[key]);
}

// A rotation without an angle or a flip without a direction would commit an unchanged picture.
void CheckTurnSettings(const Core::Property& preset) {
  std::string classId;
  Core::GetValue(classId, preset, Conf::IPreset::KEY_CLASS_ID);
  if (classId == Proc::IRotate::CLASS_ID && !preset.ChildExists(Proc::IRotate::ANGLE)) {
    ZENTOR_THROW_DESC(Proc::EffectException, "The rotation settings give no angle");
  }
  if (classId == Proc::IFlip::CLASS_ID && !FlagChild(preset, Proc::IFlip::MODE_HORIZ) &&
      !FlagChild(preset, Proc::IFlip::MODE_VERT)) {
    ZENTOR_THROW_DESC(Proc::EffectException, "The flip settings give no direction");
  }
}

}  // namespace

// The timer, undo store and frames are unused here. The turn check runs before anything is
// written, so a refused rotation or flip leaves info unchanged. The undo-set flag leaves the
// preset whether it is true or false, and reaches the helper node only when it is true.
void CommonHelper::PrepareFramesCommon(Core::PerformanceTimer&, const GlimraUndoPtr&, DataVideoPtr&, DataVideoPtr&,
                                       Core::Property& info, const std::string& mode) {
  CheckTurnSettings(PresetCopy(info));
  Core::Property& helper = HelperNode(info);
  helper.SetChildT(mode, true);
  Core::Property& preset = PresetCopy(info);
  const std::string& undoSet = IGlimraDrawer::TAG_EFFECT_SETTINGS_HELPER_UNDO_SET;
  if (preset.ChildExists(undoSet)) {
    if (Core::GetValue<bool>(preset[undoSet])) helper.SetChildT(undoSet, true);
    preset.RemoveChild(undoSet);
  }
}

// Returns early only for an effect outside the four kinds that kept the size. Otherwise the stored
// map is read, changed for the effect kind and written back: a resize from 1000 x 800 to 500 x 400
// scales by 0.5 both ways, and a crop at offset 100, 50 shifts by -100, -50.
void CommonHelper::FollowPixelMap(Core::Property& info, const Core::Property& preset, uint32_t w, uint32_t h,
                                  uint32_t w2, uint32_t h2) {
  std::string classId;
  Core::GetValue(classId, preset, Conf::IPreset::KEY_CLASS_ID);
  const bool turn = classId == Proc::IRotate::CLASS_ID, flip = classId == Proc::IFlip::CLASS_ID;
  const bool crop = classId == Proc::IEffectCrop::CLASS_ID, resize = classId == Proc::IResize::CLASS_ID;
  if (!turn && !flip && !crop && !resize && w == w2 && h == h2) return;
  Core::Property& replace = info.SetChild(Proc::IImageMetadata::REPLACE_SETTINGS);
  Proc::PixelMap map = Proc::PixelMap::Read(replace);
  if (turn) {
    map.Turn(Core::GetValue<long long>(preset[Proc::IRotate::ANGLE]), w, h);
  } else if (flip) {
    map.Flip(FlagChild(preset, Proc::IFlip::MODE_HORIZ), FlagChild(preset, Proc::IFlip::MODE_VERT), w, h);
  } else if (crop) {
    map.Shift(-Core::GetValue<double>(preset[Proc::IEffectCrop::OFFSET_X]),
              -Core::GetValue<double>(preset[Proc::IEffectCrop::OFFSET_Y]));
  } else if (resize && w > 0 && h > 0) {
    map.Scale(double(w2) / w, double(h2) / h);
  } else {
    // Another kind of effect that changed the size, or a resize from a zero side, drops the map.
    map.Lose();
  }
  map.Write(replace);
}

namespace {

// The crop values as 64-bit numbers; false when one is missing.
bool ReadCropValue(const Core::Property& preset, const char* key, long long& value) {
  if (!preset.ChildExists(key)) return false;
  value = Core::GetValue<long long>(preset[key]);
  return true;
}

}  // namespace

void CropHelper::PrepareFrames(Core::PerformanceTimer& timer, const GlimraUndoPtr& undo, DataVideoPtr& first,
                               DataVideoPtr& second, Core::Property& info, const std::string& mode) {
  CommonHelper::PrepareFramesCommon(timer, undo, first, second, info, mode);
  Core::Property& preset = PresetCopy(info);
  long long offsetX = 0, offsetY = 0, width = 0, height = 0;
  const bool complete = ReadCropValue(preset, Proc::IEffectCrop::OFFSET_X, offsetX) &&
                        ReadCropValue(preset, Proc::IEffectCrop::OFFSET_Y, offsetY) &&
                        ReadCropValue(preset, Proc::IEffectCrop::WIDTH, width) &&
                        ReadCropValue(preset, Proc::IEffectCrop::HEIGHT, height);
  if (!complete || width < 0 || height < 0) {
    ZENTOR_THROW_DESC(CropSettingsException, CropSettingsException::INCOMPLETE_SETTINGS);
  }
  if (!first) ZENTOR_THROW_DESC(GlimraException, "There is no picture to crop");
  // In 64 bits: values beyond the int range cannot wrap round into the picture.
  const long long W = first->GetWidth();
  const long long H = first->GetHeight();
  // Clipped without adding offset and size, which may both be near the largest value.
  const long long x = std::max(offsetX, 0LL);
  // A negative offset takes off the part of the size that lies before the picture, and the rest is
  // capped at what lies past x: picture width 1000, offset -20 and width 500 give x 0 and width
  // 480.
  long long w = width + std::min(offsetX, 0LL);
  if (w > W - x) w = W - x;
  const long long y = std::max(offsetY, 0LL);
  long long h = height + std::min(offsetY, 0LL);
  if (h > H - y) h = H - y;
  const long long intMax = std::numeric_limits<int>::max();
  const long long intMin = std::numeric_limits<int>::min();
  // Values outside the int range are refused, not clipped, and so are offsets below it.
  const bool inRange = offsetX <= intMax && offsetY <= intMax && width <= intMax && height <= intMax &&
                       offsetX >= intMin && offsetY >= intMin;
  // The rectangle covers the whole picture, so nothing is cropped and the helper node is told to
  // stop the run.
  if (inRange && x == 0 && y == 0 && w == W && h == H) {
    HelperNode(info).SetChildT(CommonHelper::APPLY_STOP, true);
    return;
  }
  // The clipped rectangle replaces the preset's values when it starts inside the picture and is
  // not empty. An offset past the edge, or a size that clips to nothing, raises OUT_OF_RANGE.
  if (inRange && y < H && x < W && w > 0 && h > 0) {
    preset.SetChildT(Proc::IEffectCrop::OFFSET_X, x);
    preset.SetChildT(Proc::IEffectCrop::OFFSET_Y, y);
    preset.SetChildT(Proc::IEffectCrop::WIDTH, w);
    preset.SetChildT(Proc::IEffectCrop::HEIGHT, h);
    return;
  }
  ZENTOR_THROW(CropSettingsException() << TagDescription(CropSettingsException::OUT_OF_RANGE)
                                       << TagLevelID(LEVEL_ALERT));
}

// Takes the current selection as the second frame and refuses a run without one. It also refuses a
// selection with more pixels than MAX_SELECTION_PERCENT of the mask's area: for a 1000 x 1000 mask
// the limit is 10000 times that percentage. The mode is not recorded here.
void InpaintHelper::PrepareFrames(Core::PerformanceTimer&, const GlimraUndoPtr& undo, DataVideoPtr&,
                                  DataVideoPtr& second, Core::Property& info, const std::string&) {
  second = undo->GetMask();
  if (!second) ZENTOR_THROW(TooSmallSelectionException() << TagLevelID(LEVEL_ALERT));
  const uint64_t count = undo->GetMaskPixelCount();
  // Below 2^32 x 2^32 x 40 / 100 only when computed in 128 bits; frames are far smaller, but the
  // product of the two sides is widened before the multiplication anyway.
  const unsigned __int128 area = static_cast<unsigned __int128>(second->GetWidth()) * second->GetHeight();
  const unsigned __int128 limit = area * MAX_SELECTION_PERCENT / 100;
  if (count > limit) ZENTOR_THROW(TooLargeSelectionException() << TagLevelID(LEVEL_ALERT));
  HelperNode(info).SetChildT(Proc::ImplNames::NAME, std::string(Proc::ImplNames::GMIC));
}

void ResizeHelper::PrepareFrames(Core::PerformanceTimer& timer, const GlimraUndoPtr& undo, DataVideoPtr& first,
                                 DataVideoPtr& second, Core::Property& info, const std::string& mode) {
  CommonHelper::PrepareFramesCommon(timer, undo, first, second, info, mode);
  Core::Property& preset = PresetCopy(info);
  // Without a usable size the resize would make a one-pixel picture.
  std::string sizeMode;
  if (Core::GetValue(sizeMode, preset, Proc::IResize::FRAME_SIZE_MODE) && sizeMode == Proc::IResize::FRAME_SIZE_SCALE) {
    const char* factor = Proc::IResize::SCALE_FACTOR;
    // The negated comparison also refuses a factor that is not a number.
    if (!preset.ChildExists(factor) || !(Core::GetValue<double>(preset[factor]) > 0.0)) {
      ZENTOR_THROW_DESC(Proc::EffectException, "The resize settings give no positive scale factor");
    }
  } else {
    // Any other mode, or none, needs a width and a height above zero.
    for (const auto& side : {std::make_pair(Proc::IResize::WIDTH, "width"), std::make_pair(Proc::IResize::HEIGHT, "height")}) {
      if (!preset.ChildExists(side.first) || Core::GetValue<long long>(preset[side.first]) <= 0) {
        ZENTOR_THROW_DESC(Proc::EffectException, std::string("The resize settings give no positive ") + side.second);
      }
    }
  }
  // The resolution leaves the preset whatever its value. A positive one goes to the pass-through
  // settings and, as ratio text, to the EXIF X and Y resolution with inches as the unit.
  if (preset.ChildExists(RESOLUTION)) {
    const double dpi = Core::GetValue<double>(preset[RESOLUTION]);
    preset.RemoveChild(RESOLUTION);
    // A resolution that is not positive means nothing to a printer: it is dropped.
    if (dpi > 0.0) {
      info.SetChild(IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS).SetChildT(RESOLUTION, dpi);
      using Proc::IImageMetadata;
      Core::Property& replace = info.SetChild(IImageMetadata::REPLACE_SETTINGS);
      const std::string ratio = Core::StringFromRatio(Core::RatioFromDoubleApprox(dpi, 1000));
      const auto key = [](const char* tag) {
        return IImageMetadata::GetKey(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, tag);
      };
      replace.SetChildT(key(IImageMetadata::TAG_XRESOLUTION), ratio);
      replace.SetChildT(key(IImageMetadata::TAG_YRESOLUTION), ratio);
      replace.SetChildT(key(IImageMetadata::TAG_RESOLUTION_UOM), std::string(IImageMetadata::VAL_RESOLUTION_UOM_PPI));
    }
  }
  // The mask gets a copy of the image settings, so it is resized to the same size, with the method
  // of its first entry set to point.
  Core::Property& effect = info[IGlimraDrawer::TAG_EFFECT_SETTINGS];
  Core::Property& mask = effect.SetChild(IGlimraDrawer::TAG_EFFECT_SETTINGS_MASK);
  mask.CopyDataFrom(effect[IGlimraDrawer::TAG_EFFECT_SETTINGS_IMAGE]);
  mask[size_t(0)].SetChildT(Proc::IResize::METHOD, std::string(Proc::IResize::METHOD_POINT));
}

void BlendHelper::PrepareFrames(Core::PerformanceTimer&, const GlimraUndoPtr&, DataVideoPtr& first,
                                DataVideoPtr& second, Core::Property&, const std::string&) {
  // The second frame is run through the default colour space converter, set to the first frame's
  // pixel format.
  if (!first) ZENTOR_THROW_DESC(GlimraException, "There is no picture to blend onto");
  Proc::OneInputEffectPtr converter = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
      Proc::IColorSpaceConverter::CLASS_ID, Proc::ImplNames::DEFAULT);
  converter->SetSettings(Proc::IColorSpaceConverter::MakeSettings({first->GetPixelFormat()}));
  converter->Process(second);
}

}  // namespace Helpers
}  // namespace Glimra
}  // namespace Zentor
