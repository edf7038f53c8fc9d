// The one-click effects on a 24-megapixel photo through the engine's interfaces, as the program
// runs them: open (JPEG, PNG, TIFF), magic enhance, rotate, flip, crop, resize down and up, and
// undo and redo of each, every step followed by the GetVideoParts the view asks for. Prints the
// median of each step over the runs and the process's peak memory. The photo is a picture of
// /usr/share/backgrounds (or the one given) scaled to 6000 x 4000.
// Usage: engine_effects [photo] [work folder] [runs]
#include "BenchSupport.h"

#include "Core/Interfaces/Property.h"
#include "GlimraCore/IGlimraBrush.h"
#include "Platform/Formats/IFormatCodec.h"
#include "Proc/Interfaces/IEffectCrop.h"
#include "Proc/Interfaces/IEffectMagicEnhance.h"
#include "Proc/Interfaces/IFlip.h"
#include "Proc/Interfaces/IResize.h"
#include "Proc/Interfaces/IRotate.h"

#include <glog/logging.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Zentor;
using namespace Bench;
using Core::Property;

namespace {

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;

Property Resize(long long width, long long height) {
  Property preset = Preset(Proc::IResize::CLASS_ID);
  preset.SetChildT(Proc::IResize::WIDTH, width);
  preset.SetChildT(Proc::IResize::HEIGHT, height);
  return preset;
}

struct Effect {
  const char* name;
  Property preset;
};

std::vector<Effect> Effects() {
  Property enhance = Preset(Proc::IEffectMagicEnhance::CLASS_ID);
  enhance.SetChildT(Proc::IEffectMagicEnhance::AUTO_CONTRAST, true);
  enhance.SetChildT(Proc::IEffectMagicEnhance::AUTO_SATURATION, true);
  enhance.SetChildT(Proc::IEffectMagicEnhance::AUTO_WHITE_BALANCE, true);
  enhance.SetChildT(Proc::IEffectMagicEnhance::AUTO_WHITE_STRENGTH, 30LL);
  Property rotate = Preset(Proc::IRotate::CLASS_ID);
  rotate.SetChildT(Proc::IRotate::ANGLE, 90LL);
  Property flipH = Preset(Proc::IFlip::CLASS_ID);
  flipH.SetChildT(Proc::IFlip::MODE_HORIZ, true);
  Property flipV = Preset(Proc::IFlip::CLASS_ID);
  flipV.SetChildT(Proc::IFlip::MODE_VERT, true);
  Property crop = Preset(Proc::IEffectCrop::CLASS_ID);
  crop.SetChildT(Proc::IEffectCrop::OFFSET_X, 500LL);
  crop.SetChildT(Proc::IEffectCrop::OFFSET_Y, 400LL);
  crop.SetChildT(Proc::IEffectCrop::WIDTH, 4800LL);
  crop.SetChildT(Proc::IEffectCrop::HEIGHT, 3200LL);
  return {{"magic enhance", enhance},          {"rotate 90", rotate},          {"flip horizontal", flipH},
          {"flip vertical", flipV},            {"crop to 4800x3200", crop},    {"resize to 3000x2000", Resize(3000, 2000)},
          {"resize to 7500x5000", Resize(7500, 5000)}};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  google::InitGoogleLogging(argv[0]);
  FLAGS_minloglevel = google::GLOG_WARNING;
  const std::string photo = argc > 1 ? argv[1] : "/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg";
  const std::string dir = argc > 2 ? argv[2] : "/tmp/glimra-bench-effects";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  RunCommand("rm -rf " + dir + " && mkdir -p " + dir + "/session");

  std::vector<std::string> files;
  {
    cv::Mat source = cv::imread(photo, cv::IMREAD_COLOR);
    if (source.empty()) {
      std::fprintf(stderr, "cannot read %s\n", photo.c_str());
      return 1;
    }
    cv::Mat large;
    cv::resize(source, large, cv::Size(WIDTH, HEIGHT), 0, 0, cv::INTER_CUBIC);
    for (const char* extension : {"jpg", "png", "tif"}) {
      const std::string file = dir + "/photo." + extension;
      if (!cv::imwrite(file, large, {cv::IMWRITE_JPEG_QUALITY, 92})) return 1;
      files.push_back(file);
    }
  }
  std::printf("%d x %d from %s, median of %d runs\n", WIDTH, HEIGHT, photo.c_str(), runs);

  NoStatistics statistics;
  Failures failures;
  std::map<std::string, std::vector<double>> times;
  std::vector<std::string> order;
  auto time = [&](const std::string& name, const std::function<void()>& action) {
    if (!times.count(name)) order.push_back(name);
    const auto start = Clock::now();
    action();
    times[name].push_back(Seconds(start));
  };

  int session = 0;
  for (int run = 0; run < runs; ++run) {
    for (const std::string& file : files) {
      const Glimra::IGlimraCore::Initializer init =
          EngineInit(file, dir + "/session/", "open" + std::to_string(session++), &statistics);
      time("open " + file.substr(file.rfind('.') + 1) + " and GetVideoParts", [&] {
        boost::intrusive_ptr<Glimra::IGlimraCore> engine = Glimra::IGlimraCore::Create(init);
        engine->SetOutputColorSpace(ProgramColorspaces());
        engine->GetVideoParts();
      });
    }
    const Glimra::IGlimraCore::Initializer init =
        EngineInit(files[0], dir + "/session/", "effects" + std::to_string(session++), &statistics);
    boost::intrusive_ptr<Glimra::IGlimraCore> engine = Glimra::IGlimraCore::Create(init);
    engine->RegisterCoreEventHandler(&failures);
    engine->SetOutputColorSpace(ProgramColorspaces());
    engine->GetVideoParts();
    for (const Effect& effect : Effects()) {
      const std::string name = effect.name;
      time(name, [&] {
        engine->ApplyEffect(effect.preset, true);
        engine->GetVideoParts();
      });
      time("  undo " + name, [&] {
        engine->Undo();
        engine->GetVideoParts();
      });
      time("  redo " + name, [&] {
        engine->Redo();
        engine->GetVideoParts();
      });
      if (run == 0) {
        const Proc::DataVideoPtr shown = engine->GetVideoParts().picture;
        std::printf("  %s: %u x %u\n", effect.name, shown ? shown->GetWidth() : 0, shown ? shown->GetHeight() : 0);
      }
      // Back to the photo for the next effect.
      engine->Undo();
    }
    // A row of effects without undo between them, so that the store swaps the older pictures to
    // disk; then undo and redo through all of them, each read back as needed.
    const std::vector<Effect> effects = Effects();
    for (size_t i = 0; i < 5; ++i) {
      time("row: " + std::string(effects[i].name), [&] {
        engine->ApplyEffect(effects[i].preset, true);
        engine->GetVideoParts();
      });
    }
    for (int i = 0; i < 5; ++i) {
      time("row: undo " + std::to_string(i + 1), [&] {
        engine->Undo();
        engine->GetVideoParts();
      });
    }
    for (int i = 0; i < 5; ++i) {
      time("row: redo " + std::to_string(i + 1), [&] {
        engine->Redo();
        engine->GetVideoParts();
      });
    }
    // A large selection: five brush strokes across most of the picture; the release of the last
    // and the view's GetVideoParts, which lays the selection over its bounds; then an effect that
    // turns the selection too, and its undo.
    Property brush(Glimra::IGlimraBrush::CLASS_ID);
    brush.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::CIRCLE);
    brush.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, 300LL);
    brush.SetChildT(Conf::IFormatCodecVideo::TAG_HEIGHT, 300LL);
    engine->SetBrush(brush);
    Property paint(Glimra::IGlimraDrawer::CLASS_ID);
    paint.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_BRUSH);
    engine->PaintInit(paint);
    for (int stroke = 0; stroke < 5; ++stroke) {
      const int y = 600 + stroke * 700;
      const auto draw = [&] {
        engine->PaintStart(300, y);
        for (int x = 300; x < WIDTH - 300; x += 20) engine->Paint(x, y + (x / 20 % 2) * 10);
        engine->PaintStop(WIDTH - 300, y);
        engine->GetVideoParts();
      };
      if (stroke == 4) {
        time("selection: last stroke and GetVideoParts", draw);
      } else {
        draw();
      }
    }
    time("selection: GetVideoParts", [&] { engine->GetVideoParts(); });
    time("selection: rotate 90", [&] {
      engine->ApplyEffect(effects[1].preset, true);
      engine->GetVideoParts();
    });
    time("selection: undo", [&] {
      engine->Undo();
      engine->GetVideoParts();
    });
  }
  for (const std::string& name : order) std::printf("%-36s %8.3f s\n", name.c_str(), Median(times[name]));
  std::printf("peak memory                          %8.1f MB\n", PeakKb() / 1024.0);
  std::printf("failures reported                    %d\n", failures.count);
  RunCommand("rm -rf " + dir);
  return failures.count == 0 ? 0 : 1;
}
