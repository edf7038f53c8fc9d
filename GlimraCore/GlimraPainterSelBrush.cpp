/*
 * Two selection painters set up the same way: each is a GlimraPainterBrush that lays the selection
 * colour on blended areas and paints with the default coefficient. The brush passes
 * PixelRule::RAISE and the eraser PixelRule::CLEAR to PaintStroke, and both hand the stroke to
 * CommitMask on Save.
 */
#include "GlimraCore/GlimraPainterSelBrush.h"

namespace Zentor {
namespace Glimra {

GlimraPainterSelBrush::GlimraPainterSelBrush(const GlimraBrushPtr& brush, const GlimraUndoPtr& undo,
                                             const Proc::TwoInputEffectPtr& blend,
                                             const Proc::OneInputEffectPtr& alphaExtractor,
                                             const Proc::TwoInputEffectPtr& alphaInserter)
    : GlimraPainterBrush(false, brush, undo, blend, alphaExtractor, alphaInserter) {
  // The selection colour is made for each blended area only, never over the whole picture.
  laysColor_ = true;
  color_ = GlimraPainterSelBrush::SELECTION_COLOR;
}

PaintPatch GlimraPainterSelBrush::Paint(uint32_t x, uint32_t y) {
  return PaintStroke(x, y, IGlimraBrush::DEFAULT_COEFFICIENT, PixelRule::RAISE, true);
}

void GlimraPainterSelBrush::Save() {
  CommitMask();
}

// Same setup as the brush above; only the pixel rule passed in Paint differs.
GlimraPainterSelEraser::GlimraPainterSelEraser(const GlimraBrushPtr& brush, const GlimraUndoPtr& undo,
                                               const Proc::TwoInputEffectPtr& blend,
                                               const Proc::OneInputEffectPtr& alphaExtractor,
                                               const Proc::TwoInputEffectPtr& alphaInserter)
    : GlimraPainterBrush(false, brush, undo, blend, alphaExtractor, alphaInserter) {
  laysColor_ = true;
  color_ = GlimraPainterSelBrush::SELECTION_COLOR;
}

// CLEAR where the brush uses RAISE; the coefficient and the final flag are the same.
PaintPatch GlimraPainterSelEraser::Paint(uint32_t x, uint32_t y) {
  return PaintStroke(x, y, IGlimraBrush::DEFAULT_COEFFICIENT, PixelRule::CLEAR, true);
}

void GlimraPainterSelEraser::Save() {
  CommitMask();
}

}  // namespace Glimra
}  // namespace Zentor
