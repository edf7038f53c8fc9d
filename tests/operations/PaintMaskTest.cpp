/*
 * Drives the engine's painting, selection-mask and video-output calls through the shared Fixture,
 * which supplies an engine, the errors and statistics events it reports, and access to its undo
 * store. Each test feeds raw picture coordinates and then checks the outcome through the store's
 * mask pixel counts and bounding rectangles, the collected errors and events, and undo and redo
 * availability. Stroke is the one local helper: it turns a row and two end points into the
 * PaintStart, Paint, PaintStop sequence a mouse drag produces. Several tests rely on the order of
 * calls, interrupting an open stroke with Undo, a new PaintInit or a new PaintStart.
 */
#include "OperationsSupport.h"

#include "GlimraCore/GlimraExceptions.h"

using namespace OperationsTest;
namespace G = Zentor::Glimra;

namespace {

// Paint is called every 5 pixels strictly between the ends, so Stroke(e, 20, 60, 50) paints at 25,
// 30, 35, 40 and 45 and stops at 50; with x1 no more than 5 past x0 there is no Paint call at all.
void Stroke(G::IGlimraCore& engine, uint32_t x0, uint32_t y, uint32_t x1) {
  engine.PaintStart(x0, y);
  for (uint32_t x = x0 + 5; x < x1; x += 5) engine.Paint(x, y);
  engine.PaintStop(x1, y);
}

}  // namespace

// The preconditions are checked in order: before PaintInit the missing settings are reported, and
// after it the missing brush; each refusal is thrown to the caller with its text in the
// TagDescription error info.
TEST(EnginePaint, StrokesNeedSettingsAndBrush) {
  Fixture f;
  std::string text;
  try {
    f.engine->PaintStart(10, 10);
    FAIL() << "painted without settings";
  } catch (const G::PainterException& e) {
    EXPECT_EQ("Painter was not initialized yet", *boost::get_error_info<Zentor::TagDescription>(e));
  }
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  try {
    f.engine->PaintStart(10, 10);
    FAIL() << "painted without a brush";
  } catch (const G::PainterException& e) {
    EXPECT_EQ("Brush was not initialized yet", *boost::get_error_info<Zentor::TagDescription>(e));
  }
  // Without a stroke, Paint and PaintStop do nothing and report nothing.
  const G::PaintPatch none = f.engine->Paint(5, 5);
  EXPECT_FALSE(none.frame);
  EXPECT_EQ(0u, none.left + none.right + none.top + none.bottom);
  f.engine->PaintStop(5, 5);
  // The refused starts went out as exceptions only: nothing reaches the error collector or the
  // statistics, and no area is painted.
  EXPECT_TRUE(f.errors.Get().empty());
  EXPECT_TRUE(f.statistics.Events().empty());
  EXPECT_FALSE(f.engine->HasPaintedArea());
}

// Two brush strokes under one PaintInit and a lasso under another give exactly two TOOL_SELECT
// events, so a tool is reported once however many strokes it makes.
TEST(EnginePaint, SelectionStrokesReportEachToolOnce) {
  Fixture f;
  f.engine->SetBrush(BrushSettings(9));
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  // PaintStart already returns a patch whose frame is in ARGB, for the caller to redraw.
  const G::PaintPatch patch = f.engine->PaintStart(20, 20);
  ASSERT_TRUE(patch.frame);
  EXPECT_EQ(AV_PIX_FMT_ARGB, patch.frame->GetPixelFormat());
  f.engine->PaintStop(30, 20);
  EXPECT_TRUE(f.engine->HasPaintedArea());
  // The second brush stroke must add no further event.
  Stroke(*f.engine, 20, 60, 50);

  // A lasso around a square.
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_LASSO));
  // Three points trace three corners of a 20 x 20 square and the stop gives the fourth.
  f.engine->PaintStart(70, 70);
  f.engine->Paint(90, 70);
  f.engine->Paint(90, 90);
  f.engine->PaintStop(70, 90);

  const auto events = f.statistics.Events();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ("TOOL_SELECT", events[0].first);
  EXPECT_EQ((Params{{"TOOL_TYPE", "typePaintSelBrush"}}), events[0].second);
  EXPECT_EQ((Params{{"TOOL_TYPE", "typePaintSelLasso"}}), events[1].second);
  EXPECT_TRUE(f.errors.Get().empty());

  // PaintReset clears the selection as a step of its own, since Undo brings the painted area back.
  f.engine->PaintReset();
  EXPECT_FALSE(f.engine->HasPaintedArea());
  f.engine->Undo();
  EXPECT_TRUE(f.engine->HasPaintedArea());
}

