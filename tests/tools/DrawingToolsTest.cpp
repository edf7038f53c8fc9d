/*
 * Tests UniversalDrawingTool as PaintTools' mode calls drive it against a fake engine. The checks
 * cover which concrete tool it holds, which hints it shows through a recording tooltip, how a
 * tool's canceled effect reaches PaintTools, and the cursor it sets on the view's viewport. A
 * separate test checks that the brush and picture cursor makers draw in device pixels at a scale
 * of two.
 */
#include "support/ProgramTestSupport.h"

#include "DrawingTools/BrushCursor.h"
#include "DrawingTools/DrawingToolWand.h"
#include "DrawingTools/IToolTip.h"
#include "DrawingTools/IToolTipProvider.h"
#include "DrawingTools/UniversalDrawingTool.h"
#include "Engine/PaintTools.h"

#include <QGraphicsView>
#include <QImage>

#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

using Zentor::Glimra::IDrawingTool;
using Zentor::Glimra::PaintTools;
using Zentor::Glimra::UniversalDrawingTool;

// Makes the program's cursor pictures available to the cursor tests.
static void RegisterProgramResources() { Q_INIT_RESOURCE(glimra); }

namespace {

// Records the settings name of every hint shown ("" for a tool without one).
struct HintRecorder : Zentor::Glimra::IToolTip {
  void hideToolTip() override {}
  void changePosition() override {}
  void showToolTip(const Zentor::Glimra::IToolTipProvider* provider) override {
    // A null provider is recorded as an empty string.
    shown.push_back(provider ? provider->GetSettingsName() : std::string());
  }
  bool isToolTipVisible() const override { return false; }
  std::vector<std::string> shown;
};

class DrawingToolsTest : public testing::Test {
 protected:
  DrawingToolsTest() : engine(new TestSupport::NiceFakeEngine), paintTools(*engine), tool(view, paintTools, hints) {}

