#include "DrawingTools/BrushCursor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace Zentor {
namespace Glimra {

namespace {

// X11 takes the hot spot in the pixmap's device pixels; the others in its own pixels.
QPoint HotSpot(int x, int y, qreal ratio) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return QPoint(x, y);
  return QPoint(int(x * ratio), int(y * ratio));
}

}  // namespace

QCursor MakeBrushCursor(int size, bool plus, qreal devicePixelRatio, int blur) {
  // The pixmap carries the screen's device pixels: a window system that takes a cursor's pixels as
  // they are (X11) would otherwise show it at a fraction of the brush on a scaled screen.
  const qreal ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setBrush(Qt::NoBrush);
    const int c = (size - 1) / 2;
    if (blur > 0) {
      // The hard core of the soft brush.
      const int q = int((1.0 - blur / 100.0) * c);
      painter.setPen(Qt::black);
      painter.drawEllipse(c - q, c - q, 2 * q, 2 * q);
    }
    painter.setPen(Qt::white);
    painter.drawEllipse(1, 1, size - 3, size - 3);
    painter.setPen(Qt::black);
    painter.drawEllipse(0, 0, size - 1, size - 1);
    painter.drawLine(c - 4, c, c + 4, c);
    if (plus) painter.drawLine(c, c - 4, c, c + 4);
  }
  const QPoint hotSpot = HotSpot(size / 2, size / 2, ratio);
  return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

QCursor MakePictureCursor(const QString& path, int x, int y, qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
  QPixmap pixmap(path);
  if (ratio != 1.0 && !pixmap.isNull()) {
    // Whole ratios keep the picture's hard edges; others are smoothed.
    const bool whole = ratio == qreal(int(ratio));
    pixmap = pixmap.scaled(pixmap.size() * ratio, Qt::IgnoreAspectRatio,
                           whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
  }
  const QPoint hotSpot = HotSpot(x, y, ratio);
  return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

}  // namespace Glimra
}  // namespace Zentor
