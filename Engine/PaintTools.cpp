/*
 * Keeps the painting mode chosen in the tool buttons and turns each choice into settings for the
 * drawer. Every mode switch goes through ConfigurePainter, which records the mode it replaces,
 * emits CurrentModeChanged and hands the drawer its paint type. The modes that carry a size then
 * go through ConfigureBrush, which stores size and blur, emits BrushSettingsChanged and sends a
 * round brush whose width follows the zoom kept by OnScaleChanged. The remaining calls pass
 * straight to the drawer.
 */
#include "Engine/PaintTools.h"

#include "Core/Interfaces/Exception.h"
#include "Core/Interfaces/Property.h"
#include "GlimraCore/IGlimraBrush.h"

#include <QAbstractButton>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Zentor {
namespace Glimra {

// Every mode ConfigurePainter may receive needs an entry here; a mode without one throws.
const std::map<PaintTools::Mode, std::string> PaintTools::s_paintModes = {
    {BRUSH, IGlimraDrawer::SEL_BRUSH},   {POLYGON, IGlimraDrawer::SEL_POLYGON}, {LASSO, IGlimraDrawer::SEL_LASSO},
    {MAGIC_WAND, IGlimraDrawer::SEL_WAND}, {ERASER, IGlimraDrawer::SEL_ERASER}, {CLONE, IGlimraDrawer::PAINT_CLONE},
    {CROP, EMPTY_DRAWER},
};

PaintTools::PaintTools(IGlimraDrawer& drawer) : drawer_(drawer) {}

void PaintTools::AddControlToGroup(QAbstractButton* button, Mode mode) { buttons_.addButton(button, mode); }

QAbstractButton* PaintTools::GetActiveControl() const { return buttons_.checkedButton(); }

// A blur of -1 keeps the stored blur, which only clone mode uses.
void PaintTools::BrushModeOn(int size) {
  ConfigurePainter(BRUSH);
  ConfigureBrush(size, -1);
}

void PaintTools::PolygonModeOn() { ConfigurePainter(POLYGON); }

void PaintTools::LassoModeOn() { ConfigurePainter(LASSO); }

// The tolerance travels as the brush size and, unlike the other sizes, is sent without zoom
// scaling.
void PaintTools::WandModeOn(int tolerance) {
  ConfigurePainter(MAGIC_WAND);
  ConfigureBrush(tolerance, -1);
}

void PaintTools::EraseModeOn(int size) {
  ConfigurePainter(ERASER);
  ConfigureBrush(size, -1);
}

void PaintTools::CloneModeOn(int size, int blur) {
  ConfigurePainter(CLONE);
  ConfigureBrush(size, blur);
}

void PaintTools::CropModeOn() { ConfigurePainter(CROP); }

void PaintTools::UpdateBrushSize(int size, int blur) { ConfigureBrush(size, blur); }

void PaintTools::OnScaleChanged(double percent) {
  // A zero zoom would make the brush infinitely wide.
  if (!std::isfinite(percent) || percent <= 0.0) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Zoom must be a positive percentage."));
  }
  scalePercent_ = percent;
  // Sends the stored size again so the brush keeps its screen size at the new zoom.
  ConfigureBrush(size_, -1);
}

void PaintTools::ActivateLastPaintTool() {
  if (mode_ != CROP) return;
  // The polygon and the lasso share a button.
  const int id = previousMode_ == POLYGON ? LASSO : previousMode_;
  // A mode with no button registered under its id leaves the mode at crop.
  if (QAbstractButton* button = buttons_.button(id)) button->click();
}

bool PaintTools::HasSelectedArea() const { return drawer_.HasPaintedArea(); }

bool PaintTools::HasChange() const { return drawer_.HasChange(); }

void PaintTools::ClearSelection() { drawer_.PaintReset(); }

void PaintTools::OnResizeSelectedArea(int step) { drawer_.ResizePaintedArea(step); }

void PaintTools::ApplyEffect(const Core::Property& settings) { drawer_.ApplyEffect(settings, false); }

void PaintTools::ConfigurePainter(Mode mode) {
  const auto found = s_paintModes.find(mode);
  if (found == s_paintModes.end()) {
    LOG(ERROR) << "Undefined paint tool.";
    BOOST_THROW_EXCEPTION(std::invalid_argument("Unsupported paint mode.\n" + GetCallStack()));
  }
  // Crop switched on again must still lead back to the tool before it, never to crop itself.
  if (mode != mode_) previousMode_ = mode_;
  mode_ = mode;
  // Listeners hear of the new mode before the drawer is reconfigured.
  emit CurrentModeChanged();

  Core::Property settings(IGlimraDrawer::CLASS_ID);
  settings.SetChildT(IGlimraDrawer::TAG_PAINT_TYPE, found->second);
  if (mode == CLONE) settings.SetChildT(IGlimraDrawer::OPACITY, 100LL);
  drawer_.PaintInit(settings);
}

void PaintTools::ConfigureBrush(int size, int blur) {
  // A size of zero or less is ignored entirely: nothing is stored, emitted or sent.
  if (size <= 0) return;
  size_ = size;
  // Blur is stored only in clone mode and only when given; -1 keeps the last one.
  if (mode_ == CLONE && blur != -1) blur_ = blur;
  const int sentBlur = mode_ == CLONE ? blur_ : 0;
  emit BrushSettingsChanged(size, sentBlur);

  // The brush keeps its size on the screen; the wand's tolerance is no size and is sent as it is.
  // A brush narrower than a picture pixel would paint nothing.
  int64_t width = size;
  if (mode_ != MAGIC_WAND) {
    // Example: size 20 at 200% zoom gives 10 picture pixels and at 50% gives 40; size 1 at 400%
    // truncates to 0 and is raised to 1. The cap at half the int64 range keeps a huge quotient
    // from overflowing the conversion.
    const double scaled = std::trunc(size * (100.0 / scalePercent_));
    constexpr double widest = double(std::numeric_limits<int64_t>::max() / 2);
    width = scaled >= widest ? int64_t(widest) : std::max<int64_t>(1, int64_t(scaled));
  }

  Core::Property brush(IGlimraBrush::CLASS_ID);
  brush.SetChildT(IGlimraBrush::TAG_BRUSH_TYPE, IGlimraBrush::CIRCLE);
  brush.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, static_cast<long long>(width));
  brush.SetChildT(Conf::IFormatCodecVideo::TAG_HEIGHT, static_cast<long long>(width));
  if (mode_ == CLONE) brush.SetChildT(IGlimraBrush::SMOOTH, static_cast<long long>(sentBlur));
  drawer_.SetBrush(brush);
}

}  // namespace Glimra
}  // namespace Zentor
