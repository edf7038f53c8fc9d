// The scene against a fake engine: strokes through a plain view, the patch cap, drawer events.
#include "support/ProgramTestSupport.h"

#include "Core/Interfaces/Exception.h"
#include "Engine/DrawerCoordinate.h"
#include "Engine/ErrorPath.h"
#include "Workspace/WorkspaceScene.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace Zentor::Glimra;
using testing::_;
using testing::Return;

// A BGR0 frame of the given size, with its contents left as created.
Zentor::Proc::DataVideoPtr Frame(uint32_t width, uint32_t height) {
  return Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_BGR0, width, height);
}

// A cleared frame whose first byte of every pixel (bytes apart) is value.
Zentor::Proc::DataVideoPtr Filled(AVPixelFormat format, uint32_t width, uint32_t height, int bytes, uint8_t value) {
  Zentor::Proc::DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(format, width, height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = frame->GetPicture().data[0] + ptrdiff_t(y) * frame->GetPicture().linesize[0];
    // Pixels are bytes apart, so only one byte per pixel is written: for RGB24 that is red, and
    // for RGB565LE it is the low byte, where 0x1F fills the five blue bits.
    for (uint32_t x = 0; x < width; ++x) row[x * bytes] = value;
  }
  return frame;
}

// A 1x1 frame placed from left and top 2, so Patch(10002, 5002) spans 10000 by 5000.
PaintPatch Patch(uint32_t right, uint32_t bottom) {
  PaintPatch patch;
  patch.frame = Frame(1, 1);
  patch.left = patch.top = 2;
  patch.right = right;
  patch.bottom = bottom;
  return patch;
}

// With no frame and top-left alignment, viewport points equal scene points, so a press at (10, 20)
// reaches the drawer as (10, 20).
class WorkspaceSceneTest : public testing::Test {
 protected:
  WorkspaceSceneTest()
      : engine_(new TestSupport::NiceFakeEngine), fake_(static_cast<TestSupport::FakeEngine&>(*engine_)) {
    // Set before the scene is made, so its first picture is 200x100.
    ON_CALL(fake_, GetVideo()).WillByDefault(Return(Frame(200, 100)));
    scene_ = std::make_unique<WorkspaceScene>(fake_);
    view_.setScene(scene_.get());
    view_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_.setFrameShape(QFrame::NoFrame);
    view_.resize(300, 200);
    view_.show();
  }
  // Clears the handler that a test may set with a capture of its locals, so it does not outlive
  // the test.
  ~WorkspaceSceneTest() override { ErrorPath::SetHandler(nullptr); }

  GlimraCorePtr engine_;
  TestSupport::FakeEngine& fake_;
  // Members are destroyed in reverse order, so view_ goes before the scene it shows.
  std::unique_ptr<WorkspaceScene> scene_;
  QGraphicsView view_;
};

TEST_F(WorkspaceSceneTest, StrokeReachesTheDrawerInOrderAndLaysItsPatches) {
  {
    testing::InSequence order;
    EXPECT_CALL(fake_, PaintStart(10u, 20u)).WillOnce(Return(Patch(8, 8)));
    EXPECT_CALL(fake_, Paint(30u, 40u)).WillOnce(Return(Patch(9, 9)));
    // The release point differs from the last move, showing that PaintStop gets the release
    // position.
    EXPECT_CALL(fake_, PaintStop(31u, 41u));
  }
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(view_.viewport(), QPoint(30, 40));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(31, 41));
  // The picture plus the two patches returned by PaintStart and Paint.
  EXPECT_EQ(scene_->items().size(), 3);
}

TEST_F(WorkspaceSceneTest, NothingPaintedForMadeUpMovesSecondClickOfADoubleClickAndHandDrag) {
  EXPECT_CALL(fake_, Paint(_, _)).Times(0);
  // A move with no press before it and default fields must not paint.
  QGraphicsSceneMouseEvent madeUp(QEvent::GraphicsSceneMouseMove);
  QCoreApplication::sendEvent(scene_.get(), &madeUp);

  // Across a click and a double-click only one press starts a stroke.
  EXPECT_CALL(fake_, PaintStart(_, _)).Times(1);
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  // Verified and cleared so that the hand-drag expectations start from nothing.
  testing::Mock::VerifyAndClearExpectations(&fake_);

  // In hand-drag mode the view scrolls with the mouse, and no stroke may start.
  view_.setDragMode(QGraphicsView::ScrollHandDrag);
  EXPECT_CALL(fake_, PaintStart(_, _)).Times(0);
  EXPECT_CALL(fake_, Paint(_, _)).Times(0);
  EXPECT_CALL(fake_, PaintStop(_, _)).Times(0);
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(view_.viewport(), QPoint(20, 20));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
}

