/*
 * Checks saving the selection to a file and loading one back, through an Engine built on a
 * temporary folder that holds a 37 x 23 PNG picture. Masks go into the engine's store directly,
 * and SaveMask writes them as raw PGM. LoadMask turns a file into one undoable selection step, or
 * clears the selection when the file selects nothing. Failures are not thrown to the caller but
 * gathered in engine.core.errors, which the tests rethrow by index to check type, description and
 * attached info; the failing loads shown leave the mask as it was.
 */
#include "SaveTestSupport.h"

using namespace SaveTest;
using Zentor::Conf::IFormatCodecVideo;

namespace {

constexpr uint32_t WIDTH = 37;
constexpr uint32_t HEIGHT = 23;

// A selection with a soft edge: 90 inside, lower values around it.
DataVideoPtr SoftMask(uint32_t width = WIDTH, uint32_t height = HEIGHT) {
  // Pixels 5..19 by 3..14 are set, 90 inside and 30 + x on the border, so 35 on column 5 and 49 on
  // column 19; the loops also stop early for a smaller width or height.
  DataVideoPtr mask = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, width, height);
  for (uint32_t y = 3; y < 15 && y < height; ++y) {
    for (uint32_t x = 5; x < 20 && x < width; ++x) {
      const bool edge = y == 3 || y == 14 || x == 5 || x == 19;
      const_cast<uint8_t*>(Pixel(*mask, x, y, 1))[0] = edge ? uint8_t(30 + x) : uint8_t(90);
    }
  }
  return mask;
}

// Each test gets a fresh folder and a flat-colour PNG of the mask's size to open.
class MaskFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    image = folder.File("picture.png");
    WriteImage(image, Filled(AV_PIX_FMT_RGB24, WIDTH, HEIGHT, {40, 80, 120}), IFormatCodecVideo::CODEC_ID_PNG);
  }
  TempFolder folder;
  std::string image;
};

TEST_F(MaskFiles, SaveResetLoadGivesTheSameMaskAsOneUndoableStep) {
  Engine engine(folder, image);
  const DataVideoPtr selection = SoftMask();
  engine.Store().AddMask(selection);
  // The store's plane as bytes, which is the reference for the file body and for every later load.
  const std::string expected = PlaneBytes(*engine.Store().GetMask());

  const std::string path = folder.File("selection.pgm");
  engine->SaveMask(path);
  ASSERT_TRUE(engine.core.errors.empty());
  // A standard raw PGM of the samples as they are: not stretched to 255.
  const std::string file = ReadFile(path);
  const std::string header = "P5\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
  ASSERT_EQ(file.substr(0, header.size()), header);
  // The body after the header holds the same bytes, so 90 stays 90 and the border values keep
  // their 30 + x.
  EXPECT_EQ(file.substr(header.size()), expected);

  // ResetMask empties the store, so the load has to rebuild the selection from the file alone.
  engine.Store().ResetMask();
  ASSERT_FALSE(engine.Store().GetMask());
  engine->LoadMask(path);
  ASSERT_TRUE(engine.core.errors.empty());
  ASSERT_TRUE(engine.Store().GetMask());
  EXPECT_EQ(PlaneBytes(*engine.Store().GetMask()), expected);
  // Loading a mask leaves the open picture's path and codec untouched.
  EXPECT_EQ(engine->FilePath(), image);
  EXPECT_EQ(engine->GetFormatCodec()->GetCodecId(), IFormatCodecVideo::CODEC_ID_PNG);

  // The load is one step: Undo returns to the reset state with no mask, and Redo brings the same
  // bytes back.
  engine->Undo();
  EXPECT_FALSE(engine.Store().GetMask());
  engine->Redo();
  ASSERT_TRUE(engine.Store().GetMask());
  EXPECT_EQ(PlaneBytes(*engine.Store().GetMask()), expected);
  EXPECT_TRUE(engine.core.errors.empty());
}

