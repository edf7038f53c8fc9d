// Paints a 500-point stroke with a 100-pixel soft round brush on a 24-megapixel picture and
// prints the time per Paint call (the program calls it on every mouse move) and of the stroke's
// end (the last Paint and the commit), for the selection brush and the clone stamp; also what
// showing the stroke again costs mid-stroke (the scene does so when its patches pass their cap).
#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraBrush.h"
#include "GlimraCore/GlimraPainter.h"
#include "GlimraCore/IGlimraCore.h"
#include "GlimraCore/IGlimraUndo.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/Formats/IFormatCodec.h"
#include "Proc/Interfaces/IAlphaInserter.h"
#include "Proc/Interfaces/IBlend.h"
#include "Proc/Interfaces/IExtraAlphaExtractor.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Zentor;
using Clock = std::chrono::steady_clock;

namespace {

// 6000 x 4000 is 24,000,000 pixels. At four bytes each in BGRA, the picture holds 96,000,000
// bytes.
constexpr uint32_t WIDTH = 6000;
constexpr uint32_t HEIGHT = 4000;
constexpr int POINTS = 500;
// The brush size is a long long, like the other numbers handed to SetChildT here, such as the 50LL
// smoothness. The same value is used for both the brush's width and its height.
constexpr long long BRUSH = 100;

// Returns the milliseconds elapsed since start as a double. It reads the steady clock, so changes
// to the wall clock cannot skew the timings.
double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A wavy stroke across the picture, about 10 px between mouse positions.
std::vector<std::pair<uint32_t, uint32_t>> StrokePoints() {
  std::vector<std::pair<uint32_t, uint32_t>> points;
  for (int i = 0; i < POINTS; ++i) {
    // x runs from 500 to 500 + 499 * 10 = 5490, which stays inside the 6000-pixel width.
    const double x = 500 + i * 10.0;
    // y swings 800 pixels around the middle row 2000, so it stays between 1200 and 2800. A
    // 100-pixel brush never leaves the 4000-pixel height.
    const double y = HEIGHT / 2 + 800 * std::sin(i / 40.0);
    points.emplace_back(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  return points;
}

void Run(const char* name, const Core::Property& paintSettings, const Glimra::GlimraBrushPtr& brush,
         const Glimra::GlimraUndoPtr& undo, const Proc::TwoInputEffectPtr& blend,
         const Proc::OneInputEffectPtr& extractor, const Proc::TwoInputEffectPtr& inserter) {
  const auto points = StrokePoints();
  auto start = Clock::now();
  // Creating the painter and its first Paint are timed together and reported as PaintStart.
  auto painter = Glimra::GlimraPainterImpl::Create(paintSettings, brush, undo, blend, extractor, inserter);
  painter->Paint(points[0].first, points[0].second);
  const double paintStart = Ms(start);
  std::vector<double> times;
  // Only points 1 through 498 are timed here, 498 calls in all. The first point belongs to
  // PaintStart and the last to PaintStop.
  for (int i = 1; i + 1 < POINTS; ++i) {
    start = Clock::now();
    painter->Paint(points[i].first, points[i].second);
    times.push_back(Ms(start));
  }
  start = Clock::now();
  // Taken mid-stroke, before the last point, with the result discarded so only its cost is
  // measured. A dynamic_cast to a reference throws std::bad_cast if the painter is not a
  // GlimraPainterBrush.
  dynamic_cast<Glimra::GlimraPainterBrush&>(*painter).GetStrokeArea();
  const double strokeArea = Ms(start);
  start = Clock::now();
  // The last Paint and Save together make up PaintStop, the stroke's end.
  painter->Paint(points.back().first, points.back().second);
  painter->Save();
  const double paintStop = Ms(start);
  start = Clock::now();
  painter->GetVideo();
  const double getVideo = Ms(start);
  // The painter is released before the next Run. The undo object is shared, so each later Run
  // paints on top of what earlier Runs committed.
  painter.reset();

  std::vector<double> sorted = times;
  // With 498 times, the median is sorted[249] and p99 is sorted[498 * 99 / 100] = sorted[493].
  std::sort(sorted.begin(), sorted.end());
  double total = 0;
  for (double t : times) total += t;
  std::printf("%-16s PaintStart %7.2f ms | Paint mean %6.3f ms, median %6.3f, p99 %6.3f, max %6.3f (%zu calls) | "
              "PaintStop %7.2f ms | GetVideo %7.2f ms | stroke area %7.2f ms\n",
              name, paintStart, total / times.size(), sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100],
              sorted.back(), times.size(), paintStop, getVideo, strokeArea);
}

}  // namespace

int main() {
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("painters-bench-%%%%-%%%%");
  boost::filesystem::create_directories(folder);
  {
    int counter = 0;
    // Each call of the lambda yields a new name: swap1, swap2 and so on.
    auto undo = Glimra::IGlimraUndo::Create(folder.string() + "/", "bench",
                                            [&counter] { return "swap" + std::to_string(++counter); });
    Proc::DataVideoPtr picture = Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, WIDTH, HEIGHT);
    auto& p = picture->GetPicture();
    for (uint32_t y = 0; y < HEIGHT; ++y)
      for (uint32_t x = 0; x < WIDTH * 4; ++x) p.data[0][size_t(y) * p.linesize[0] + x] = uint8_t(x * 7 + y * 3);
    // The picture becomes the undo's base frame, with an empty second video. The local reference
    // is then dropped on the next line.
    undo->Add(Core::Property(Glimra::IGlimraUndo::TAG_FRAME_INFO), picture, Proc::DataVideoPtr());
    picture.reset();

    auto factory = Core::CoreManager::Instance().GetEffectFactory();
    auto blend = factory->CreateTwoInputVideo(Proc::IBlend::CLASS_ID, Proc::ImplNames::DEFAULT);
    auto extractor = factory->CreateOneInputVideo(Proc::IExtraAlphaExtractor::CLASS_ID, Proc::ImplNames::DEFAULT);
    auto inserter = factory->CreateTwoInputVideo(Proc::IAlphaInserter::CLASS_ID, Proc::ImplNames::DEFAULT);

    Core::Property brushSettings(Glimra::IGlimraBrush::CLASS_ID);
    brushSettings.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::CIRCLE);
    brushSettings.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, BRUSH);
    brushSettings.SetChildT(Conf::IFormatCodecVideo::TAG_HEIGHT, BRUSH);
    brushSettings.SetChildT(Glimra::IGlimraBrush::SMOOTH, 50LL);
    auto brush = Glimra::GlimraBrush::Create(brushSettings);

    std::printf("%u x %u BGRA picture, %d-point stroke, %lld-px soft round brush\n", WIDTH, HEIGHT, POINTS, BRUSH);
    Core::Property selection(Glimra::IGlimraDrawer::CLASS_ID);
    selection.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_BRUSH);
    Run("selection brush", selection, brush, undo, blend, extractor, inserter);
    // Same settings as the run before, but that stroke is already committed, so this one paints
    // over an existing selection.
    Run("(over selection)", selection, brush, undo, blend, extractor, inserter);
    Core::Property eraser(Glimra::IGlimraDrawer::CLASS_ID);
    eraser.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_ERASER);
    Run("eraser", eraser, brush, undo, blend, extractor, inserter);
    Core::Property clone(Glimra::IGlimraDrawer::CLASS_ID);
    clone.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::PAINT_CLONE);
    clone.SetChildT(Glimra::IGlimraDrawer::OFFSET_X, 300LL);
    // The clone stamp copies from a source 300 pixels to the right and 200 pixels up from the
    // brush. This assumes y grows downward.
    clone.SetChildT(Glimra::IGlimraDrawer::OFFSET_Y, -200LL);
    Run("clone stamp", clone, brush, undo, blend, extractor, inserter);
  }
  // The error_code overload of remove_all reports failure through ignored instead of throwing.
  boost::system::error_code ignored;
  boost::filesystem::remove_all(folder, ignored);
  return 0;
}