TEST_F(WorkspaceSceneTest, ASecondButtonDuringAStrokeNeitherRestartsNorEndsIt) {
  {
    testing::InSequence order;
    EXPECT_CALL(fake_, PaintStart(10u, 20u));
    EXPECT_CALL(fake_, Paint(30u, 40u));
    EXPECT_CALL(fake_, Paint(50u, 40u));
    EXPECT_CALL(fake_, PaintStop(60u, 40u));
  }
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(view_.viewport(), QPoint(30, 40));
  // A right press and release in the middle of the stroke send nothing to the drawer; the next
  // move still paints.
  QTest::mousePress(view_.viewport(), Qt::RightButton, {}, QPoint(30, 40));
  QTest::mouseRelease(view_.viewport(), Qt::RightButton, {}, QPoint(30, 40));
  QTest::mouseMove(view_.viewport(), QPoint(50, 40));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(60, 40));
}

TEST_F(WorkspaceSceneTest, NegativePositionsWrapAndAThrowingDrawerGoesToTheErrorPath) {
  // The conversion drops the fraction: 3.9 gives 3 and -0.5 gives 0, while -1.5 becomes -1, which
  // wraps to 0xFFFFFFFF.
  EXPECT_EQ(ToDrawerCoordinate(3.9), 3u);
  EXPECT_EQ(ToDrawerCoordinate(-0.5), 0u);
  EXPECT_EQ(ToDrawerCoordinate(-1.5), 0xFFFFFFFFu);

  int reported = 0;
  // Counts the exceptions passed to the error path; the throw from PaintStart must end up here and
  // not escape the mouse event.
  ErrorPath::SetHandler([&](boost::exception_ptr) { ++reported; });
  EXPECT_CALL(fake_, PaintStart(_, _)).WillOnce([](VSize, VSize) -> PaintPatch {
    ZENTOR_THROW_DESC(Zentor::Exception, "Painter was not initialized yet");
  });
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(reported, 1);
}

TEST_F(WorkspaceSceneTest, PatchCapRebuildsThePictureInsteadOfLayingThePatch) {
  TestSupport::LogCapture log;
  // An empty patch has no frame: it is logged and nothing is laid.
  scene_->ApplyPatch(PaintPatch());
  // Exactly the cap laid so far still takes one more patch.
  scene_->ApplyPatch(Patch(10002, 5002));
  scene_->ApplyPatch(Patch(3, 3));
  // The picture and two patches: after exactly 10000 x 5000 pixels, one more patch is still laid.
  EXPECT_EQ(scene_->items().size(), 3);
  scene_->ApplyPatch(Patch(3, 3));
  // The next patch goes over the cap, so the scene rebuilds and only the picture is left.
  EXPECT_EQ(scene_->items().size(), 1);
  const auto lines = log.Texts(google::GLOG_INFO);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Patch size too big! Reset picture."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Returned NULL frame when drawing patch."), 1);
}