  // Members are built in declaration order, and tool takes view, paintTools and hints, so tool
  // must stay last.
  Zentor::Glimra::GlimraCorePtr engine;
  QGraphicsView view;
  PaintTools paintTools;
  HintRecorder hints;
  UniversalDrawingTool tool;
};

TEST_F(DrawingToolsTest, ModeChangesMakeFreshToolsAndASameModeKeepsTheTool) {
  EXPECT_EQ(hints.shown, std::vector<std::string>{""});  // the brush at once, without a hint

  paintTools.CloneModeOn(20, 0);
  boost::weak_ptr<IDrawingTool> firstClone = tool.GetCurrentDrawingTool();
  paintTools.BrushModeOn(20);
  paintTools.CloneModeOn(20, 0);
  // The weak pointer expired, so the tool from the first clone mode was destroyed, even though
  // clone mode was chosen again.
  EXPECT_TRUE(firstClone.expired());
  EXPECT_TRUE(tool.GetCurrentDrawingTool());

  paintTools.WandModeOn(10);
  boost::weak_ptr<IDrawingTool> wand = tool.GetCurrentDrawingTool();
  auto* wandTool = dynamic_cast<Zentor::Glimra::DrawingToolWand*>(wand.lock().get());
  ASSERT_TRUE(wandTool);
  EXPECT_EQ(hints.shown.back(), "DrawingToolWandToolTip");
  EXPECT_FALSE(wandTool->GetDescription().isEmpty());

  const size_t hintsBefore = hints.shown.size();
  paintTools.WandModeOn(30);
  // Calling the same mode with another size keeps the same tool object and shows no new hint.
  EXPECT_EQ(wand.lock(), tool.GetCurrentDrawingTool());
  EXPECT_EQ(hints.shown.size(), hintsBefore);
}

TEST_F(DrawingToolsTest, OneCanceledEffectReachesThePaintToolsOnce) {
  int received = 0;
  QObject::connect(&paintTools, &PaintTools::effectCanceled, &view, [&](std::string effect) {
    EXPECT_EQ(effect, "inpaint");
    ++received;
  });
  boost::shared_ptr<IDrawingTool> current = tool.GetCurrentDrawingTool();
  // A second call must not connect the tool's signal again; otherwise received would reach 2.
  tool.GetCurrentDrawingTool();
  emit current->effectCanceled("inpaint");
  EXPECT_EQ(received, 1);
}

bool BlackAt(const QCursor& cursor, int x, int y) { return cursor.pixmap().toImage().pixelColor(x, y) == Qt::black; }

TEST_F(DrawingToolsTest, BrushAndEraserDrawTheirCursorOnlyOutsideADragMode) {
  RegisterProgramResources();
  paintTools.BrushModeOn(40);
  QCursor cursor = view.viewport()->cursor();
  EXPECT_EQ(cursor.pixmap().size(), QSize(40, 40));
  EXPECT_EQ(cursor.hotSpot(), QPoint(20, 20));
  // A 40 brush gives a 40x40 pixmap with its hot spot at the centre. Black pixels 3 left of (19,
  // 19) and 3 above it show a plus.
  EXPECT_TRUE(BlackAt(cursor, 19 - 3, 19) && BlackAt(cursor, 19, 19 - 3));  // a plus

  // A size of 0 falls back to the stored size, 40.
  tool.updateCursor(0, 0);  // the stored size
  EXPECT_EQ(view.viewport()->cursor().pixmap().size(), QSize(40, 40));

  paintTools.EraseModeOn(30);
  cursor = view.viewport()->cursor();
  EXPECT_EQ(cursor.pixmap().size(), QSize(30, 30));
  EXPECT_TRUE(BlackAt(cursor, 14 - 3, 14));
  // The eraser keeps the horizontal bar but not the vertical one.
  EXPECT_FALSE(BlackAt(cursor, 14, 14 - 3));  // a minus only

  view.setDragMode(QGraphicsView::ScrollHandDrag);
  const Qt::CursorShape hand = view.viewport()->cursor().shape();
  paintTools.BrushModeOn(50);
  paintTools.WandModeOn(10);
  // While the view drags by hand, mode changes leave the hand cursor in place.
  EXPECT_EQ(view.viewport()->cursor().shape(), hand);

  view.setDragMode(QGraphicsView::NoDrag);
  tool.updateCursor(0, 0);
  cursor = view.viewport()->cursor();
  // Once dragging ends, the wand's 32x32 cursor with its hot spot at (1, 1) is shown.
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(cursor.hotSpot(), QPoint(1, 1));
}

// On a screen of two device pixels per pixel the cursor covers what a brush of its size paints.
TEST(BrushCursorTest, IsDrawnInTheScreensDevicePixels) {
  // Size 25 at two device pixels per pixel gives a 50x50 pixmap that is 25x25 in logical pixels.
  // The hot spot is at 25 / 2 = 12 in logical pixels.
  const QCursor cursor = Zentor::Glimra::MakeBrushCursor(25, true, 2.0, 50);
  EXPECT_EQ(cursor.pixmap().size(), QSize(50, 50));
  EXPECT_EQ(cursor.pixmap().deviceIndependentSize(), QSizeF(25, 25));
  EXPECT_EQ(cursor.hotSpot(), QPoint(12, 12));
  EXPECT_TRUE(BlackAt(cursor, 24, 0) && BlackAt(cursor, 24, 48));  // the outer circle's top and bottom

  // The tools' cursors from pictures likewise.
  const QCursor lasso = Zentor::Glimra::MakePictureCursor(QStringLiteral(":/Glimra/cursors/lasso.png"), 1, 1, 2.0);
  // The lasso picture at a scale of 2 is 64x64 device pixels and 32x32 logical, with its hot spot
  // kept at (1, 1).
  EXPECT_EQ(lasso.pixmap().size(), QSize(64, 64));
  EXPECT_EQ(lasso.pixmap().deviceIndependentSize(), QSizeF(32, 32));
  EXPECT_EQ(lasso.hotSpot(), QPoint(1, 1));
}

}  // namespace
