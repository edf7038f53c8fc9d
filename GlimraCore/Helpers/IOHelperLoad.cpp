/*
 * Prepares a loaded frame and its information tree from the image's EXIF tags.
 * LoadPrepareOrientation turns and flips the frame upright and records, under the replace
 * settings, the pixel map and a normal orientation for the saved file. LoadPrepareResolution and
 * LoadPrepareCompression write dots per inch and a save compression choice into the tree's
 * pass-through group. All three read tags through LookUp and parse numeric codes with ParseCode,
 * doing nothing, or falling back, when a tag is absent or unreadable.
 */
#include "GlimraCore/Helpers/IOHelper.h"

#include "Core/Interfaces/Property.h"
#include "GlimraCore/Helpers/FormatHelpers.h"
#include "GlimraCore/Helpers/ResizeHelper.h"
#include "GlimraCore/IGlimraCore.h"
#include "GlimraCore/Settings.h"
#include "Platform/Bedrock/Ratio.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/ImageTags/PixelMap.h"
#include "Proc/Interfaces/IFlip.h"
#include "Proc/Interfaces/IRotate.h"

#include <glog/logging.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <utility>

namespace Zentor {
namespace Glimra {
namespace Helpers {

using Proc::IImageMetadata;

namespace Tiff = Settings::SaveOptions::Tiff;

// Keys are EXIF compression codes; a code not listed here leaves the save settings without a
// compression choice.
const std::map<int, std::string> IOHelper::s_exif2FFCompressionMapping = {
    {1, Tiff::VAL_COMPRESSION_ALGORITHM_RAW},       {2, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {5, Tiff::VAL_COMPRESSION_ALGORITHM_LZW},       {32766, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32771, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS}, {32773, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32809, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS}, {32896, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32908, Tiff::VAL_COMPRESSION_ALGORITHM_LZW},   {32946, Tiff::VAL_COMPRESSION_ALGORITHM_DEFLATE},
    {34676, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
};

namespace {

// The text of an EXIF image tag; false when the file has none.
bool LookUp(const Proc::ImageMetadataPtr& metadata, const char* tag, std::string& text) {
  // A null metadata pointer counts as a missing tag.
  if (!metadata) return false;
  const Core::Property entry = metadata->GetTag(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE, tag);
  if (Core::IsEmptyProperty(entry)) return false;
  text.clear();
  // A tag that exists but has no text value still returns true, with text left empty; ParseCode
  // then refuses it.
  if (entry.GetType() == PT_GROUP && entry.ChildExists(IImageMetadata::TEXT_VALUE)) {
    text = Core::PropertyValueToString(entry[IImageMetadata::TEXT_VALUE]);
  }
  return true;
}

// The effect comes from the factory's default implementation and works on frame through the
// reference.
void RunEffect(const char* classId, const Core::Property& settings, Proc::DataVideoPtr& frame) {
  Proc::OneInputEffectPtr effect =
      Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(classId, Proc::ImplNames::DEFAULT);
  effect->SetSettings(settings);
  effect->Process(frame);
}

void Rotate(Proc::DataVideoPtr& frame, long long angle) {
  Core::Property settings(Proc::IRotate::CLASS_ID);
  settings.SetChildT(Conf::IPreset::KEY_CLASS_ID, std::string(Proc::IRotate::CLASS_ID));
  settings.SetChildT(Proc::IRotate::ANGLE, angle);
  RunEffect(Proc::IRotate::CLASS_ID, settings, frame);
}

void Flip(Proc::DataVideoPtr& frame, bool horizontal) {
  Core::Property settings(Proc::IFlip::CLASS_ID);
  settings.SetChildT(Conf::IPreset::KEY_CLASS_ID, std::string(Proc::IFlip::CLASS_ID));
  settings.SetChildT(Proc::IFlip::MODE_HORIZ, horizontal);
  // Exactly one of the two modes is set.
  settings.SetChildT(Proc::IFlip::MODE_VERT, !horizontal);
  RunEffect(Proc::IFlip::CLASS_ID, settings, frame);
}

// The group that resolution and compression are both written into.
Core::Property& PassThrough(Core::Property& tree) { return tree.SetChild(IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS); }

}  // namespace

// Accepts one optional sign and then digits only, with no spaces; "", "+" and "-" give false and
// leave out untouched.
bool IOHelper::ParseCode(const std::string& text, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c)) return false;
    value = value * 10 + (c - '0');
    // The limit is 2^31 rather than 2^31 - 1 so that "-2147483648" still parses; "2147483648"
    // passes here and is refused after the sign is applied.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return false;
  out = static_cast<int>(value);
  return true;
}

double IOHelper::ParseResolution(const std::string& text) {
  boost::rational<long long> ratio;
  if (!Core::RatioFromString(text, ratio)) return DEFAULT_RESOLUTION;
  long long num = ratio.numerator();
  long long den = ratio.denominator();
  // Zero, negative and unparsable resolutions are unusable for printing and resizing.
  if (num <= 0 || den <= 0) return DEFAULT_RESOLUTION;
  // Some writers store the reciprocal (1/300 for 300 dots).
  if (den > num) std::swap(num, den);
  // "1/300" and "300" both give 300.0; "72" gives 72.0.
  return static_cast<double>(num) / static_cast<double>(den);
}

void IOHelper::LoadPrepareOrientation(Core::Property& tree, Proc::DataVideoPtr& frame,
                                      const Proc::ImageMetadataPtr& metadata) {
  std::string text;
  if (!LookUp(metadata, IImageMetadata::TAG_ORIENTATION, text)) return;
  int orientation = 0;
  // Orientation 1 (already upright), 0 and codes outside 2..8 leave the frame and tree unchanged.
  if (!ParseCode(text, orientation) || orientation < 2 || orientation > 8) return;

  struct Turn {
    long long angle;  // 0: none
    int flip;         // 0 none, 1 horizontal, 2 vertical
  };
  // Indexed by orientation, so entries 0 and 1 never act. The rotation runs before the flip:
  // orientation 5 turns by 270 and then flips vertically.
  static const Turn turns[9] = {{0, 0}, {0, 0}, {0, 1}, {180, 0}, {0, 2}, {270, 2}, {90, 0}, {90, 2}, {270, 0}};
  const Turn& turn = turns[orientation];
  // The saved file's metadata follows its pixels from the file's own layout.
  Proc::PixelMap map;
  if (turn.angle != 0) {
    // The map takes the frame's size before each step, so the flip below sees the already rotated
    // sides.
    map.Turn(turn.angle, frame->GetWidth(), frame->GetHeight());
    Rotate(frame, turn.angle);
  }
  if (turn.flip != 0) {
    map.Flip(turn.flip == 1, turn.flip == 2, frame->GetWidth(), frame->GetHeight());
    Flip(frame, turn.flip == 1);
  }

  // Without the normal orientation here, a viewer would turn the saved, already upright pixels a
  // second time.
  Core::Property& replace = tree.SetChild(IImageMetadata::REPLACE_SETTINGS);
  map.Write(replace);
  replace.SetChildT(IImageMetadata::GetKey(IImageMetadata::FAMILY_EXIF, IImageMetadata::GROUP_IMAGE,
                                           IImageMetadata::TAG_ORIENTATION),
                    std::string(IImageMetadata::VAL_ORIENTATION_NORMAL));
}

void IOHelper::LoadPrepareResolution(Core::Property& tree, const std::string& path, const std::string& codecId,
                                     const Proc::ImageMetadataPtr& metadata) {
  std::string unit;
  int unitCode = 0;
  // A missing or unparsable unit counts as 0, which keeps the value as dots per inch.
  if (!LookUp(metadata, IImageMetadata::TAG_RESOLUTION_UOM, unit) || !ParseCode(unit, unitCode)) unitCode = 0;
  std::string text;
  // Unit 1 gives only the pixels' aspect (1 x 1 mostly), no print resolution.
  if (unitCode == 1 || (!LookUp(metadata, IImageMetadata::TAG_XRESOLUTION, text) &&
                        !LookUp(metadata, IImageMetadata::TAG_YRESOLUTION, text))) {
    text = FormatHelper::Create(codecId, path)->GetResolution();
  }
  // An empty result from the tag or the format helper falls back to 72 dots per inch.
  if (text.empty()) text = FormatHelper::RESOLUTION_72PPI;
  double value = ParseResolution(text);
  // For example 118.11 dots per centimetre becomes about 300 dots per inch.
  if (unitCode == 3) value *= 2.54;  // dots per centimetre
  PassThrough(tree).SetChildT(ResizeHelper::RESOLUTION, value);
}

void IOHelper::LoadPrepareCompression(Core::Property& tree, const Proc::ImageMetadataPtr& metadata) {
  std::string text;
  if (!LookUp(metadata, IImageMetadata::TAG_COMPRESSION, text)) return;
  int code = 0;
  // An unreadable code becomes 0, which the mapping never holds, so nothing is written.
  if (!ParseCode(text, code)) code = 0;
  const auto it = s_exif2FFCompressionMapping.find(code);
  if (it == s_exif2FFCompressionMapping.end()) return;
  PassThrough(tree)
      .SetChild(Settings::FORMAT_SAVE_SETTINGS)
      .SetChildT(IImageMetadata::TAG_COMPRESSION, it->second);
}

}  // namespace Helpers
}  // namespace Glimra
}  // namespace Zentor
