// The tools through the view over the real engine: the polygon's selection, a clone stroke and
// its undo, and a crop.
#include "ToolsTestSupport.h"

#include "Proc/Interfaces/IDataVideo.h"

#include <QImage>

#include <boost/exception/diagnostic_information.hpp>

#include <cmath>
#include <cstring>

namespace {

using namespace ToolsTest;
using Zentor::Proc::DataVideoFF;
using Zentor::Proc::DataVideoPtr;

// The picture's size; the scene rectangle is set to it and the view is unscaled and aligned
// top-left without a frame, so a viewport point names the same picture pixel, which the tests
// below rely on when they compare clicked points with mask and frame pixels.
constexpr int W = 200;
constexpr int H = 120;

// A copy of a frame's pixels, one byte vector per row.
struct Pixels {
  // Copies only the first plane, width times bytesPerPixel bytes per row, so any padding beyond a
  // row's pixels in linesize is left out of the comparison.
  explicit Pixels(const DataVideoPtr& frame) {
    width = int(frame->GetWidth());
    height = int(frame->GetHeight());
    bytesPerPixel = Zentor::Proc::GetPlaneRowBytes(frame->GetPixelFormat(), 0, 1);
    const Zentor::Proc::Picture& picture = frame->GetPicture();
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = picture.data[0] + ptrdiff_t(y) * picture.linesize[0];
      rows.emplace_back(row, row + size_t(width) * bytesPerPixel);
    }
  }
  // Compares one pixel of this copy with one pixel of another; both copies must share a pixel
  // layout and both positions must lie inside, as nothing here checks them.
  bool Same(const Pixels& other, int x, int y, int otherX, int otherY) const {
    return std::memcmp(&rows[y][size_t(x) * bytesPerPixel], &other.rows[otherY][size_t(otherX) * bytesPerPixel],
                       size_t(bytesPerPixel)) == 0;
  }
  int width, height, bytesPerPixel;
  std::vector<std::vector<uint8_t>> rows;
};

class RealEngineToolsTest : public testing::Test {
 protected:
  RealEngineToolsTest() : folder("drawingtools") {
    RegisterProgramResources();
    TestSupport::Alerts().clear();
    // Every pixel differs from its neighbours, so a copy from elsewhere always shows.
    DataVideoPtr picture = DataVideoFF::Create(AV_PIX_FMT_BGR24, W, H);
    const Zentor::Proc::Picture& p = picture->GetPicture();
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        uint8_t* bgr = p.data[0] + ptrdiff_t(y) * p.linesize[0] + x * 3;
        // Pixels within 15 of (100, 60) form one flat-coloured disc; outside it the bytes follow x
        // and y, and x + y wraps modulo 256 through the uint8_t cast, so (150, 110) gives 4.
        const bool object = std::hypot(x - 100, y - 60) <= 15;
        bgr[0] = object ? 30 : uint8_t(x);
        bgr[1] = object ? 30 : uint8_t(2 * y);
        bgr[2] = object ? 200 : uint8_t(x + y);
      }
    }
    const std::string path = folder.File("photo.png");
    // The engine is opened on this PNG file, so the picture passes through the real encoder and
    // decoder before any tool touches it.
    TestSupport::WriteEncoded(path, picture, TestSupport::CodecPreset(Zentor::Conf::IFormatCodecVideo::CODEC_ID_PNG));
    engine = IGlimraCore::Create(TestSupport::MakeInitializer(folder.Folder(), path, &statistics));
    // Engine errors are collected here and turned into test failures by the destructor.
    engine->RegisterCoreEventHandler(&errors);

    scene = std::make_unique<WorkspaceScene>(*engine);
    paintTools = std::make_unique<PaintTools>(*engine);
    scene->setSceneRect(0, 0, W, H);
    view.setFrameShape(QFrame::NoFrame);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setScene(scene.get());
    view.resize(300, 200);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetUniversalDrawingTool(boost::shared_ptr<IDrawingTool>(
        new UniversalDrawingTool(view, *paintTools, view.GetToolTipEngine())));
  }
  // Drops the view's drawing tool while the view and the paint tools it was built over still
  // exist.
  ~RealEngineToolsTest() override {
    view.SetUniversalDrawingTool(nullptr);
    for (const auto& error : errors.errors) ADD_FAILURE() << boost::diagnostic_information(error);
  }

  QWidget* Viewport() { return view.viewport(); }

  // Members are destroyed in reverse order: the view first, then the paint tools and scene, then
  // the engine they were built over, and the folder holding the picture last.
  TestSupport::TempFolder folder;
  TestSupport::StatisticsHandler statistics;
  TestSupport::CoreHandler errors;
  GlimraCorePtr engine;
  std::unique_ptr<WorkspaceScene> scene;
  std::unique_ptr<PaintTools> paintTools;
  WorkspaceView view;
};