TEST_F(MaskFiles, NoSelectionWritesNoFile) {
  Engine engine(folder, image);
  const std::string path = folder.File("nothing.pgm");
  engine->SaveMask(path);
  // A selection erased stroke by stroke selects nothing either.
  engine.Store().AddMask(SoftMask());
  // A full-size all-zero mask over the whole frame leaves a selection with no set pixel.
  engine.Store().AddMask(Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT),
                         Zentor::Proc::CropInfo{0, WIDTH, 0, HEIGHT});
  engine->SaveMask(path);

  // Both saves fail with the same alert-level TooSmallSelectionException, and no file appears.
  ASSERT_EQ(engine.core.errors.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    try {
      engine.core.Rethrow(i);
      FAIL() << "no exception";
    } catch (const Glimra::TooSmallSelectionException& e) {
      EXPECT_EQ(Zentor::GetDescription(e), "Please select an object or area.");
      const Glimra::ExceptionLevelIDs* level = boost::get_error_info<Glimra::TagLevelID>(e);
      ASSERT_TRUE(level);
      EXPECT_EQ(*level, Glimra::LEVEL_ALERT);
    }
  }
  EXPECT_FALSE(boost::filesystem::exists(path));
}

TEST_F(MaskFiles, WrongSizeChangesNothing) {
  Engine engine(folder, image);
  engine.Store().AddMask(SoftMask());
  const std::string before = PlaneBytes(*engine.Store().GetMask());
  const bool redo = engine->IsRedoEnabled();

  const std::string path = folder.File("narrow.pgm");
  // One column narrower than the 37 x 23 picture.
  WriteImage(path, SoftMask(WIDTH - 1, HEIGHT), IFormatCodecVideo::CODEC_ID_PGM);
  engine->LoadMask(path);
  // Blank but of another size: refused the same way, not taken as "clear the selection".
  const std::string blank = folder.File("blank-narrow.pgm");
  WriteImage(blank, Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT + 1),
             IFormatCodecVideo::CODEC_ID_PGM);
  engine->LoadMask(blank);

  ASSERT_EQ(engine.core.errors.size(), 2u);
  EXPECT_THROW(engine.core.Rethrow(0), Glimra::IncorrectSizeSelectionException);
  EXPECT_THROW(engine.core.Rethrow(1), Glimra::IncorrectSizeSelectionException);
  // Neither refusal changes the mask or the redo state.
  EXPECT_EQ(PlaneBytes(*engine.Store().GetMask()), before);
  EXPECT_EQ(engine->IsRedoEnabled(), redo);
}

TEST_F(MaskFiles, UnreadableFilesChangeNothing) {
  Engine engine(folder, image);
  engine.Store().AddMask(SoftMask());
  const std::string before = PlaneBytes(*engine.Store().GetMask());
  const std::string text = folder.File("notes.pgm");
  WriteFile(text, "this is not a picture");
  engine->LoadMask(text);
  engine->LoadMask(folder.File("missing.pgm"));
  ASSERT_EQ(engine.core.errors.size(), 2u);
  EXPECT_EQ(PlaneBytes(*engine.Store().GetMask()), before);
  // Each names its file, so the program can say which one in the user's language.
  for (size_t i = 0; i < 2; ++i) {
    try {
      engine.core.Rethrow(i);
    } catch (const Zentor::Exception& e) {
      // Both the text file and the missing one carry a file name as errinfo_file_name.
      const std::string* file = boost::get_error_info<boost::errinfo_file_name>(e);
      EXPECT_TRUE(file && !file->empty()) << Zentor::GetDescription(e);
    }
  }
  try {
    engine.core.Rethrow(0);
  } catch (const Zentor::Exception& e) {
    EXPECT_EQ(Zentor::GetDescription(e), "\"" + text + "\" is not a picture");
  }
}