// Undo during a stroke ends the stroke first, as its release would, and so takes back that stroke:
// the rotated picture it was painted on stays, and the release finds nothing to commit.
TEST(EnginePaint, UndoDuringAStrokeTakesBackThatStroke) {
  // A 48 x 40 picture turned by 90 degrees becomes 40 wide, so the width shows whether Undo also
  // took back the rotation.
  Fixture f(std::string(), 48, 40);
  f.engine->ApplyEffect(RotatePreset(90), true);
  ASSERT_EQ(40u, f.Store().GetVideo()->GetWidth());
  f.engine->SetBrush(BrushSettings(5));
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  f.engine->PaintStart(10, 10);
  f.engine->Paint(20, 10);
  f.engine->Undo();
  // The release of the drag comes after the Undo and must find no stroke left to commit.
  f.engine->PaintStop(25, 10);
  EXPECT_TRUE(f.errors.Get().empty());
  EXPECT_EQ(40u, f.Store().GetVideo()->GetWidth());
  EXPECT_FALSE(f.engine->HasPaintedArea());
  // Redo bringing the area back shows the interrupted stroke had been stored as its own step.
  f.engine->Redo();
  EXPECT_TRUE(f.engine->HasPaintedArea());
}

// An outline is stored only once closed: undo during one drops the outline and nothing else.
TEST(EnginePaint, UndoDuringAnOpenOutlineKeepsTheSelectionItWasDrawnOn) {
  Fixture f(std::string(), 48, 40);
  f.engine->SetBrush(BrushSettings(5));
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  // A brush stroke from 5 to 15 on row 5 gives the first, stored selection.
  Stroke(*f.engine, 5, 5, 15);
  ASSERT_TRUE(f.engine->HasPaintedArea());
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_LASSO));
  f.engine->PaintStart(20, 20);
  f.engine->Paint(35, 20);
  f.engine->Paint(35, 35);
  // The outline has three points and is not closed yet when Undo comes.
  f.engine->Undo();
  f.engine->PaintStop(20, 20);
  EXPECT_TRUE(f.errors.Get().empty());
  EXPECT_TRUE(f.engine->HasPaintedArea());
  // Nothing is left to redo, because the open outline had never become a step.
  EXPECT_FALSE(f.engine->IsRedoEnabled());
  // A closed outline is a step like any stroke, and undo takes it back.
  f.engine->PaintStart(20, 20);
  f.engine->Paint(35, 20);
  f.engine->Paint(35, 35);
  // Coming back to the start point closes the outline without a PaintStop, which is why the next
  // Undo has something to put on the redo side.
  f.engine->Paint(20, 20);
  f.engine->Undo();
  EXPECT_TRUE(f.engine->IsRedoEnabled());
  EXPECT_TRUE(f.engine->HasPaintedArea());
}

// A stroke whose stop never came is kept when the next one starts, an outline closed at its start,
// each as a step of its own.
TEST(EnginePaint, StartingAStrokeKeepsTheOneNeverStopped) {
  Fixture f(std::string(), 48, 40);
  f.engine->SetBrush(BrushSettings(5));
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  f.engine->PaintStart(5, 5);
  f.engine->Paint(15, 5);
  // A new PaintInit while the brush stroke is still open.
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_LASSO));
  f.engine->PaintStart(20, 20);
  f.engine->Paint(35, 20);
  f.engine->Paint(35, 35);
  // The lasso is left with three points and never returned to its start before the tool changes
  // again.
  f.engine->PaintInit(PaintSettings(G::IGlimraDrawer::SEL_BRUSH));
  Stroke(*f.engine, 5, 30, 15);
  EXPECT_TRUE(f.errors.Get().empty());
  uint64_t count = f.Store().GetMaskPixelCount();
  // Each of two undos must leave fewer mask pixels than before but still some, so each takes back
  // exactly one of the later strokes; the third Undo emptying the selection shows that the three
  // strokes were three steps.
  for (int step = 0; step < 2; ++step) {
    f.engine->Undo();
    const uint64_t left = f.Store().GetMaskPixelCount();
    EXPECT_GT(left, 0u) << "undo " << step;
    EXPECT_LT(left, count) << "undo " << step;
    count = left;
  }
  f.engine->Undo();
  EXPECT_FALSE(f.engine->HasPaintedArea());
}

