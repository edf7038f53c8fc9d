#include "Platform/ImageTags/FollowPixels.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Zentor {
namespace Proc {

namespace {

// A subject is a point (x, y), a circle (x, y, diameter) or a rectangle (x, y, width, height),
// centres given as pixel columns and rows. False when it can no longer be right.
bool FollowSubject(std::vector<double>& v, const PixelMap& map, double width, double height) {
  if (!map.Known() || v.size() < 2 || v.size() > 4) return false;
  double x = v[0] + 0.5;
  double y = v[1] + 0.5;
  map.Map(x, y);
  if (v.size() == 4) {
    // Clipped to the picture, as a crop clips it.
    double w = v[2];
    double h = v[3];
    map.MapSize(w, h);
    const double left = std::max(x - w / 2, 0.0), right = std::min(x + w / 2, width);
    const double top = std::max(y - h / 2, 0.0), bottom = std::min(y + h / 2, height);
    if (right <= left || bottom <= top) return false;
    x = (left + right) / 2;
    y = (top + bottom) / 2;
    v[2] = right - left;
    v[3] = bottom - top;
  } else if (x < 0 || y < 0 || x >= width || y >= height) {
    return false;
  } else if (v.size() == 3) {
    double w = v[2];
    double h = v[2];
    map.MapSize(w, h);
    if (std::abs(w - h) > 1.0) return false;  // stretched into an ellipse
    v[2] = (w + h) / 2;
  }
  v[0] = std::min(std::floor(x), width - 1);
  v[1] = std::min(std::floor(y), height - 1);
  for (double& value : v) {
    // A map whose numbers overflow gives no position at all.
    if (!std::isfinite(value)) return false;
    value = std::round(value);
  }
  return true;
}

std::string Text(const std::vector<double>& values) {
  std::string text;
  for (const double v : values) text += (text.empty() ? "" : " ") + std::to_string(static_cast<long>(v));
  return text;
}

template <class Datum>
std::vector<double> Numbers(const Datum& datum) {
  std::vector<double> values;
  for (long i = 0; i < datum.count(); ++i) values.push_back(datum.toFloat(i));
  return values;
}

// Found by the key's text: a key exiv2 does not know is no error here.
template <class Data>
auto Find(Data& data, const char* key) {
  return std::find_if(data.begin(), data.end(), [key](const auto& datum) { return datum.key() == key; });
}

template <class Data>
void Exchange(Data& data, const char* first, const char* second) {
  const auto a = Find(data, first);
  const auto b = Find(data, second);
  if (a == data.end() || b == data.end()) return;
  const auto value = a->getValue();
  a->setValue(&b->value());
  b->setValue(value.get());
}

}  // namespace

void FollowPixels(Exiv2::ExifData& exif, const PixelMap& map, long width, long height) {
  if (width <= 0 || height <= 0) return;
  for (const char* key : {"Exif.Photo.SubjectArea", "Exif.Photo.SubjectLocation", "Exif.Image.SubjectLocation"}) {
    const auto it = Find(exif, key);
    if (it == exif.end()) continue;
    std::vector<double> values = Numbers(*it);
    if (FollowSubject(values, map, double(width), double(height))) {
      it->setValue(Text(values));
    } else {
      exif.erase(it);
    }
  }
  for (const auto& size : {std::make_pair("Exif.Iop.RelatedImageWidth", width),
                           std::make_pair("Exif.Iop.RelatedImageLength", height)}) {
    const auto it = Find(exif, size.first);
    if (it != exif.end()) it->setValue(std::to_string(size.second));
  }
  if (map.SwapsAxes()) Exchange(exif, "Exif.Image.XResolution", "Exif.Image.YResolution");
}

void FollowPixels(Exiv2::XmpData& xmp, const PixelMap& map, long width, long height) {
  if (width <= 0 || height <= 0) return;
  for (const char* key : {"Xmp.exif.SubjectArea", "Xmp.exif.SubjectLocation"}) {
    const auto it = Find(xmp, key);
    if (it == xmp.end()) continue;
    std::vector<double> values = Numbers(*it);
    if (FollowSubject(values, map, double(width), double(height))) {
      Exiv2::XmpArrayValue array(Exiv2::xmpSeq);
      for (const double v : values) array.read(std::to_string(static_cast<long>(v)));
      it->setValue(&array);
    } else {
      xmp.erase(it);
    }
  }
  if (map.SwapsAxes()) Exchange(xmp, "Xmp.tiff.XResolution", "Xmp.tiff.YResolution");
}

}  // namespace Proc
}  // namespace Zentor

#pragma GCC diagnostic pop
