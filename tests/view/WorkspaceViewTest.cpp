// The view with the scene and the drawing tools over a fake engine, driven through its viewport.
#include "support/ProgramTestSupport.h"

#include "DrawingTools/UniversalDrawingTool.h"
#include "Engine/DrawerCoordinate.h"
#include "Engine/ErrorPath.h"
#include "Engine/PaintTools.h"
#include "Workspace/WorkspaceScene.h"
#include "Workspace/WorkspaceView.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

namespace {

using namespace Zentor::Glimra;
using testing::_;
using testing::InSequence;
using testing::Return;

// Counts what reaches it; consumes mouse presses when told to and throws when told to.
struct RecordingTool : IDrawingTool {
  // Each Escape that the view passes on is counted here; the Esc test expects exactly one.
  void cancelDrawing() override { ++cancels; }
  bool keyPressEvent(QKeyEvent*) override { return false; }
  // A failing press throws before it is recorded, so presses only lists the buttons of presses
  // that got through.
  bool mousePressEvent(QMouseEvent* event) override {
    if (fail) throw std::runtime_error("tool failed");
    presses.push_back(event->button());
    // Moves, releases and double clicks answer with the same flag, so while consume stays true the
    // tool takes every mouse event and the scene under it sees none.
    return consume;
  }
  bool mouseMoveEvent(QMouseEvent*) override { return consume; }
  bool mouseReleaseEvent(QMouseEvent*) override { return consume; }
  bool mouseDoubleClickEvent(QMouseEvent*) override { return consume; }
  void paintEvent(QPaintEvent*, QPaintDevice*) override {}
  void updateCursor(int, int) override {}

  // The pan test compares presses as a whole vector, so it also shows which presses never reached
  // the tool.
  int cancels = 0;
  std::vector<Qt::MouseButton> presses;
  bool consume = true;
  bool fail = false;
};

class WorkspaceViewTest : public testing::Test {
 protected:
  // The recording tool is installed before any scene is shown; ShowWithRealTools later replaces it
  // with the real drawing tool.
  WorkspaceViewTest() : tool(new RecordingTool) {
    // With no frame the viewport fills the whole widget, so a view resized to 298 x 198 gives the
    // picture exactly 298 x 198 pixels, the size the fit percentages in these tests are worked out
    // from.
    view.setFrameShape(QFrame::NoFrame);
    view.SetUniversalDrawingTool(tool);
  }
  // The error-path tests install a handler that captures a local counter by reference, so it is
  // cleared here before that counter goes out of scope.
  ~WorkspaceViewTest() override { ErrorPath::SetHandler(nullptr); }

  void Show(QGraphicsScene& scene, QSize size) {
    view.setScene(&scene);
    view.resize(size);
    view.show();
    // A fatal assertion inside this helper only returns from Show, so a test that goes on must not
    // rely on the view having been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  // What the workspace page does with the view's request for the hand tool.
  void AnswerDragRequests() {
    // The view is the connection's context object, so the connection ends when the fixture's view
    // is destroyed.
    QObject::connect(&view, &WorkspaceView::activateDragMode, &view, [this](bool on) {
      view.SetDragMode(on ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
    });
  }
  // A picture of width x height in a 300 x 200 view over a fake engine, drawn with the real tools.
  TestSupport::NiceFakeEngine& ShowWithRealTools(uint32_t width, uint32_t height) {
    // The scene and the paint tools are handed the fake itself, so the member keeps it alive for
    // as long as they exist.
    shownEngine.reset(new TestSupport::NiceFakeEngine);
    auto& fake = static_cast<TestSupport::NiceFakeEngine&>(*shownEngine);
    // Return evaluates its argument once, so one blank frame of the given size is created and
    // handed out on every GetVideo call.
    ON_CALL(fake, GetVideo()).WillByDefault(Return(Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_BGR0, width, height)));
    shownScene = std::make_unique<WorkspaceScene>(fake);
    Show(*shownScene, QSize(300, 200));
    shownTools = std::make_unique<PaintTools>(fake);
    view.SetUniversalDrawingTool(
        boost::shared_ptr<IDrawingTool>(new UniversalDrawingTool(view, *shownTools, view.GetToolTipEngine())));
    return fake;
  }
  // 120 is one notch; in these tests a positive delta zooms in and a negative one zooms out.
  void Wheel(int delta, Qt::ScrollPhase phase = Qt::NoScrollPhase) { Wheel(QPoint(0, delta), phase); }
  void Wheel(QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    const QPointF at(50, 50);
    // Only the angle delta is set (the pixel delta is empty), with no buttons held, so the wheel
    // is a plain notch over viewport point (50, 50).
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, phase,
                      false);
    // sendEvent delivers the event synchronously, so the scale can be checked on the very next
    // line.
    QCoreApplication::sendEvent(view.viewport(), &wheel);
  }