// The refused settings are kept as the brush settings, while the brush object stays the one made
// before the refusal.
TEST(EnginePaint, RefusedBrushKeepsThePreviousOne) {
  Fixture f;
  f.engine->SetBrush(BrushSettings(5));
  const G::GlimraBrushPtr before = f.engine->GetBrush();
  Property wrong("SomethingElse");
  EXPECT_THROW(f.engine->SetBrush(wrong), G::BrushException);
  EXPECT_EQ(wrong, f.engine->GetBrushSettings());
  EXPECT_EQ(before, f.engine->GetBrush());
}

TEST(EngineVideo, SelectionOverlayStaysInsideTheMaskRectangle) {
  Fixture f;
  const DataVideoPtr plain = f.engine->GetVideo();
  ASSERT_TRUE(plain);
  // A 100 x 100 mask with a 20 x 10 block at (30, 40), so the block covers x 30 to 49 and y 40 to
  // 49.
  DataVideoPtr mask = MaskFrame(100, 100, 30, 40, 20, 10);
  f.engine->SetMask(mask);
  ASSERT_TRUE(f.errors.Get().empty());
  const DataVideoPtr shown = f.engine->GetVideo();
  ASSERT_TRUE(shown);
  ASSERT_EQ(AV_PIX_FMT_ARGB, shown->GetPixelFormat());
  int changedInside = 0;
  for (uint32_t y = 0; y < 100; ++y) {
    for (uint32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 30 && x < 50 && y >= 40 && y < 50;
      bool same = true;
      // A pixel counts as changed if any of its four bytes differs.
      for (int c = 0; c < 4; ++c) same = same && Byte(*plain, x, y, c) == Byte(*shown, x, y, c);
      if (!inside) {
        ASSERT_TRUE(same) << x << "," << y;
      } else {
        changedInside += !same;
      }
    }
  }
  // 20 x 10 = 200: every selected pixel is tinted and no other pixel is touched.
  EXPECT_EQ(200, changedInside);
}

// The scene shows the parts laid together: they must show what GetVideo shows.
TEST(EngineVideo, PartsAreThePictureAndTheSelectionOfItsBounds) {
  Fixture f;
  const DataVideoPtr plain = f.engine->GetVideo();
  ASSERT_TRUE(plain);
  G::IGlimraDrawer::VideoParts parts = f.engine->GetVideoParts();
  ASSERT_TRUE(parts.picture);
  EXPECT_TRUE(SamePixels(*plain, *parts.picture));
  // With no selection the selection part carries no frame.
  EXPECT_FALSE(parts.selection.frame);

  DataVideoPtr mask = MaskFrame(100, 100, 30, 40, 20, 10);
  f.engine->SetMask(mask);
  const DataVideoPtr shown = f.engine->GetVideo();
  parts = f.engine->GetVideoParts();
  ASSERT_TRUE(f.errors.Get().empty());
  ASSERT_TRUE(parts.picture);
  EXPECT_TRUE(SamePixels(*plain, *parts.picture));
  const G::PaintPatch& selection = parts.selection;
  ASSERT_TRUE(selection.frame);
  EXPECT_EQ(shown->GetPixelFormat(), selection.frame->GetPixelFormat());
  // Bounds are in the order left, right, top, bottom, with right and bottom one past the block: 30
  // + 20 = 50 and 40 + 10 = 50.
  EXPECT_EQ((std::vector<uint32_t>{30, 50, 40, 50}),
            (std::vector<uint32_t>{selection.left, selection.right, selection.top, selection.bottom}));
  ASSERT_EQ(20u, selection.frame->GetWidth());
  ASSERT_EQ(10u, selection.frame->GetHeight());
  for (uint32_t y = 0; y < 10; ++y) {
    for (uint32_t x = 0; x < 20; ++x) {
      // The selection frame must hold exactly the bytes GetVideo shows at the same place, shifted
      // by the left and top bounds.
      for (int c = 0; c < 4; ++c) ASSERT_EQ(Byte(*shown, x + 30, y + 40, c), Byte(*selection.frame, x, y, c));
    }
  }
}

