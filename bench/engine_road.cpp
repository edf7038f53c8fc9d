// The editing road through the engine's interfaces on a generated 12-megapixel photo: open, select
// an object with the selection brush, erase it with the G'MIC inpainting, undo, redo, rotate,
// flip, crop and resize. Prints each step's time and the process's peak memory.
// Usage: engine_road [work folder]
#include "BenchSupport.h"

#include "Core/Interfaces/Property.h"
#include "GlimraCore/IGlimraBrush.h"
#include "Platform/Codecs/CodecFactory.h"
#include "Platform/DataAccess/DataHelper.h"
#include "Platform/FileIo/DataFile.h"
#include "Proc/Interfaces/IEffectCrop.h"
#include "Proc/Interfaces/IEffectInpaint.h"
#include "Proc/Interfaces/IFlip.h"
#include "Proc/Interfaces/IResize.h"
#include "Proc/Interfaces/IRotate.h"
#include "Proc/Interfaces/StreamOneFrame.h"

#include <glog/logging.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zentor;
using namespace Bench;
using Core::Property;

namespace {

// 4000 x 3000 is the 12 megapixels; the dark disc of radius 110 is centred at (2100, 1400), so it
// spans x 1990..2210 and y 1290..1510, which the selection strokes in main are laid out to cover.
constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr int CX = 2100;
constexpr int CY = 1400;
constexpr int RADIUS = 110;

double PeakMb() { return PeakKb() / 1024.0; }

// Smooth gradients with fine texture and a dark round object, encoded as JPEG by the framework.
void WritePhoto(const std::string& path) {
  // Three bytes a pixel in R, G, B order; each row is found through its linesize, since rows may
  // be longer than 3 * WIDTH bytes.
  Proc::DataVideoPtr frame = Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, WIDTH, HEIGHT);
  for (int y = 0; y < HEIGHT; ++y) {
    uint8_t* row = frame->GetPicture().data[0] + ptrdiff_t(y) * frame->GetPicture().linesize[0];
    for (int x = 0; x < WIDTH; ++x) {
      const bool object = (x - CX) * (x - CX) + (y - CY) * (y - CY) <= RADIUS * RADIUS;
      const double wave = std::sin(x * 0.003) * std::cos(y * 0.004);
      // Deterministic per-pixel noise from 0 to 16, so every run writes the same photo.
      const int noise = static_cast<int>((x * 7919u + y * 104729u) % 17u);
      row[x * 3 + 0] = object ? 25 : static_cast<uint8_t>(std::clamp(120 + 90 * wave + noise, 0.0, 255.0));
      // Needs no clamp: at most 90 + 59 + 16 = 165.
      row[x * 3 + 1] = object ? 25 : static_cast<uint8_t>(90 + (x / 40 + y / 30) % 60 + noise);
      // Blue ramps from about 20 at the top to about 250 at the bottom, less the noise, and is
      // clamped at 0.
      row[x * 3 + 2] = object ? 160 : static_cast<uint8_t>(std::clamp(230.0 * y / HEIGHT - noise + 20, 0.0, 255.0));
    }
  }
  // The MJPEG codec's settings; the frame, wrapped as a one-frame stream, comes back from the
  // encoder as one packet, and that packet is written as the whole JPEG file.
  const Property settings =
      Core::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Conf::IFormatCodecVideo::CODEC_ID_MJPEG)
          ->GetSettings();
  Proc::StreamVideoPtr stream(new Proc::StreamOneFrameVideo(frame));
  const BlobPtr bytes = Core::GetCodecFactory()->CreateEncoder(stream, settings)->ReadPacket();
  Core::WriteWholeFileAtomic(path, bytes->Data(), bytes->Size());
}

// The peak printed is the process's high-water mark so far, so it only grows from step to step: a
// step's figure includes every earlier step.
template <class F>
void Step(const char* name, F&& action) {
  const auto start = Clock::now();
  action();
  std::printf("%-34s %8.3f s   peak %7.1f MB\n", name, Seconds(start), PeakMb());
}

}  // namespace