TEST_F(MaskFiles, ColourAndBlankFiles) {
  Engine engine(folder, image);
  // A colour picture of the right size becomes a grey selection.
  const std::string colour = folder.File("colour.png");
  WriteImage(colour, Filled(AV_PIX_FMT_RGB24, WIDTH, HEIGHT, {200, 200, 200}), IFormatCodecVideo::CODEC_ID_PNG);
  engine->LoadMask(colour);
  ASSERT_TRUE(engine.core.errors.empty());
  ASSERT_TRUE(engine.Store().GetMask());
  // The grey 200 becomes the selection value 200 as it is; it is not mapped to 90.
  EXPECT_EQ(Pixel(*engine.Store().GetMask(), 10, 10, 1)[0], 200);

  // A file that selects nothing clears the selection, as one undoable step.
  const std::string blank = folder.File("blank.pgm");
  WriteImage(blank, Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT),
             IFormatCodecVideo::CODEC_ID_PGM);
  // An all-zero mask of the right size clears the selection; Undo brings back the 200 from the
  // colour load.
  engine->LoadMask(blank);
  ASSERT_TRUE(engine.core.errors.empty());
  EXPECT_FALSE(engine.Store().GetMask());
  engine->Undo();
  ASSERT_TRUE(engine.Store().GetMask());
  EXPECT_EQ(Pixel(*engine.Store().GetMask(), 10, 10, 1)[0], 200);
}

// A blank file loaded during a stroke ends the stroke first, as a loaded selection does: the
// stroke's release must not bring back the selection the file cleared.
TEST_F(MaskFiles, ABlankFileLoadedDuringAStrokeEndsTheStrokeFirst) {
  Engine engine(folder, image);
  engine.Store().AddMask(SoftMask());
  const std::string blank = folder.File("blank.pgm");
  WriteImage(blank, Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, WIDTH, HEIGHT),
             IFormatCodecVideo::CODEC_ID_PGM);
  Property brush(Glimra::IGlimraBrush::CLASS_ID);
  brush.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::CIRCLE);
  brush.SetChildT(IFormatCodecVideo::TAG_WIDTH, 5LL);
  engine->SetBrush(brush);
  Property paint(Glimra::IGlimraDrawer::CLASS_ID);
  paint.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_BRUSH);
  engine->PaintInit(paint);
  engine->PaintStart(25, 18);
  engine->Paint(30, 18);
  // The load lands between Paint and PaintStop. Afterwards no painted area is left, and one Undo
  // shows a selection holding both the stroke at (30, 18) and the old inside at (10, 10).
  engine->LoadMask(blank);
  engine->PaintStop(32, 18);
  ASSERT_TRUE(engine.core.errors.empty());
  EXPECT_FALSE(engine->HasPaintedArea());
  // The selection that was cleared held the stroke.
  engine->Undo();
  ASSERT_TRUE(engine.Store().GetMask());
  EXPECT_EQ(Pixel(*engine.Store().GetMask(), 30, 18, 1)[0], 90);
  EXPECT_EQ(Pixel(*engine.Store().GetMask(), 10, 10, 1)[0], 90);
}

TEST_F(MaskFiles, SavingTheMaskLeavesThePictureStateAlone) {
  Engine engine(folder, image);
  engine.Store().AddMask(SoftMask());
  // The picture's saved flag and effect count are read before the mask is written, to show that
  // SaveMask changes neither.
  const bool saved = engine->GetUndoStore()->IsSaved();
  const uint64_t count = engine->EffectCount();
  const std::string path = folder.File("selection.pgm");
  // An existing file is overwritten, and afterwards it starts with the PGM P5 tag.
  WriteFile(path, "old content");
  engine->SaveMask(path);
  ASSERT_TRUE(engine.core.errors.empty());
  EXPECT_EQ(ReadFile(path).substr(0, 2), "P5");
  EXPECT_EQ(engine->GetUndoStore()->IsSaved(), saved);
  EXPECT_EQ(engine->EffectCount(), count);
}

}  // namespace
