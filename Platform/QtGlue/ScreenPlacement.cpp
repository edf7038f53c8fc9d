#include "Platform/QtGlue/ScreenPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace Zentor {
namespace Gui {

bool LiesOnScreens(int64_t left, int64_t top, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  QRect bounds;
  for (const QScreen* screen : QGuiApplication::screens()) bounds |= screen->geometry();
  if (bounds.isNull()) return true;
  // Subtracted, not added: a huge stored edge plus the size would pass the largest number.
  return left >= bounds.left() && top >= bounds.top() && width <= bounds.width() && height <= bounds.height() &&
         left <= int64_t(bounds.left()) + bounds.width() - width &&
         top <= int64_t(bounds.top()) + bounds.height() - height;
}

}  // namespace Gui
}  // namespace Zentor
