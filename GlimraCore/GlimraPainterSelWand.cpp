/*
 * Selects a region grown from a clicked point. Paint keeps the last position as the seed, and Save
 * flood-fills the current picture from it in mask mode, with tolerances taken from the brush
 * stamp's width and height. The resulting mask is smoothed by two dilations and a closing on a
 * view cut to the filled area plus four pixels. Every non-zero pixel of it is then set to the
 * default coefficient in a new alpha frame, which goes to the undo store with the filled bounds.
 */
#include "GlimraCore/GlimraPainterSelWand.h"

#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraExceptions.h"
#include "GlimraCore/GlimraUndo.h"
#include "Platform/Bedrock/Statistics.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Proc/Interfaces/IEffectFloodFill.h"
#include "Proc/Interfaces/IEffectMorphology.h"

#include <algorithm>

namespace Zentor {
namespace Glimra {

using Proc::CropInfo;
using Proc::DataVideoPtr;

GlimraPainterSelWand::GlimraPainterSelWand(const GlimraUndoPtr& undo, const GlimraBrushPtr& brush)
    : GlimraPainterImpl(undo), brush_(brush) {}

// Values above INT32_MAX turn negative here, and Save rejects them along with seeds beyond the
// picture.
PaintPatch GlimraPainterSelWand::Paint(uint32_t x, uint32_t y) {
  seedX_ = static_cast<int32_t>(x);
  seedY_ = static_cast<int32_t>(y);
  return EmptyPatch();
}

// Maps 0..50 to itself and 51..100 linearly onto 54..255: 75 gives 50 + (15375 - 10250) / 50 =
// 152, and 100 gives 50 + 205 = 255.
int GlimraPainterSelWand::ConvertFromPct(int percent) {
  // Sizes beyond 100 % mean the widest tolerance.
  const int p = std::clamp(percent, 0, 100);
  return p <= 50 ? p : 50 + (p * 205 - 10250) / 50;
}

void GlimraPainterSelWand::FloodFill(DataVideoPtr& frame) {
  // The stamp's width and height, capped at 100, serve as the lower and upper tolerance
  // percentages: a stamp 30 wide and 80 tall gives DIFF_LOWER 30 and DIFF_UPPER 50 + (16400 -
  // 10250) / 50 = 173.
  const DataVideoPtr stamp = brush_->GetBrush(IGlimraBrush::DEFAULT_COEFFICIENT);
  if (!stamp) ZENTOR_THROW_DESC(PainterException, "The brush has no stamp to read the tolerance from");
  const auto percent = [](uint32_t size) { return static_cast<int>(std::min<uint32_t>(size, 100)); };
  Core::Property settings{std::string(Proc::IEffectFloodFill::CLASS_ID)};
  settings.SetChildT(Proc::IEffectFloodFill::DIFF_LOWER, static_cast<long long>(ConvertFromPct(percent(stamp->GetWidth()))));
  settings.SetChildT(Proc::IEffectFloodFill::DIFF_UPPER, static_cast<long long>(ConvertFromPct(percent(stamp->GetHeight()))));
  settings.SetChildT(Proc::IEffectFloodFill::COLOR, static_cast<long long>(IGlimraBrush::DEFAULT_COEFFICIENT));
  settings.SetChildT(Proc::IEffectFloodFill::SEED_X, static_cast<long long>(seedX_));
  settings.SetChildT(Proc::IEffectFloodFill::SEED_Y, static_cast<long long>(seedY_));
  settings.SetChildT(Proc::IEffectFloodFill::MASK_ONLY, true);
  Proc::OneInputEffectPtr effect = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
      Proc::IEffectFloodFill::CLASS_ID, Proc::ImplNames::DEFAULT);
  effect->SetSettings(settings);
  // Process may replace the frame the pointer holds; Save checks what comes back.
  effect->Process(frame);
}

// One effect object runs both operations; its settings are replaced between them, and each Process
// may replace frame.
void GlimraPainterSelWand::Morph(DataVideoPtr& frame) {
  Core::Property settings{std::string(Proc::IEffectMorphology::CLASS_ID)};
  settings.SetChildT(Proc::IEffectMorphology::OPERATION, std::string(Proc::IEffectMorphology::DILATE));
  settings.SetChildT(Proc::IEffectMorphology::ITERATIONS, 2LL);
  Proc::OneInputEffectPtr effect = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputVideo(
      Proc::IEffectMorphology::CLASS_ID, Proc::ImplNames::DEFAULT);
  effect->SetSettings(settings);
  effect->Process(frame);
  settings.SetChildT(Proc::IEffectMorphology::OPERATION, std::string(Proc::IEffectMorphology::CLOSE));
  settings.SetChildT(Proc::IEffectMorphology::ITERATIONS, 1LL);
  effect->SetSettings(settings);
  effect->Process(frame);
}

void GlimraPainterSelWand::Save() {
  const DataVideoPtr picture = CurrentVideo();
  const uint32_t width = picture->GetWidth();
  const uint32_t height = picture->GetHeight();
  if (seedX_ < 0 || uint32_t(seedX_) >= width || seedY_ < 0 || uint32_t(seedY_) >= height) return;
  Core::PerformanceTimer timer;
  // In mask mode the fill answers a new GRAY8 frame and leaves the picture alone: no copy needed.
  DataVideoPtr frame = picture;
  FloodFill(frame);
  if (frame == picture) ZENTOR_THROW_DESC(Proc::EffectException, "The flood fill did not return a mask");
  if (!frame || frame->GetPixelFormat() != AV_PIX_FMT_GRAY8 || frame->GetWidth() != width ||
      frame->GetHeight() != height) {
    ZENTOR_THROW_DESC(Proc::EffectException, "The flood fill did not return a mask of the picture's size");
  }
  // Two dilations and a closing change nothing further than four pixels from the filled area
  // (the closing's erosion needs a zero ring beyond the three its dilations reach), so they run
  // on that part of the mask alone.
  CropInfo area;
  if (FindBounds(*frame, area)) {
    constexpr uint32_t REACH = 4;
    // Bounds grow by REACH and are clipped to the picture: a fill over columns 2 to 9 (left 2,
    // right 10) in a 100-wide picture gives area.left 0 and area.right 14.
    area.left = area.left > REACH ? area.left - REACH : 0;
    area.top = area.top > REACH ? area.top - REACH : 0;
    area.right = std::min(area.right + REACH, width);
    area.bottom = std::min(area.bottom + REACH, height);
    // The morphology runs on a view limited to area, so frame now has area's size and its (0, 0)
    // is the picture's (area.left, area.top).
    frame = frame->CreateView();
    frame->Limit(area.left, area.top, area.Width(), area.Height());
    Morph(frame);
    if (!frame || frame->GetPixelFormat() != AV_PIX_FMT_GRAY8 || frame->GetWidth() != area.Width() ||
        frame->GetHeight() != area.Height()) {
      ZENTOR_THROW_DESC(Proc::EffectException, "The smoothing of the filled area returned a frame of another shape");
    }
  }
  ++paintedCount_;
  // The current selection with the filled area added: only the selection's bounds are copied.
  const DataVideoPtr current = undo_->GetMask();
  const CropInfo selection = undo_->GetMaskInfo();
  // current and selection are read only to check that the stored selection fits the picture before
  // the alpha frame is built.
  if (current && (current->GetPixelFormat() != AV_PIX_FMT_GRAY8 || current->GetWidth() != width ||
                  current->GetHeight() != height || selection.right > width || selection.bottom > height)) {
    ZENTOR_THROW_DESC(PainterException, "The selection mask does not match the picture");
  }
  const DataVideoPtr alpha = CreateAlpha(false);
  CropInfo r = EmptyRect(width, height);
  CropInfo selected;
  // r is the smoothed mask's non-zero bounds, shifted by area's corner into picture coordinates;
  // with no filled pixel r stays empty and no mask step is added.
  if (!area.IsEmpty() && FindBounds(*frame, selected)) {
    r = CropInfo{area.left + selected.left, area.left + selected.right, area.top + selected.top,
                 area.top + selected.bottom};
    const Proc::Picture& m = frame->GetPicture();
    Proc::Picture& a = alpha->GetPicture();
    for (uint32_t y = r.top; y < r.bottom; ++y) {
      const uint8_t* from = m.data[0] + size_t(y - area.top) * m.linesize[0];
      uint8_t* to = a.data[0] + size_t(y) * a.linesize[0];
      for (uint32_t x = r.left; x < r.right; ++x) {
        // Non-zero mask pixels become the default coefficient; the rest keep what CreateAlpha put
        // there.
        to[x] = from[x - area.left] != 0 ? IGlimraBrush::DEFAULT_COEFFICIENT : to[x];
      }
    }
  }
  const int64_t elapsed = timer.Elapsed();
  paintingTime_ += elapsed;
  totalTime_ += elapsed;
  if (!r.IsEmpty()) undo_->AddMask(alpha, r);
}

}  // namespace Glimra
}  // namespace Zentor
