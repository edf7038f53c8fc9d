/*
 * A tool built on the empty tool that adds only the wand's cursor picture, a translated
 * description and the name its tooltip settings are stored under.
 */
#include "DrawingTools/DrawingToolWand.h"

#include "DrawingTools/BrushCursor.h"

#include <QCoreApplication>
#include <QGraphicsView>

namespace Zentor {
namespace Glimra {

DrawingToolWand::DrawingToolWand(QGraphicsView& view) : DrawingToolEmpty(view) {}

// The drawer argument is dropped, so this tool holds no reference to the engine's drawer.
boost::shared_ptr<IDrawingTool> DrawingToolWand::Create(QGraphicsView& view, IGlimraDrawer&) {
  return boost::shared_ptr<IDrawingTool>(new DrawingToolWand(view));
}

void DrawingToolWand::updateCursor(int, int) {
  // The cursor is left alone whenever the base class says it may not change, and the picture is
  // made for the viewport's pixel ratio.
  if (!MayChangeCursor()) return;
  QWidget* viewport = view.viewport();
  const QString picture = QStringLiteral(":/Glimra/cursors/wand.png");
  viewport->setCursor(MakePictureCursor(picture, 1, 1, viewport->devicePixelRatioF()));
}

QString DrawingToolWand::GetDescription() const {
  return QCoreApplication::translate(
      "DrawingToolWand",
      "The Magic Wand tool allows you to select areas of similar colors with a single click. Use tolerance to "
      "control the range of colors selected with one click.");
}

std::string DrawingToolWand::GetSettingsName() const { return "DrawingToolWandToolTip"; }

}  // namespace Glimra
}  // namespace Zentor
