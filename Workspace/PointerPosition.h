// Where the pointer lies in the scene. Qt's own mapping of a mouse event takes a whole view pixel;
// on a scaled screen a view pixel spans more than one device pixel, and the pointer lies finer.
#pragma once

#include <QGraphicsView>
#include <QPointF>

namespace Zentor {
namespace Glimra {

// viewportPos: the event's position in the viewport, unrounded.
inline QPointF SceneAtPointer(const QGraphicsView& view, const QPointF& viewportPos) {
  return view.viewportTransform().inverted().map(viewportPos);
}

}  // namespace Glimra
}  // namespace Zentor
