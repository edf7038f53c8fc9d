/*
 * Checks the magic wand selection painter on synthetic RGB pictures of flat greys. The last
 * painted position is the seed, and the brush size is a tolerance in percent that ConvertFromPct
 * turns into a 0 to 255 difference. The selected area comes out grown by two pixels on every side,
 * but only within the picture, and Save adds it to the store's mask as one undoable step.
 */
#include "PainterTestSupport.h"

#include "GlimraCore/GlimraPainterSelWand.h"

#include <gtest/gtest.h>

using namespace PainterTest;
using namespace Zentor::Glimra;

namespace {

// Background of one grey, with a 20 x 20 square of another from (20, 20).
DataVideoPtr SquarePicture(uint8_t background, uint8_t square) {
  // memset writes the same grey into all three RGB bytes; rows are addressed through linesize,
  // which can be larger than width * 3.
  DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, 64, 64);
  auto& p = frame->GetPicture();
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool in = x >= 20 && x < 40 && y >= 20 && y < 40;
      std::memset(p.data[0] + size_t(y) * p.linesize[0] + x * 3, in ? square : background, 3);
    }
  return frame;
}

}  // namespace

TEST(Wand, PercentConversion) {
  // The listed points are unchanged up to 50, then climb faster to reach 255 at 100; input outside
  // 0 to 100 is clamped.
  const std::vector<std::pair<int, int>> cases{{0, 0}, {35, 35}, {50, 50}, {51, 54}, {75, 152}, {100, 255}};
  for (const auto& c : cases) EXPECT_EQ(GlimraPainterSelWand::ConvertFromPct(c.first), c.second) << c.first;
  EXPECT_EQ(GlimraPainterSelWand::ConvertFromPct(250), 255);
  EXPECT_EQ(GlimraPainterSelWand::ConvertFromPct(-3), 0);
}

TEST(Wand, UniformAreaIsGrownByDilateAndClose) {
  PainterFixture f(0, 0, SquarePicture(200, 40));
  auto painter = f.Make(IGlimraDrawer::SEL_WAND, Square(10));
  // A wand paint previews nothing; only the later position counts.
  EXPECT_FALSE(painter->Paint(2, 2).frame);
  painter->Paint(30, 31);  // the last position is the seed
  EXPECT_FALSE(painter->GetVideo());
  painter->Save();
  const DataVideoPtr mask = f.undo->GetMask();
  ASSERT_TRUE(mask);
  // The square, grown by two pixels on every side.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      // The 20 x 20 square at 20..39 becomes 18..41, which is 24 x 24.
      const bool in = x >= 18 && x < 42 && y >= 18 && y < 42;
      ASSERT_EQ(At(mask, x, y), in ? 90 : 0) << x << "," << y;
    }
  EXPECT_EQ(f.undo->GetMaskInfo(), (CropInfo{18, 42, 18, 42}));
  f.undo->Undo();
  EXPECT_EQ(CountNonZero(f.undo->GetMask()), 0u);
}

TEST(Wand, ToleranceComesFromTheBrushSize) {
  // Square 40 against background 80: a difference of 40 is inside 50 % but not 35 %.
  PainterFixture narrow(0, 0, SquarePicture(80, 40));
  // Square(35) sets the tolerance to 35, less than the difference of 40, so only the grown square,
  // 24 x 24, is selected. With 50 the background joins in, and all 64 x 64 pixels are selected.
  narrow.Stroke(IGlimraDrawer::SEL_WAND, Square(35), {{30, 30}});
  EXPECT_EQ(CountNonZero(narrow.undo->GetMask()), 24u * 24u);
  PainterFixture wide(0, 0, SquarePicture(80, 40));
  wide.Stroke(IGlimraDrawer::SEL_WAND, Square(50), {{30, 30}});
  EXPECT_EQ(CountNonZero(wide.undo->GetMask()), 64u * 64u);
}

TEST(Wand, AddsToTheSelectionAndIgnoresClicksOutside) {
  PainterFixture f(0, 0, SquarePicture(200, 40));
  const DataVideoPtr old = MakeMask(64, 64, {0, 4, 0, 4}, 30);
  f.undo->AddMask(old, {0, 4, 0, 4});
  const DataVideoPtr before = f.undo->GetMask()->CreateCopy();
  // x = 64 is one past the last column and uint32_t(-1) wraps far past it, so both clicks fall off
  // the picture.
  f.Stroke(IGlimraDrawer::SEL_WAND, Square(5), {{64, 10}});
  f.Stroke(IGlimraDrawer::SEL_WAND, Square(5), {{uint32_t(-1), 10}});
  EXPECT_TRUE(SameMask(f.undo->GetMask(), before)) << "clicks off the picture commit nothing";
  f.Stroke(IGlimraDrawer::SEL_WAND, Square(5), {{25, 25}});
  const DataVideoPtr after = f.undo->GetMask()->CreateCopy();
  EXPECT_EQ(At(after, 1, 1), 30);
  EXPECT_EQ(At(after, 25, 25), 90);
  f.undo->Undo();
  EXPECT_TRUE(SameMask(f.undo->GetMask(), before));
  f.undo->Redo();
  EXPECT_TRUE(SameMask(f.undo->GetMask(), after));
}

TEST(Wand, AreaInTheCornerGrowsOnlyIntoThePicture) {
  // A 10 x 10 square of another grey in the bottom-right corner of a 64 x 48 picture.
  DataVideoPtr picture = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, 64, 48);
  auto& p = picture->GetPicture();
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      std::memset(p.data[0] + size_t(y) * p.linesize[0] + x * 3, x >= 54 && y >= 38 ? 40 : 200, 3);
    }
  PainterFixture f(0, 0, picture);
  f.Stroke(IGlimraDrawer::SEL_WAND, Square(10), {{60, 44}});
  // The 10 x 10 square at 54..63 by 38..47 grows two pixels only left and up, to 52..63 by 36..47,
  // which is 12 x 12.
  EXPECT_EQ(CountNonZero(f.undo->GetMask()), 12u * 12u);
  EXPECT_EQ(f.undo->GetMaskInfo(), (CropInfo{52, 64, 36, 48}));
}