  // Members are destroyed in reverse order: the tools and the scene go before the engine they were
  // built on, and the view, which points at the scene, goes last.
  WorkspaceView view;
  boost::shared_ptr<RecordingTool> tool;
  GlimraCorePtr shownEngine;
  std::unique_ptr<WorkspaceScene> shownScene;
  std::unique_ptr<PaintTools> shownTools;
};

// The 200 x 100 picture fits the 300 x 200 view at 100 %, so scene point (10, 20) becomes drawer
// coordinates (10, 20).
TEST_F(WorkspaceViewTest, StrokesReachTheDrawerThroughTheBrushOnlyAsRealMovesOutsideTheHandDrag) {
  auto& fake = ShowWithRealTools(200, 100);
  QWidget* viewport = view.viewport();
  const QPoint start = view.mapFromScene(10, 20);
  const QPoint next = view.mapFromScene(30, 40);
  {
    // Any paint call beyond these five breaks the sequence, so the stroke made in hand-drag mode
    // must reach the drawer not at all.
    InSequence order;
    EXPECT_CALL(fake, PaintStart(10u, 20u));
    EXPECT_CALL(fake, Paint(30u, 40u));
    EXPECT_CALL(fake, PaintStop(30u, 40u));
    EXPECT_CALL(fake, PaintStart(10u, 20u));
    EXPECT_CALL(fake, PaintStop(10u, 20u));
  }
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport, next);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, next);

  // The 500 ms delay keeps this press from being read as a double click of the previous stroke's
  // press.
  QTest::mousePress(viewport, Qt::LeftButton, {}, start, 500);
  // This move is built by hand and sent straight to the viewport; no Paint may follow it, so the
  // stroke stops at its starting point (10, 20).
  QMouseEvent madeUp(QEvent::MouseMove, next, viewport->mapToGlobal(next), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &madeUp);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);

  view.SetDragMode(QGraphicsView::ScrollHandDrag);
  QTest::mousePress(viewport, Qt::LeftButton, {}, start, 500);
  QTest::mouseMove(viewport, next);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, next);
}

TEST_F(WorkspaceViewTest, ATakingToolKeepsEventsFromTheSceneAndAFailingOneGoesToTheErrorPath) {
  GlimraCorePtr engine(new TestSupport::NiceFakeEngine);
  auto& fake = static_cast<TestSupport::NiceFakeEngine&>(*engine);
  WorkspaceScene scene(fake);
  Show(scene, QSize(300, 200));
  EXPECT_CALL(fake, PaintStart(_, _)).Times(0);
  EXPECT_CALL(fake, PaintStop(_, _)).Times(0);
  // The recording tool consumes the press, so the scene's engine is expected to see neither
  // PaintStart nor PaintStop.
  QTest::mouseClick(view.viewport(), Qt::LeftButton);
  EXPECT_EQ(tool->presses.size(), 1u);

  int reported = 0;
  ErrorPath::SetHandler([&](boost::exception_ptr) { ++reported; });
  tool->fail = true;
  // An empty QPoint clicks the viewport's centre; the delay keeps the click from being read as a
  // double click, and the tool's exception must reach the handler exactly once.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(), 500);
  EXPECT_EQ(reported, 1);
}

