// The round cursor of the selection brush, the eraser and the clone stamp, drawn at the brush's
// size on screen, and the tools' cursors from pictures, at their size on any screen.
#pragma once

#include <QCursor>

namespace Zentor {
namespace Glimra {

// A size-by-size circle, white inside black so it shows on any picture, with a minus sign in the
// middle, or a plus sign when `plus` is set; a blur above 0 adds the inner circle of the soft
// brush's hard core. The size is in the screen's device-independent pixels, drawn at the
// resolution of a screen of the given device pixel ratio. The hot spot is the middle.
QCursor MakeBrushCursor(int size, bool plus, qreal devicePixelRatio, int blur = 0);

// The cursor of the picture at path (a resource), with the hot spot at (x, y) of the picture,
// enlarged to the device pixels of a screen of the given device pixel ratio.
QCursor MakePictureCursor(const QString& path, int x, int y, qreal devicePixelRatio);

}  // namespace Glimra
}  // namespace Zentor