TEST_F(RealEngineToolsTest, APolygonAroundTheObjectSelectsWhatItEncloses) {
  paintTools->PolygonModeOn();
  // Esc on an unclosed outline commits it closed next to its start, as one undo step.
  for (QPoint p : {QPoint(70, 30), QPoint(130, 30), QPoint(130, 90), QPoint(70, 90)}) Click(Viewport(), p);
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_Escape);
  // The Esc commit and a single Undo together show that the whole closed outline is one step.
  EXPECT_TRUE(engine->HasPaintedArea());
  engine->Undo();
  EXPECT_FALSE(engine->HasPaintedArea());

  // The fifth click, two pixels from the first vertex, closes the polygon instead of adding a
  // vertex.
  for (QPoint p : {QPoint(70, 30), QPoint(130, 30), QPoint(130, 90), QPoint(70, 90), QPoint(72, 31)}) {
    Click(Viewport(), p);
  }
  ASSERT_TRUE(engine->HasPaintedArea());
  const std::string maskPath = folder.File("mask.pgm");
  engine->SaveMask(maskPath);
  const QImage mask(QString::fromStdString(maskPath));
  ASSERT_EQ(mask.size(), QSize(W, H));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Inclusive bounds: the polygon's own edges count as selected.
      const bool inside = x >= 70 && x <= 130 && y >= 30 && y <= 90;
      ASSERT_EQ(qGray(mask.pixel(x, y)) != 0, inside) << x << "," << y;
    }
  }
}

TEST_F(RealEngineToolsTest, ACloneStrokeChangesOnlyPixelsUnderItAndUndoesExactly) {
  paintTools->CloneModeOn(10, 0);
  const Pixels before(engine->GetVideo());
  // The Alt-click picks the clone source at (40, 60); the stroke then begins 100 pixels to its
  // right, so each stroke pixel copies from x - 100.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(40, 60));
  // The last argument is QTest's delay in milliseconds before the press.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(140, 60), 500);
  QTest::mouseMove(Viewport(), QPoint(160, 60));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(160, 60));
  EXPECT_TRUE(TestSupport::Alerts().empty());

  const Pixels after(engine->GetVideo());
  int changed = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (after.Same(before, x, y, x, y)) continue;
      ++changed;
      // Within the brush's reach of the stroke from (140, 60) to (160, 60), copied from 100 pixels left.
      const double reach = std::hypot(x - std::clamp(x, 140, 160), y - 60);
      ASSERT_LE(reach, 7.0) << x << "," << y;
      if (reach <= 3.0) {
        EXPECT_TRUE(after.Same(before, x, y, x - 100, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(changed, 150);

  // One Undo restores every byte of the picture, not just the stroke's area.
  engine->Undo();
  const Pixels undone(engine->GetVideo());
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) ASSERT_TRUE(undone.Same(before, x, y, x, y)) << x << "," << y;
  }
}

// A release that never came (a dialog took the mouse, say): the stroke the user saw is kept, as
// a step of its own, when the next one starts.
TEST_F(RealEngineToolsTest, AStrokeWhoseReleaseNeverCameIsKeptWhenTheNextStarts) {
  paintTools->BrushModeOn(10);
  Send(Viewport(), QEvent::MouseButtonPress, QPoint(20, 20));
  Send(Viewport(), QEvent::MouseMove, QPoint(40, 20));
  // The Drag's press starts a new stroke while the first still awaits its release; the two Undo
  // calls below remove the strokes one at a time.
  Drag(Viewport(), QPoint(150, 90), QPoint(170, 90));
  engine->Undo();
  EXPECT_TRUE(engine->HasPaintedArea());
  engine->Undo();
  EXPECT_FALSE(engine->HasPaintedArea());
}

TEST_F(RealEngineToolsTest, ACropThroughTheViewGivesTheCroppedPicture) {
  const Pixels before(engine->GetVideo());
  paintTools->CropModeOn();
  Drag(Viewport(), QPoint(20, 10), QPoint(80, 60));
  // Return, rather than the Enter used with the fake engine, also applies the crop.
  QTest::keyClick(&view, Qt::Key_Return);
  // The cropped frame arrives later, so its width is polled: 80 - 20 = 60.
  ASSERT_TRUE(TestSupport::WaitFor([&] {
    const DataVideoPtr frame = engine->GetVideo();
    return frame && frame->GetWidth() == 60u;
  }));
  const Pixels cropped(engine->GetVideo());
  ASSERT_EQ(cropped.height, 50);
  for (int y = 0; y < 50; ++y) {
    // Cropped pixel (x, y) must equal the original at (x + 20, y + 10), the dragged rectangle's
    // top-left corner.
    for (int x = 0; x < 60; ++x) ASSERT_TRUE(cropped.Same(before, x, y, x + 20, y + 10)) << x << "," << y;
  }
}

}  // namespace
