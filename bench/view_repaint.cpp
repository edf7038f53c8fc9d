// The view's repaint of a 24-megapixel photo at the fitted zoom, 100 % and 400 %: a whole repaint,
// a zoom step to the level and a pan step (40 view pixels) at it, each the median over many.
// The photo is a picture of /usr/share/backgrounds (or the one given) scaled to 6000 x 4000.
// Usage: view_repaint [photo] [work folder]   (offscreen unless QT_QPA_PLATFORM says otherwise;
// under xvfb-run the view is 1600 x 1000)
#include "BenchSupport.h"

#include "Engine/WorkspaceController.h"
#include "Workspace/WorkspaceView.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Zentor;
using namespace Bench;

namespace {

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
constexpr int REPEATS = 31;

double MedianMs(const std::function<void()>& action) {
  std::vector<double> times;
  for (int i = 0; i < REPEATS; ++i) {
    const auto start = Clock::now();
    action();
    times.push_back(Seconds(start) * 1000.0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  google::InitGoogleLogging(argv[0]);
  FLAGS_minloglevel = google::GLOG_WARNING;
  const std::string photo = argc > 1 ? argv[1] : "/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg";
  const std::string dir = argc > 2 ? argv[2] : "/tmp/glimra-bench-view";
  RunCommand("rm -rf " + dir + " && mkdir -p " + dir);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);

  const std::string jpeg = dir + "/photo.jpg";
  {
    const QImage source(QString::fromStdString(photo));
    if (source.isNull() || !source.scaled(WIDTH, HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .save(QString::fromStdString(jpeg), "JPEG", 92)) {
      std::fprintf(stderr, "cannot make %s from %s\n", jpeg.c_str(), photo.c_str());
      return 1;
    }
  }
  NoStatistics statistics;
  Glimra::WorkspaceControllerPtr controller = Glimra::WorkspaceController::Create(&statistics, jpeg, "");
  Glimra::WorkspaceView view;
  view.resize(1600, 1000);
  view.setScene(controller->GetScene());
  view.SetRestrictionForScale(Glimra::IScalableView::SCALE_DOWN, 1.0);
  view.SetRestrictionForScale(Glimra::IScalableView::SCALE_UP, 1600.0);
  view.show();
  QCoreApplication::processEvents();
  std::printf("%d x %d from %s, view %d x %d, median of %d\n", WIDTH, HEIGHT, photo.c_str(), view.viewport()->width(),
              view.viewport()->height(), REPEATS);

  QWidget* viewport = view.viewport();
  struct Level {
    const char* name;
    double percent;  // 0: fitted
  };
  for (const Level& level : {Level{"fitted", 0.0}, Level{"100 %", 100.0}, Level{"400 %", 400.0}}) {
    const auto zoom = [&] {
      if (level.percent == 0.0) {
        view.ScaleToFit();
      } else {
        view.ScaleToPercent(level.percent);
      }
    };
    // A zoom step: from a level beside it to this one, painted.
    const double zoomMs = MedianMs([&] {
      view.ScaleToPercent(level.percent == 0.0 ? 20.0 : level.percent * 0.8);
      QCoreApplication::processEvents();
      zoom();
      viewport->repaint();
    });
    zoom();
    view.centerOn(WIDTH / 2.0, HEIGHT / 2.0);
    viewport->repaint();
    const double repaintMs = MedianMs([&] { viewport->repaint(); });
    QScrollBar* bar = view.horizontalScrollBar();
    int direction = 40;
    const double panMs = MedianMs([&] {
      if (bar->value() + direction > bar->maximum() || bar->value() + direction < bar->minimum()) direction = -direction;
      bar->setValue(bar->value() + direction);
      viewport->repaint();
    });
    std::printf("%-7s (%6.1f %%)  repaint %7.2f ms   zoom step %7.2f ms   pan step %7.2f ms\n", level.name,
                view.GetCurrentScalePercent(), repaintMs, zoomMs, panMs);
  }
  controller.reset();
  RunCommand("rm -rf " + dir);
  return 0;
}