// During a stroke the parts are the picture and the stroke's area, which laid together show what
// GetVideo shows: the clone stamp lays in the picture from its offset.
TEST(EngineVideo, PartsDuringACloneStrokeShowTheStroke) {
  Fixture f;
  const DataVideoPtr plain = f.engine->GetVideo();
  f.engine->SetBrush(BrushSettings(9));
  Property clone = PaintSettings(G::IGlimraDrawer::PAINT_CLONE);
  // The clone stamp takes its pixels 7 to the right of and 5 above the brush.
  clone.SetChildT(G::IGlimraDrawer::OFFSET_X, 7LL);
  clone.SetChildT(G::IGlimraDrawer::OFFSET_Y, -5LL);
  f.engine->PaintInit(clone);
  f.engine->PaintStart(20, 30);
  f.engine->Paint(60, 45);
  const DataVideoPtr shown = f.engine->GetVideo();
  const G::IGlimraDrawer::VideoParts parts = f.engine->GetVideoParts();
  ASSERT_TRUE(f.errors.Get().empty());
  ASSERT_TRUE(plain && shown && parts.picture);
  EXPECT_TRUE(SamePixels(*plain, *parts.picture));
  const G::PaintPatch& stroke = parts.selection;
  ASSERT_TRUE(stroke.frame);
  // The stroke patch, like the selection patch, has right and bottom bounds one past its last
  // pixel.
  ASSERT_EQ(stroke.right - stroke.left, stroke.frame->GetWidth());
  ASSERT_EQ(stroke.bottom - stroke.top, stroke.frame->GetHeight());
  int changed = 0;
  for (uint32_t y = 0; y < 100; ++y) {
    for (uint32_t x = 0; x < 100; ++x) {
      const bool inside = x >= stroke.left && x < stroke.right && y >= stroke.top && y < stroke.bottom;
      bool same = true;
      for (int c = 0; c < 4; ++c) {
        // The expected pixel is taken from the stroke frame inside its rectangle and from the
        // untouched picture outside it, and every such pixel must equal what GetVideo shows.
        const uint8_t laid = inside ? Byte(*stroke.frame, x - stroke.left, y - stroke.top, c) : Byte(*plain, x, y, c);
        ASSERT_EQ(Byte(*shown, x, y, c), laid) << x << "," << y;
        same = same && laid == Byte(*plain, x, y, c);
      }
      changed += !same;
    }
  }
  // At least one pixel must differ from the plain picture, or the clone laid nothing in.
  EXPECT_GT(changed, 0);
}

TEST(EngineVideo, CountsEveryCallAlsoFailingOnes) {
  Fixture f;
  const auto count = [&f] {
    const Property statistics = f.engine->GetStatistic();
    // The Count under the GetStatistic entry is expected to be 1 after one good GetVideo and 2
    // after a failing one.
    return Zentor::Core::GetValue<long long>(statistics["GetStatistic"]["Count"]);
  };
  f.engine->GetVideo();
  EXPECT_EQ(1, count());
  // A converter that accepts no format fails every conversion.
  f.engine->SetOutputColorSpace(Zentor::Proc::IColorSpaceConverter::MakeSettings({}));
  // A failed conversion returns a null video and goes to the error collector instead of being
  // thrown.
  EXPECT_FALSE(f.engine->GetVideo());
  EXPECT_EQ(2, count());
  EXPECT_EQ(1u, f.errors.Get().size());
}

TEST(EngineMask, SetMaskChecksSizeAndKeepsACopy) {
  Fixture f;
  // One column short of the 100 x 100 picture, so the mask is refused with
  // IncorrectSizeSelectionException and no area is set.
  DataVideoPtr narrow = MaskFrame(99, 100, 0, 0, 10, 10);
  f.engine->SetMask(narrow);
  ASSERT_EQ(1u, f.errors.Get().size());
  EXPECT_TRUE(IsA<G::IncorrectSizeSelectionException>(f.errors.Get()[0]));
  EXPECT_FALSE(f.engine->HasPaintedArea());

  // A single byte gives its own rectangle; the caller's frame stays the caller's.
  DataVideoPtr dot = MaskFrame(100, 100, 7, 9, 1, 1, 255);
  f.engine->SetMask(dot);
  EXPECT_EQ(1u, f.errors.Get().size());
  const Zentor::Proc::CropInfo rect = f.Store().GetMaskInfo();
  EXPECT_EQ(7u, rect.left);
  EXPECT_EQ(8u, rect.right);
  EXPECT_EQ(9u, rect.top);
  EXPECT_EQ(10u, rect.bottom);
  EXPECT_EQ(1u, f.Store().GetMaskPixelCount());
  // Writing into the caller's frame must not reach the store's mask, whose corner stays 0.
  dot->GetPicture().data[0][0] = 90;
  EXPECT_EQ(0, Byte(*f.Store().GetMask(), 0, 0));

  // A mask in another format is converted to grey in the caller's handle; an empty one clears.
  DataVideoPtr colour = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 100, 100);
  // 400 bytes per row clears the 100 BGRA pixels of 4 bytes each, leaving padding untouched.
  for (uint32_t y = 0; y < 100; ++y) std::memset(colour->GetPicture().data[0] + y * colour->GetPicture().linesize[0], 0, 400);
  f.engine->SetMask(colour);
  EXPECT_EQ(AV_PIX_FMT_GRAY8, colour->GetPixelFormat());
  EXPECT_FALSE(f.engine->HasPaintedArea());
}

