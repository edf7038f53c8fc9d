/*
 * Lets the user draw a crop frame over the view, move it or drag its corners and edges, and
 * applies it with Enter or a double-click inside. The frame is kept as two scene points; hit
 * tests, cursors and painting map it to view pixels through ViewRect. A press moves the state from
 * NONE to DRAWING, or from DRAWN to MOVING, RESIZING or back to NONE; the release returns to DRAWN
 * and normalises the points. DoCrop sends the rounded rectangle to the drawer, and a tool
 * destroyed without it reports the crop as cancelled.
 */
#include "DrawingTools/DrawingToolCrop.h"

#include "DrawingTools/BrushCursor.h"
#include "DrawingTools/OutlinePen.h"
#include "GlimraCore/IGlimraCore.h"
#include "Platform/Formats/IFormatCodec.h"
#include "Proc/Interfaces/IEffectCrop.h"
#include "Workspace/PointerPosition.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Zentor {
namespace Glimra {

namespace {

// Distance in view pixels within which a corner or an edge is grabbed.
constexpr int GRAB_DISTANCE = 5;
// Frames narrower or lower than this show only the corner handles.
constexpr int EDGE_HANDLES_FROM = 24;

QCursor ResourceCursor(const QWidget& viewport, const char* path, int x, int y) {
  return MakePictureCursor(QString::fromLatin1(path), x, y, viewport.devicePixelRatioF());
}

bool Between(int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); }

}  // namespace

// Returned by CornerPointForPlace for INSIDE and OUTSIDE; OFFSET_SQUARE is a handle's half size,
// giving square handles 7 view pixels wide, as QRect counts both end points.
const QPoint DrawingToolCrop::OUTSIDE_OF_AREA(-1, -1);
const QPoint DrawingToolCrop::OFFSET_SQUARE(3, 3);

DrawingToolCrop::DrawingToolCrop(QGraphicsView& view, IGlimraDrawer& drawer) : view(view), drawer(drawer) {
  view.viewport()->update();
  // In state NONE SetCursorForMousePosition picks the crop cursor, so the tool shows it from the
  // start.
  updateCursor(0, 0);
  // The cursor follows the hover position.
  view.viewport()->setAttribute(Qt::WA_MouseTracking, true);
}

DrawingToolCrop::~DrawingToolCrop() {
  if (!applied) emit effectCanceled(Proc::IEffectCrop::CLASS_ID);
  // Hover moves must not reach the scene once the crop tool is gone: each would paint.
  view.viewport()->setAttribute(Qt::WA_MouseTracking, false);
  view.viewport()->update();
}

boost::shared_ptr<IDrawingTool> DrawingToolCrop::Create(QGraphicsView& view, IGlimraDrawer& drawer) {
  return boost::shared_ptr<IDrawingTool>(new DrawingToolCrop(view, drawer));
}

void DrawingToolCrop::SetState(State newState) {
  // The cursor depends on the state, so each change repaints and refreshes it.
  state = newState;
  view.viewport()->update();
  updateCursor(0, 0);
}

void DrawingToolCrop::cancelDrawing() { SetState(NONE); }

bool DrawingToolCrop::keyPressEvent(QKeyEvent* event) {
  // Other keys are left for others; Enter with no frame does nothing, since DoCrop returns in
  // NONE.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  DoCrop();
  return true;
}

QPointF DrawingToolCrop::ScenePosition(const QMouseEvent* event) const {
  return SceneAtPointer(view, event->position());
}

QRect DrawingToolCrop::ViewRect() const {
  // Normalised first, so a frame dragged up or left still has a positive size; the bounding rect
  // also covers a rotated or sheared view transform.
  return view.mapFromScene(QRectF(startPoint, endPoint).normalized()).boundingRect();
}

void DrawingToolCrop::Normalise() {
  const QRectF rect = QRectF(startPoint, endPoint).normalized();
  startPoint = rect.topLeft();
  endPoint = rect.bottomRight();
}

// Each edge maps to its clockwise end corner (TOP to top-right, LEFT to top-left); paintEvent
// averages this with the previous place's point to find an edge's midpoint.
QPoint DrawingToolCrop::CornerPointForPlace(AreaPlace place) const {
  const QRect rect = ViewRect();
  switch (place) {
    case TOP_LEFT:
    case LEFT:
      return rect.topLeft();
    case TOP:
    case TOP_RIGHT:
      return rect.topRight();
    case RIGHT:
    case BOTTOM_RIGHT:
      return rect.bottomRight();
    case BOTTOM:
    case BOTTOM_LEFT:
      return rect.bottomLeft();
    default:
      return OUTSIDE_OF_AREA;
  }
}