TEST_F(WorkspaceViewTest, ZoomStaysExactlyWithinItsLimits) {
  QGraphicsScene scene(0, 0, 2000, 1000);
  Show(scene, QSize(298, 198));
  // Until the limits are set nothing zooms.
  EXPECT_FALSE(view.CanScale());
  view.ScaleToPercent(150);
  EXPECT_EQ(view.GetCurrentScalePercent(), 100.0);

  // An upward limit of 50 is refused, and so is a policy of 0, which then reports -1.
  EXPECT_FALSE(view.SetRestrictionForScale(IScalableView::SCALE_UP, 50));
  EXPECT_FALSE(view.SetRestrictionForScale(IScalableView::ScalePolicy(0), 50));
  EXPECT_EQ(view.GetRestrictionForScale(IScalableView::ScalePolicy(0)), -1.0);
  ASSERT_TRUE(view.SetRestrictionForScale(IScalableView::SCALE_UP, 300));
  ASSERT_TRUE(view.SetRestrictionForScale(IScalableView::SCALE_DOWN, 5));
  view.SetScaleStep(10);

  view.ScaleToFit();
  // Fitting the 2000 x 1000 scene into 298 x 198 takes min(298 / 2000, 198 / 1000) = min(0.149,
  // 0.198), that is 14.9 %.
  EXPECT_NEAR(view.GetCurrentScalePercent(), 14.9, 1e-9);

  QSignalSpy scaled(&view, &WorkspaceView::scaleChanged);
  QSignalSpy enabled(&view, &WorkspaceView::scaleEnabled);
  QSignalSpy dragPossible(&view, &WorkspaceView::enableDragMode);
  // 1000 % is clamped to the upper limit of 300 %; after that only zooming down is still allowed.
  view.ScaleToPercent(1000);
  EXPECT_EQ(view.GetCurrentScalePercent(), 300.0);
  ASSERT_EQ(scaled.size(), 1);
  EXPECT_EQ(scaled.last().at(0).toDouble(), 300.0);
  EXPECT_EQ(enabled.last().at(0).value<IScalableView::ScalePolicyFlags>(), IScalableView::SCALE_DOWN);
  // Known at once, before the scroll bars are shown by the event loop.
  ASSERT_EQ(dragPossible.size(), 1);
  EXPECT_TRUE(dragPossible.last().at(0).toBool());

  // Already at 300 %, neither this call nor the upward notch emits scaleChanged; the downward
  // notch then steps 10 down to 290.
  view.ScaleToPercent(1000);
  Wheel(120);
  EXPECT_EQ(scaled.size(), 1);
  Wheel(-120);
  EXPECT_EQ(view.GetCurrentScalePercent(), 290.0);
  // A zero delta with no scroll phase still steps down, here from 290 to 280, while the same zero
  // delta at the start of a scroll phase changes nothing.
  Wheel(0);
  EXPECT_EQ(view.GetCurrentScalePercent(), 280.0);
  Wheel(0, Qt::ScrollBegin);
  EXPECT_EQ(view.GetCurrentScalePercent(), 280.0);
  // 1 % is clamped to the lower limit of 5 %, which leaves only zooming up allowed.
  view.ScaleToPercent(1);
  EXPECT_EQ(view.GetCurrentScalePercent(), 5.0);
  EXPECT_EQ(enabled.last().at(0).value<IScalableView::ScalePolicyFlags>(), IScalableView::SCALE_UP);
}

