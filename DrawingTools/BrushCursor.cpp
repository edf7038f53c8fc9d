#include "DrawingTools/BrushCursor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace Zentor {
namespace Glimra {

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
  // X11 takes the hot spot in the pixmap's device pixels as well; the others in its own pixels.
  const int hotSpot = QGuiApplication::platformName() == QLatin1String("xcb") ? int(size / 2 * ratio) : size / 2;
  return QCursor(pixmap, hotSpot, hotSpot);
}

}  // namespace Glimra
}  // namespace Zentor