TEST_F(WorkspaceSceneTest, DrawerEventsRebuildAndRecentreOnlyWhenTheSizeChanges) {
  ON_CALL(fake_, GetVideo()).WillByDefault(Return(Frame(2000, 1000)));
  // The rebuild happens later, so the test waits for the new scene rect.
  scene_->HandleEvent();
  ASSERT_TRUE(TestSupport::WaitFor([&] { return scene_->sceneRect() == QRectF(0, 0, 2000, 1000); }));
  scene_->ApplyPatch(Patch(6, 6));
  view_.horizontalScrollBar()->setValue(100);
  // The size is unchanged: the patch is cleared by the rebuild, but the scroll position stays.
  scene_->HandleEvent();
  ASSERT_TRUE(TestSupport::WaitFor([&] { return scene_->items().size() == 1; }));
  EXPECT_EQ(view_.horizontalScrollBar()->value(), 100);

  ON_CALL(fake_, GetVideo()).WillByDefault(Return(Frame(1000, 800)));
  scene_->HandleEvent();
  ASSERT_TRUE(TestSupport::WaitFor([&] { return scene_->sceneRect() == QRectF(0, 0, 1000, 800); }));
  // The size changed, so the view is centred again: half of 1000 is about 500, within 2.
  EXPECT_NEAR(view_.mapToScene(view_.viewport()->rect().center()).x(), 500, 2);

  // Without a view there is nothing to centre.
  WorkspaceScene alone(fake_);
  ON_CALL(fake_, GetVideo()).WillByDefault(Return(Frame(50, 40)));
  alone.HandleEvent();
  EXPECT_TRUE(TestSupport::WaitFor([&] { return alone.sceneRect() == QRectF(0, 0, 50, 40); }));
}

TEST_F(WorkspaceSceneTest, ThePictureHoldsTheShownFrameOnlyAndShowsAnyShownFormat) {
  // Renders the whole scene into an image of its size over black, so any spot left unpainted stays
  // black.
  const auto rendered = [&] {
    QImage out(scene_->sceneRect().size().toSize(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    scene_->render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
    return out;
  };
  Zentor::Proc::DataVideoPtr red = Filled(AV_PIX_FMT_RGB24, 40, 30, 3, 255);
  ON_CALL(fake_, GetVideo()).WillByDefault(Return(red));
  scene_->HandleEvent();
  ASSERT_TRUE(TestSupport::WaitFor([&] { return scene_->sceneRect() == QRectF(0, 0, 40, 30); }));
  // The engine has let go of the frame: the scene's reference keeps its pixels.
  testing::Mock::VerifyAndClear(&fake_);
  // The two references are the test's and the scene's.
  EXPECT_EQ(red->GetRefCount(), 2);
  EXPECT_EQ(rendered().pixel(39, 29), qRgb(255, 0, 0));
  // The viewport grab shows the same red on screen, at (20, 10).
  EXPECT_EQ(view_.viewport()->grab().toImage().pixel(20, 10), qRgb(255, 0, 0));

  Zentor::Proc::DataVideoPtr blue = Filled(AV_PIX_FMT_RGB565LE, 20, 10, 2, 0x1F);
  ON_CALL(fake_, GetVideo()).WillByDefault(Return(blue));
  scene_->HandleEvent();
  ASSERT_TRUE(TestSupport::WaitFor([&] { return scene_->sceneRect() == QRectF(0, 0, 20, 10); }));
  // After the switch to blue, only the test still holds red.
  EXPECT_EQ(red->GetRefCount(), 1) << "the old picture is let go";
  EXPECT_EQ(rendered().pixel(19, 9), qRgb(0, 0, 255));
}

// A widget that notes when it was painted.
class PaintedMark : public QWidget {
 public:
  // Set by paintEvent and cleared by the test before the event it watches.
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override { painted = true; }
};

TEST_F(WorkspaceSceneTest, WidgetsRepaintedForADrawerEventShowBeforeThePictureIsRebuilt) {
  PaintedMark button;
  button.show();
  // The first paint is waited for and then cleared, so only a repaint after the event counts.
  ASSERT_TRUE(TestSupport::WaitFor([&] { return button.painted; }));
  button.painted = false;
  bool rebuilt = false;
  bool paintedFirst = false;
  // The rebuild calls GetVideo, which records whether the button had been painted by then.
  EXPECT_CALL(fake_, GetVideo()).WillOnce([&] {
    rebuilt = true;
    paintedFirst = button.painted;
    return Frame(200, 100);
  });
  // The scene is the engine's first drawer handler; a panel's handler, queued after it, repaints.
  scene_->HandleEvent();
  // This repaint is queued after HandleEvent, yet it must run before the rebuild, so the rebuild
  // waits behind queued work.
  QMetaObject::invokeMethod(&button, [&] { button.update(); }, Qt::QueuedConnection);
  ASSERT_TRUE(TestSupport::WaitFor([&] { return rebuilt; }));
  EXPECT_TRUE(paintedFirst);
}

}  // namespace