TEST_F(WorkspaceViewTest, ASidewaysWheelScrollsAndDoesNotZoom) {
  QGraphicsScene scene(0, 0, 2000, 1000);
  Show(scene, QSize(300, 200));
  view.SetRestrictionForScale(IScalableView::SCALE_UP, 300);
  view.SetRestrictionForScale(IScalableView::SCALE_DOWN, 5);
  view.SetScaleStep(10);
  view.ScaleToPercent(100);
  QCoreApplication::processEvents();
  const int scrolled = view.horizontalScrollBar()->value();
  // A purely sideways notch leaves the scale at 100 % and moves the horizontal scroll bar; the
  // opposite notch brings it back exactly.
  Wheel(QPoint(-120, 0));
  EXPECT_EQ(view.GetCurrentScalePercent(), 100.0);
  EXPECT_NE(view.horizontalScrollBar()->value(), scrolled);
  Wheel(QPoint(120, 0));
  EXPECT_EQ(view.horizontalScrollBar()->value(), scrolled);
  // A swipe that is mostly downward still zooms.
  Wheel(QPoint(-20, 120));
  EXPECT_DOUBLE_EQ(view.GetCurrentScalePercent(), 110.0);
}

TEST_F(WorkspaceViewTest, AFittedPictureStaysFittedWhenTheViewChangesSizeUntilAnotherZoom) {
  QGraphicsScene scene(0, 0, 2000, 1000);
  Show(scene, QSize(298, 198));
  view.SetRestrictionForScale(IScalableView::SCALE_UP, 300);
  view.SetRestrictionForScale(IScalableView::SCALE_DOWN, 5);
  view.ScaleToFit();
  view.resize(598, 398);
  QCoreApplication::processEvents();
  // The fitted state follows the resize: min(598 / 2000, 398 / 1000) = min(0.299, 0.398), that is
  // 29.9 %.
  EXPECT_NEAR(view.GetCurrentScalePercent(), 29.9, 1e-9);
  view.ScaleToPercent(50);
  view.resize(298, 198);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.GetCurrentScalePercent(), 50.0);

  // Fitted at most at 100 %, as a new picture is shown: smaller only while the view is too small.
  QGraphicsScene small(0, 0, 200, 100);
  view.setScene(&small);
  // A cap of 100 keeps the 200 x 100 scene at 100 % in a view that is large enough for it.
  view.ScaleToFit(100);
  EXPECT_EQ(view.GetCurrentScalePercent(), 100.0);
  view.resize(148, 98);
  QCoreApplication::processEvents();
  // In 148 x 98 the fit is min(148 / 200, 98 / 100) = 0.74, that is 74 %; at 598 x 398 the fit
  // would be 299 %, so the cap brings it back to 100 %.
  EXPECT_NEAR(view.GetCurrentScalePercent(), 74.0, 1e-9);
  view.resize(598, 398);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.GetCurrentScalePercent(), 100.0);
}

TEST_F(WorkspaceViewTest, ZoomingFromTheFittedPictureKeepsItsCentreInTheMiddle) {
  // Shown first at 100 % from the top left, as the program does before it fits the picture.
  QGraphicsScene scene(0, 0, 6000, 4000);
  Show(scene, QSize(500, 440));
  // Both scroll bars are reset so the fit starts from the top left; four notches from the fitted
  // scale must still leave the scene centre (3000, 2000) in the middle, to within 8 units.
  view.horizontalScrollBar()->setValue(0);
  view.verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  view.SetRestrictionForScale(IScalableView::SCALE_UP, 300);
  view.SetRestrictionForScale(IScalableView::SCALE_DOWN, 5);
  view.SetScaleStep(10);
  view.ScaleToFit();
  for (int notch = 0; notch < 4; ++notch) {
    Wheel(120);
    QCoreApplication::processEvents();
  }
  const QPointF middle = view.mapToScene(view.viewport()->rect().center());
  EXPECT_NEAR(middle.x(), 3000, 8);
  EXPECT_NEAR(middle.y(), 2000, 8);
}