int main(int argc, char** argv) {
  google::InitGoogleLogging(argv[0]);
  FLAGS_minloglevel = google::GLOG_WARNING;
  const std::string dir = argc > 1 ? argv[1] : "/tmp/glimra-bench-road";
  // The session subfolder is the engine's work folder, given to EngineInit below.
  if (std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/session").c_str()) != 0) return 1;
  const std::string jpeg = dir + "/photo.jpg";
  std::printf("Generating a %dx%d JPEG...\n", WIDTH, HEIGHT);
  // In a child process, so that the peak memory below is the road's own.
  const pid_t child = fork();
  // The child leaves with _exit once the file is written, so it never reaches the parent's code
  // below.
  if (child == 0) {
    WritePhoto(jpeg);
    _exit(0);
  }
  int status = 0;
  // Fails if the fork failed, the wait failed, or the child did not exit with 0, for example when
  // it crashed while encoding.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("process peak before the road      %8.1f MB\n", PeakMb());

  NoStatistics statistics;
  Failures failures;
  const Glimra::IGlimraCore::Initializer init = EngineInit(jpeg, dir + "/session/", "road", &statistics);

  boost::intrusive_ptr<Glimra::IGlimraCore> engine;
  // The handler is registered before the first GetVideo, so a failure reported during the decode
  // is counted too.
  Step("open (Create + GetVideo)", [&] {
    engine = Glimra::IGlimraCore::Create(init);
    engine->RegisterCoreEventHandler(&failures);
    engine->GetVideo();
  });
  Step("select the object (13 strokes)", [&] {
    Property brush(Glimra::IGlimraBrush::CLASS_ID);
    brush.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::CIRCLE);
    brush.SetChildT(Conf::IFormatCodecVideo::TAG_WIDTH, 48);
    engine->SetBrush(brush);
    Property paint(Glimra::IGlimraDrawer::CLASS_ID);
    paint.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_BRUSH);
    engine->PaintInit(paint);
    // Rows 20 px apart under a 48 px brush overlap, so the band from y 1270 to 1530 is covered
    // with no gaps; each row runs from x 1960 to 2240, wider than the disc.
    for (int y = CY - 130; y <= CY + 130; y += 20) {
      engine->PaintStart(CX - 140, y);
      for (int x = CX - 130; x < CX + 140; x += 10) engine->Paint(x, y);
      engine->PaintStop(CX + 140, y);
    }
  });
  // Timed apart from the strokes: the first picture asked for once the selection is painted.
  Step("GetVideo with the selection", [&] { engine->GetVideo(); });
  Step("inpaint (G'MIC) and GetVideo", [&] {
    // The inpaint fills the selection just painted, with the preset's default settings.
    engine->ApplyEffect(Preset(Proc::IEffectInpaint::CLASS_ID), true);
    engine->GetVideo();
  });
  Step("undo and GetVideo", [&] {
    engine->Undo();
    engine->GetVideo();
  });
  Step("redo and GetVideo", [&] {
    engine->Redo();
    engine->GetVideo();
  });
  Step("rotate 90 and GetVideo", [&] {
    Property rotate = Preset(Proc::IRotate::CLASS_ID);
    rotate.SetChildT(Proc::IRotate::ANGLE, 90);
    engine->ApplyEffect(rotate, false);
    engine->GetVideo();
  });
  Step("flip and GetVideo", [&] {
    Property flip = Preset(Proc::IFlip::CLASS_ID);
    flip.SetChildT(Proc::IFlip::MODE_HORIZ, true);
    engine->ApplyEffect(flip, false);
    engine->GetVideo();
  });
  Step("crop to 2000x1500 and GetVideo", [&] {
    Property crop = Preset(Proc::IEffectCrop::CLASS_ID);
    crop.SetChildT(Proc::IEffectCrop::OFFSET_X, 300LL);
    crop.SetChildT(Proc::IEffectCrop::OFFSET_Y, 400LL);
    crop.SetChildT(Proc::IEffectCrop::WIDTH, 2000LL);
    crop.SetChildT(Proc::IEffectCrop::HEIGHT, 1500LL);
    engine->ApplyEffect(crop, false);
    engine->GetVideo();
  });
  Step("resize to 1000x750 and GetVideo", [&] {
    Property resize = Preset(Proc::IResize::CLASS_ID);
    resize.SetChildT(Proc::IResize::WIDTH, 1000LL);
    resize.SetChildT(Proc::IResize::HEIGHT, 750LL);
    engine->ApplyEffect(resize, false);
    engine->GetVideo();
  });
  // Four undos take back resize, crop, flip and rotate, in that order, leaving the inpainted
  // picture; only the last state is fetched.
  Step("undo four times and GetVideo", [&] {
    for (int i = 0; i < 4; ++i) engine->Undo();
    engine->GetVideo();
  });
  engine.reset();
  std::printf("failures reported                  %d\n", failures.count);
  if (std::system(("rm -rf " + dir).c_str()) != 0) return 1;
  // Any failure reported by the engine makes the exit status 1.
  return failures.count == 0 ? 0 : 1;
}
