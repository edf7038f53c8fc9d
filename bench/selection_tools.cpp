// Times the commit of the lasso, the polygon and the magic wand (PaintStop: the last point and
// Save, the undo step included) on a 24-megapixel picture, small and large outlines and clicks,
// on an empty selection and over an existing one. Prints the median of three runs; each run is
// undone before the next.
#include "BenchSupport.h"

#include "Core/Interfaces/Property.h"
#include "GlimraCore/GlimraBrush.h"
#include "GlimraCore/GlimraPainter.h"
#include "GlimraCore/IGlimraCore.h"
#include "GlimraCore/IGlimraUndo.h"
#include "Platform/Formats/IFormatCodec.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Zentor;
using Bench::Clock;

namespace {

// 24 megapixels, three commits for each median.
constexpr uint32_t WIDTH = 6000, HEIGHT = 4000;
// With three runs, Median picks index 1, the middle value.
constexpr int RUNS = 3;

using Points = std::vector<std::pair<uint32_t, uint32_t>>;

// A closed outline of n points round (cx, cy); a polygon has few points, a lasso many.
Points Circle(double cx, double cy, double radius, int n) {
  Points points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // The coordinate goes through int32_t before uint32_t. Converting a negative double straight
    // to an unsigned type is undefined, whereas int32_t to uint32_t wraps. For example,
    // Circle(5900, 100, 400, n) reaches y = -300, which becomes 4294966996. Its x also reaches
    // 6300, past the width.
    points.emplace_back(static_cast<uint32_t>(static_cast<int32_t>(cx + radius * std::cos(a))),
                        static_cast<uint32_t>(static_cast<int32_t>(cy + radius * std::sin(a))));
  }
  // Repeating the first point closes the outline, so the result has n + 1 points.
  points.push_back(points.front());
  return points;
}

// Grey background with a 300 x 200 dark rectangle at (1000, 1000).
Proc::DataVideoPtr WandPicture() {
  Proc::DataVideoPtr picture = Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, WIDTH, HEIGHT);
  auto& p = picture->GetPicture();
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    uint8_t* row = p.data[0] + size_t(y) * p.linesize[0];
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const bool dark = x >= 1000 && x < 1300 && y >= 1000 && y < 1200;
      // The rectangle has all four bytes set to 40. The background is 200 to 204, varying with (x
      // + y) % 5, so the wand has to accept small differences to fill it.
      std::memset(row + size_t(x) * 4, dark ? 40 : 200 + int((x + y) % 5), 4);
    }
  }
  return picture;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Commits {
  Glimra::GlimraUndoPtr undo;
  Glimra::GlimraBrushPtr tolerance;

  double Commit(const std::string& type, const Points& points) {
    Core::Property settings(Glimra::IGlimraDrawer::CLASS_ID);
    settings.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, type);
    // The 10 x 10 square brush is passed as the painter's brush. No blend, alpha extractor or
    // inserter is given for these selection tools.
    auto painter = Glimra::GlimraPainterImpl::Create(settings, tolerance, undo, nullptr, nullptr, nullptr);
    // Every point but the last is painted outside the timing, so only the commit is measured.
    for (size_t i = 0; i + 1 < points.size(); ++i) painter->Paint(points[i].first, points[i].second);
    const auto start = Clock::now();
    painter->Paint(points.back().first, points.back().second);
    painter->Save();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  void Run(const char* name, const std::string& type, const Points& points) {
    std::vector<double> times;
    uint64_t selected = 0;
    for (int i = 0; i < RUNS; ++i) {
      // The change in mask pixel count gives the pixels this commit added. Only the last run's
      // count is printed.
      const uint64_t before = undo->GetMaskPixelCount();
      times.push_back(Commit(type, points));
      selected = undo->GetMaskPixelCount() - before;
      // Undoing each commit puts the selection back as it was, so all three runs start from the
      // same state.
      undo->Undo();
    }
    std::printf("%-34s %8.2f ms  (%llu pixels added)\n", name, Median(times),
                static_cast<unsigned long long>(selected));
  }

  void All(const char* selection) {
    std::printf("-- %s\n", selection);
    const std::string lasso = Glimra::IGlimraDrawer::SEL_LASSO;
    const std::string polygon = Glimra::IGlimraDrawer::SEL_POLYGON;
    const std::string wand = Glimra::IGlimraDrawer::SEL_WAND;
    Run("lasso, small (r 100, 600 points)", lasso, Circle(3000, 2000, 100, 600));
    Run("lasso, large (r 1900, 6000 points)", lasso, Circle(3000, 2000, 1900, 6000));
    Run("lasso, partly outside the picture", lasso, Circle(5900, 100, 400, 2000));
    Run("polygon, small (r 100, 7 vertices)", polygon, Circle(3000, 2000, 100, 7));
    Run("polygon, large (r 1900, 7 vertices)", polygon, Circle(3000, 2000, 1900, 7));
    // The first click falls inside the dark rectangle, the second on the grey background.
    Run("wand, small area (300 x 200)", wand, {{1100, 1100}});
    Run("wand, large area (the background)", wand, {{10, 10}});
  }
};

}  // namespace

int main() {
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("selection-bench-%%%%-%%%%");
  boost::filesystem::create_directories(folder);
  {
    int counter = 0;
    Commits bench;
    bench.undo = Glimra::IGlimraUndo::Create(folder.string() + "/", "bench",
                                             [&counter] { return "swap" + std::to_string(++counter); });
    // The wand picture becomes the undo's base frame that every selection tool works on.
    bench.undo->Add(Core::Property(Glimra::IGlimraUndo::TAG_FRAME_INFO), WandPicture(), Proc::DataVideoPtr());
    Core::Property brushSettings(Glimra::IGlimraBrush::CLASS_ID);
    brushSettings.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::SQUARE);
    brushSettings.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, 10LL);
    brushSettings.SetChildT(Conf::IFormatCodecVideo::TAG_HEIGHT, 10LL);
    bench.tolerance = Glimra::GlimraBrush::Create(brushSettings);

    std::printf("%u x %u BGRA picture, median of %d commits\n", WIDTH, HEIGHT, RUNS);
    bench.All("no selection");
    // A selection of a quarter of the picture, in its middle.
    Proc::DataVideoPtr mask = Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT);
    auto& m = mask->GetPicture();
    // Rows 1000 to 2999 and columns 1500 to 4499 get the value 90. That is 3000 x 2000 = 6,000,000
    // pixels, a quarter of the picture.
    for (uint32_t y = HEIGHT / 4; y < HEIGHT * 3 / 4; ++y)
      std::memset(m.data[0] + size_t(y) * m.linesize[0] + WIDTH / 4, 90, WIDTH / 2);
    // The mask is added only after the first All pass, so the second pass commits over it.
    bench.undo->AddMask(mask);
    bench.All("over a selection of a quarter of the picture");
  }
  boost::system::error_code ignored;
  // Failure to remove the folder is ignored rather than thrown.
  boost::filesystem::remove_all(folder, ignored);
  return 0;
}