DrawingToolCrop::AreaPlace DrawingToolCrop::AreaForMousePosition(const QPoint& pos) const {
  for (AreaPlace corner : {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT}) {
    // Corners are tested first by Manhattan distance. E.g. with the top-left corner at (100, 0),
    // the point (102, 3) is 5 away and misses it, but lies within 5 of the top edge and between
    // its ends, so it is TOP.
    if ((CornerPointForPlace(corner) - pos).manhattanLength() < GRAB_DISTANCE) return corner;
  }
  const QRect rect = ViewRect();
  if (std::abs(pos.y() - rect.top()) < GRAB_DISTANCE && Between(pos.x(), rect.left(), rect.right())) return TOP;
  if (std::abs(pos.x() - rect.right()) < GRAB_DISTANCE && Between(pos.y(), rect.top(), rect.bottom())) return RIGHT;
  if (std::abs(pos.y() - rect.bottom()) < GRAB_DISTANCE && Between(pos.x(), rect.left(), rect.right())) return BOTTOM;
  if (std::abs(pos.x() - rect.left()) < GRAB_DISTANCE && Between(pos.y(), rect.top(), rect.bottom())) return LEFT;
  return rect.contains(pos) ? INSIDE : OUTSIDE;
}

bool DrawingToolCrop::mousePressEvent(QMouseEvent* event) {
  // Other buttons are swallowed without changing anything.
  if (event->button() != Qt::LeftButton) return true;
  const QPointF p = ScenePosition(event);
  if (state == NONE) {
    startPoint = endPoint = p;
    SetState(DRAWING);
  } else if (state == DRAWN) {
    const AreaPlace place = AreaForMousePosition(event->position().toPoint());
    // A press outside a drawn frame drops it without starting a new one; the next press begins a
    // fresh frame.
    if (place == OUTSIDE) {
      cancelDrawing();
    } else if (place == INSIDE) {
      lastPoint = p;
      SetState(MOVING);
    } else {
      lastPoint = p;
      grabbedPlace = place;
      SetState(RESIZING);
    }
  }
  return true;
}

bool DrawingToolCrop::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = ScenePosition(event);
  // d is the scene movement since the previous move, used by MOVING and RESIZING; lastPoint then
  // advances, so each step adds only its own part.
  const QPointF d = p - lastPoint;
  if (state == DRAWING) {
    endPoint = p;
  } else if (state == MOVING) {
    startPoint += d;
    endPoint += d;
    lastPoint = p;
  } else if (state == RESIZING) {
    lastPoint = p;
    double x = startPoint.x(), y = startPoint.y();
    double width = endPoint.x() - x, height = endPoint.y() - y;
    const double dx = d.x(), dy = d.y();
    // Example: grabbing LEFT and moving 10 right gives x + 10 and width - 10, so the right edge
    // stays put.
    switch (grabbedPlace) {
      case TOP_LEFT: x += dx; y += dy; width -= dx; height -= dy; break;
      case TOP: y += dy; height -= dy; break;
      case TOP_RIGHT: y += dy; width += dx; height -= dy; break;
      case RIGHT: width += dx; break;
      case BOTTOM_RIGHT: width += dx; height += dy; break;
      case BOTTOM: height += dy; break;
      case BOTTOM_LEFT: x += dx; width -= dx; height += dy; break;
      case LEFT: x += dx; width -= dx; break;
      default: break;
    }
    // Past its opposite side the rectangle stays flipped until the release normalises it.
    startPoint = QPointF(x, y);
    endPoint = QPointF(x + width, y + height);
  }
  if (state == DRAWING || state == MOVING || state == RESIZING) view.viewport()->update();
  // Refreshed on every move, hover included, so a drawn frame shows the cursor of the handle under
  // the pointer.
  updateCursor(0, 0);
  return true;
}

bool DrawingToolCrop::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return true;
  if (state == DRAWING || state == RESIZING || state == MOVING) SetState(DRAWN);
  // Puts startPoint back at the top-left after a flipped resize or an upward drag, which the
  // resize arithmetic of the next grab takes as given.
  Normalise();
  return true;
}

bool DrawingToolCrop::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only a double-click inside applies; one on a corner or edge does nothing.
  if (event->button() == Qt::LeftButton && AreaForMousePosition(event->position().toPoint()) == INSIDE) DoCrop();
  return true;
}