TEST_F(WorkspaceViewTest, SpaceAndTheRightButtonPanOnlyWhileThePictureOverflows) {
  QGraphicsScene scene(0, 0, 2000, 1000);
  Show(scene, QSize(300, 200));
  view.SetRestrictionForScale(IScalableView::SCALE_DOWN, 5);
  view.ScaleToFit();
  AnswerDragRequests();
  QSignalSpy requests(&view, &WorkspaceView::activateDragMode);

  // Everything shown: the right button is a press like any other and Space does nothing.
  QTest::mouseClick(view.viewport(), Qt::RightButton);
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(tool->presses, std::vector<Qt::MouseButton>{Qt::RightButton});
  EXPECT_EQ(requests.size(), 0);

  view.ScaleToPercent(100);
  QTest::keyPress(&view, Qt::Key_Space);
  // An auto-repeated Space must not add a request: the press and the release give exactly two
  // requests, on and then off.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QCoreApplication::sendEvent(&view, &repeat);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  QTest::keyRelease(&view, Qt::Key_Space);
  ASSERT_EQ(requests.size(), 2);
  EXPECT_TRUE(requests.at(0).at(0).toBool());
  EXPECT_FALSE(requests.at(1).at(0).toBool());

  const int scrolled = view.horizontalScrollBar()->value();
  // At 100 % the picture overflows, so a right press switches the hand tool on; dragging 50 pixels
  // left scrolls by 50, and the press never reaches the tool.
  QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(200, 100), 500);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  QTest::mouseMove(view.viewport(), QPoint(150, 100));
  QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, QPoint(150, 100));
  EXPECT_EQ(view.horizontalScrollBar()->value(), scrolled + 50);
  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
  EXPECT_EQ(requests.size(), 4);
  EXPECT_EQ(tool->presses.size(), 1u);
}

// Space in the middle of a stroke leaves the hand tool off, or the release would never end it.
TEST_F(WorkspaceViewTest, SpaceDuringAStrokeLetsTheStrokeEnd) {
  auto& fake = ShowWithRealTools(2000, 1000);
  AnswerDragRequests();
  QWidget* viewport = view.viewport();
  {
    InSequence order;
    EXPECT_CALL(fake, PaintStart(_, _));
    EXPECT_CALL(fake, Paint(_, _));
    EXPECT_CALL(fake, PaintStop(_, _));
  }
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseMove(viewport, QPoint(80, 60));
  // Space is pressed while the left button is held, so the hand tool must stay off for the release
  // to end the stroke with PaintStop.
  QTest::keyPress(&view, Qt::Key_Space);
  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(80, 60));
  QTest::keyRelease(&view, Qt::Key_Space);

  // Once the stroke has ended and Space has been released, a new Space press switches the hand
  // tool on as usual.
  QTest::keyPress(&view, Qt::Key_Space);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
}

// A right press in the middle of a stroke leaves the hand tool off: the stroke goes on as drawn,
// with no segment to where a pan would have moved the picture.
TEST_F(WorkspaceViewTest, ARightPressDuringAStrokeNeitherPansNorBendsIt) {
  auto& fake = ShowWithRealTools(2000, 1000);
  AnswerDragRequests();
  QWidget* viewport = view.viewport();
  const QPoint a(50, 50), b(80, 60), c(160, 60), d(180, 90);
  // The expected points go through ToDrawerCoordinate, as the real tool's do, so they match
  // exactly.
  const auto x = [this](QPoint p) { return ToDrawerCoordinate(view.mapToScene(p).x()); };
  const auto y = [this](QPoint p) { return ToDrawerCoordinate(view.mapToScene(p).y()); };
  {
    InSequence order;
    EXPECT_CALL(fake, PaintStart(x(a), y(a)));
    EXPECT_CALL(fake, Paint(x(b), y(b)));
    EXPECT_CALL(fake, Paint(x(c), y(c)));
    EXPECT_CALL(fake, Paint(x(d), y(d)));
    EXPECT_CALL(fake, PaintStop(x(d), y(d)));
  }
  const int scrolled = view.horizontalScrollBar()->value();
  QTest::mousePress(viewport, Qt::LeftButton, {}, a);
  QTest::mouseMove(viewport, b);
  // The right press while the left button is held must not start a pan; the move to c is still
  // painted and the scroll bar stays where it was.
  QTest::mousePress(viewport, Qt::RightButton, {}, b);
  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
  QTest::mouseMove(viewport, c);
  QTest::mouseRelease(viewport, Qt::RightButton, {}, c);
  QTest::mouseMove(viewport, d);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, d);
  EXPECT_EQ(view.horizontalScrollBar()->value(), scrolled);
}