TEST(EngineMask, UndoOfSetMaskBringsBackTheReplacedSelection) {
  Fixture f;
  // A 5 x 5 block at (10, 10) gives 25 pixels; the second, 4 x 4 at (60, 60), gives 16.
  DataVideoPtr first = MaskFrame(100, 100, 10, 10, 5, 5);
  f.engine->SetMask(first);
  const DataVideoPtr before = f.Store().GetMask()->CreateCopy();
  // A new mask elsewhere replaces the selection; undo must restore the old one outside its bounds.
  DataVideoPtr second = MaskFrame(100, 100, 60, 60, 4, 4);
  f.engine->SetMask(second);
  EXPECT_EQ(16u, f.Store().GetMaskPixelCount());
  f.engine->Undo();
  ASSERT_TRUE(f.Store().GetMask());
  EXPECT_EQ(25u, f.Store().GetMaskPixelCount());
  // Comparing with the copy taken before the second SetMask proves the old mask comes back pixel
  // for pixel, not only its count.
  EXPECT_TRUE(SamePixels(*before, *f.Store().GetMask()));
  f.engine->Redo();
  EXPECT_EQ(16u, f.Store().GetMaskPixelCount());
  EXPECT_EQ(60u, f.Store().GetMaskInfo().left);
  EXPECT_TRUE(f.errors.Get().empty());
}

TEST(EngineMask, ResizePaintedAreaGrowsShrinksAndUndoes) {
  Fixture f;
  // With no selection even a resize by 1 is refused and reported as TooSmallSelectionException.
  f.engine->ResizePaintedArea(1);
  ASSERT_EQ(1u, f.errors.Get().size());
  EXPECT_TRUE(IsA<G::TooSmallSelectionException>(f.errors.Get()[0]));

  DataVideoPtr block = MaskFrame(100, 100, 50, 50, 3, 3);
  f.engine->SetMask(block);
  const DataVideoPtr original = f.Store().GetMask()->CreateCopy();
  // The 3 x 3 block at (50, 50) has 9 pixels; after ResizePaintedArea(5) it has 25 and spans 49 to
  // 54 across.
  f.engine->ResizePaintedArea(5);
  EXPECT_EQ(25u, f.Store().GetMaskPixelCount());
  const Zentor::Proc::CropInfo grown = f.Store().GetMaskInfo();
  EXPECT_EQ(49u, grown.left);
  EXPECT_EQ(54u, grown.right);
  f.engine->Undo();
  ASSERT_TRUE(f.Store().GetMask());
  EXPECT_TRUE(SamePixels(*original, *f.Store().GetMask()));
  f.engine->Redo();
  EXPECT_EQ(25u, f.Store().GetMaskPixelCount());
  f.engine->Undo();

  // From the restored 3 x 3 block, 0 leaves one pixel and a further -3 leaves none; each resize is
  // its own step, as the two undos after it show.
  f.engine->ResizePaintedArea(0);
  EXPECT_EQ(1u, f.Store().GetMaskPixelCount());
  f.engine->ResizePaintedArea(-3);
  EXPECT_FALSE(f.engine->HasPaintedArea());
  f.engine->Undo();
  EXPECT_EQ(1u, f.Store().GetMaskPixelCount());
  f.engine->Undo();
  ASSERT_TRUE(f.Store().GetMask());
  EXPECT_TRUE(SamePixels(*original, *f.Store().GetMask()));
  // Only the refusal at the start was ever reported.
  EXPECT_EQ(1u, f.errors.Get().size());
}
