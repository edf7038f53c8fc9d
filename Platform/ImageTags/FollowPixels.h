// Metadata that names positions or the pixel layout, brought to the picture actually written.
#pragma once

#include "Platform/ImageTags/PixelMap.h"

namespace Exiv2 {
class ExifData;
class XmpData;
}  // namespace Exiv2

namespace Zentor {
namespace Proc {

// The subject's position and area follow the map into a width x height picture, or are left out
// where they can no longer be right (outside the picture, or after a change no map describes); the
// related image's size becomes the picture's; X and Y resolutions change places when the picture's
// axes did.
void FollowPixels(Exiv2::ExifData& exif, const PixelMap& map, long width, long height);
// The same for the XMP copies.
void FollowPixels(Exiv2::XmpData& xmp, const PixelMap& map, long width, long height);

}  // namespace Proc
}  // namespace Zentor
