// The round cursor of the selection brush, the eraser and the clone stamp, drawn at the brush's
// size on screen.
#pragma once

#include <QCursor>

namespace Zentor {
namespace Glimra {

// A size-by-size circle, white inside black so it shows on any picture, with a minus sign in the
// middle, or a plus sign when `plus` is set; a blur above 0 adds the inner circle of the soft
// brush's hard core. The size is in the screen's device-independent pixels, drawn at the
// resolution of a screen of the given device pixel ratio. The hot spot is the middle.
QCursor MakeBrushCursor(int size, bool plus, qreal devicePixelRatio, int blur = 0);

}  // namespace Glimra
}  // namespace Zentor