// The wheel or an arrow key in the middle of a stroke moves nothing: the stroke would jump to the
// point that the zoom or scroll brought under the pointer.
TEST_F(WorkspaceViewTest, TheWheelAndArrowKeysDuringAStrokeLeaveTheViewAndTheStroke) {
  auto& fake = ShowWithRealTools(2000, 1000);
  view.SetRestrictionForScale(IScalableView::SCALE_UP, 400);
  view.SetScaleStep(50);
  QWidget* viewport = view.viewport();
  const QPoint a(50, 50), b(80, 60), c(160, 60);
  // Point c is mapped to the scene before the wheel and the arrow key, so the expected Paint
  // proves that neither of them moved the view.
  const QPointF sceneC = view.mapToScene(c);
  {
    InSequence order;
    EXPECT_CALL(fake, PaintStart(_, _));
    EXPECT_CALL(fake, Paint(_, _));
    EXPECT_CALL(fake, Paint(ToDrawerCoordinate(sceneC.x()), ToDrawerCoordinate(sceneC.y())));
    EXPECT_CALL(fake, PaintStop(_, _));
  }
  QTest::mousePress(viewport, Qt::LeftButton, {}, a);
  QTest::mouseMove(viewport, b);
  // The wheel notch comes with the left button held; with a step of 50 and a limit of 400 it would
  // have zoomed to 150 %, but the scale must stay at 100 %.
  QWheelEvent wheel(b, viewport->mapToGlobal(b), QPoint(), QPoint(0, 120), Qt::LeftButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  EXPECT_DOUBLE_EQ(view.GetCurrentScalePercent(), 100.0);
  const int scrolled = view.horizontalScrollBar()->value();
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_EQ(view.horizontalScrollBar()->value(), scrolled);
  QTest::mouseMove(viewport, c);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, c);
}

// A quick second right press arrives as a double click; it pans like the first.
TEST_F(WorkspaceViewTest, ARightDoubleClickPansAndPaintsNothing) {
  auto& fake = ShowWithRealTools(2000, 1000);
  AnswerDragRequests();
  QWidget* viewport = view.viewport();
  EXPECT_CALL(fake, PaintStart(_, _)).Times(0);
  EXPECT_CALL(fake, PaintStop(_, _)).Times(0);
  const QPoint at(200, 100);
  QTest::mouseClick(viewport, Qt::RightButton, {}, at);
  // The second right press is sent by hand as a double click and must turn the hand tool on, just
  // as a single press does.
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &twice);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  const int scrolled = view.horizontalScrollBar()->value();
  const QPoint to = at - QPoint(50, 0);
  // The move reports the right button held, so the hand drag scrolls by the 50 pixels moved and
  // the release switches it off again.
  QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::RightButton, {}, to);
  EXPECT_EQ(view.horizontalScrollBar()->value(), scrolled + 50);
  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
}

TEST_F(WorkspaceViewTest, EscCancelsTheToolsDrawing) {
  QGraphicsScene scene(0, 0, 200, 100);
  Show(scene, QSize(300, 200));
  // The view is made the active window and the test waits for it before sending Escape.
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(tool->cancels, 1);
}

}  // namespace