void DrawingToolCrop::DoCrop() {
  if (state == NONE) return;
  // Set first so the destructor does not also report a cancel.
  applied = true;
  Normalise();
  const QRectF rect(startPoint, endPoint);
  // E.g. x from 10.4 to 50.6 gives x 10, right 51 and width 41, where rounding the 40.2 width
  // would end at 50; a frame of zero size still sends 1 by 1.
  const long long x = std::llround(rect.x());
  const long long y = std::llround(rect.y());
  // Each edge is rounded from its own position: a rounded width would move the far edge by a pixel.
  const long long width = std::max(1LL, std::llround(rect.right()) - x);
  const long long height = std::max(1LL, std::llround(rect.bottom()) - y);

  Core::Property settings(Proc::IEffectCrop::CLASS_ID);
  settings.SetChildT(Conf::IPreset::KEY_CLASS_ID, std::string(Proc::IEffectCrop::CLASS_ID));
  settings.SetChildT(Proc::IEffectCrop::OFFSET_X, x);
  settings.SetChildT(Proc::IEffectCrop::OFFSET_Y, y);
  settings.SetChildT(Proc::IEffectCrop::WIDTH, width);
  settings.SetChildT(Proc::IEffectCrop::HEIGHT, height);
  // The engine checks the rectangle against the picture and reports a refusal through its events.
  drawer.ApplyEffect(settings, false);
  emit finishDrawing();
}

void DrawingToolCrop::paintEvent(QPaintEvent*, QPaintDevice* device) {
  if (state == NONE) return;
  const QRect rect = ViewRect();
  const QRect whole = view.viewport()->rect();
  QPainter painter(device);
  if (state == DRAWN || state == RESIZING || state == MOVING) {
    // Outside the frame the view is dimmed with translucent black; while drawing only the outline
    // shows.
    painter.setClipRegion(QRegion(whole).subtracted(QRegion(rect)));
    painter.fillRect(whole, QColor(0, 0, 0, 100));
    painter.setClipping(false);
  }
  painter.setPen(OutlinePen(Qt::white));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect);
  if (state != DRAWN && state != RESIZING) return;

  const bool edgeHandles = rect.width() >= EDGE_HANDLES_FROM && rect.height() >= EDGE_HANDLES_FROM;
  for (int place = TOP_LEFT; place <= LEFT; ++place) {
    // Even places are corners and odd ones edges, so an edge's previous place is the corner at its
    // start.
    const bool corner = place % 2 == 0;
    if (!corner && !edgeHandles) continue;
    // An edge's midpoint lies halfway between its two end corners.
    const QPoint at = corner ? CornerPointForPlace(AreaPlace(place))
                             : (CornerPointForPlace(AreaPlace(place - 1)) + CornerPointForPlace(AreaPlace(place))) / 2;
    painter.drawRect(QRect(at - OFFSET_SQUARE, at + OFFSET_SQUARE));
  }
}

void DrawingToolCrop::updateCursor(int, int) {
  // Arguments are ignored and the pointer's position is read, as there is no event here; nothing
  // changes while the view is in a drag mode.
  if (view.dragMode() != QGraphicsView::NoDrag) return;
  SetCursorForMousePosition(view.viewport()->mapFromGlobal(QCursor::pos()));
}

void DrawingToolCrop::SetCursorForMousePosition(const QPoint& pos) {
  QWidget* viewport = view.viewport();
  if (state == MOVING) {
    viewport->setCursor(ResourceCursor(*viewport, ":/Glimra/cursors/crop/move.png", 16, 16));
    return;
  }
  // NONE, DRAWING and RESIZING show the crop cursor; only a drawn frame gets cursors that depend
  // on the place under the pointer.
  if (state != DRAWN) {
    viewport->setCursor(ResourceCursor(*viewport, ":/Glimra/cursors/crop.png", 6, 6));
    return;
  }
  switch (AreaForMousePosition(pos)) {
    case OUTSIDE: viewport->setCursor(ResourceCursor(*viewport, ":/Glimra/cursors/crop/drop.png", 16, 16)); break;
    case INSIDE: viewport->setCursor(ResourceCursor(*viewport, ":/Glimra/cursors/crop/move.png", 16, 16)); break;
    case TOP_LEFT:
    case BOTTOM_RIGHT: viewport->setCursor(Qt::SizeFDiagCursor); break;
    case TOP_RIGHT:
    case BOTTOM_LEFT: viewport->setCursor(Qt::SizeBDiagCursor); break;
    case TOP:
    case BOTTOM: viewport->setCursor(Qt::SizeVerCursor); break;
    case RIGHT:
    case LEFT: viewport->setCursor(Qt::SizeHorCursor); break;
  }
}

QString DrawingToolCrop::GetDescription() const {
  return QCoreApplication::translate("DrawingToolCrop", "Draw the crop area then double-click inside to apply crop.");
}

std::string DrawingToolCrop::GetSettingsName() const { return "DrawingToolCropToolTip"; }

}  // namespace Glimra
}  // namespace Zentor
