// Where the pixels of an opened file lie in the picture saved from it, followed through the turns,
// flips, crops and resizes in between, so that positions its metadata names can follow them.
#pragma once

#include "Core/Interfaces/Property.h"

namespace Zentor {
namespace Proc {

// x' = xx x + xy y + x0, y' = yx x + yy y + y0, on positions measured from the picture's top left
// corner (a pixel's centre lies half a pixel in). Kept in IImageMetadata::REPLACE_SETTINGS under
// IImageMetadata::PIXEL_MAP; without one the saved picture is taken for the file's own.
class ZENTOR_API PixelMap {
 public:
  // Each change is made to a picture of the given size and follows the changes before it.
  void Turn(long long degrees, double width, double height);  // clockwise, a multiple of 90
  void Flip(bool horizontal, bool vertical, double width, double height);
  void Shift(double dx, double dy);
  void Scale(double sx, double sy);
  // A change that no map describes: positions can no longer be followed.
  void Lose() { known_ = false; }

  bool Known() const { return known_; }
  // Whether the saved picture's width runs along the file's height.
  bool SwapsAxes() const { return known_ && xy_ != 0.0; }
  void Map(double& x, double& y) const;
  // The sides of a box that had sides w and h.
  void MapSize(double& w, double& h) const;

  // The map kept in a REPLACE_SETTINGS group (the identity when there is none; a damaged one is lost).
  static PixelMap Read(const Core::Property& replace);
  void Write(Core::Property& replace) const;

 private:
  void Then(double xx, double xy, double x0, double yx, double yy, double y0);

  double xx_ = 1.0, xy_ = 0.0, x0_ = 0.0, yx_ = 0.0, yy_ = 1.0, y0_ = 0.0;
  bool known_ = true;
};

}  // namespace Proc
}  // namespace Zentor
