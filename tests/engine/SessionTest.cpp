/*
 * Tests saving an engine session and restoring it in a later engine built from the same
 * initializer. The session is a serialized property tree named after the session id, and its undo
 * steps refer to frames in swap files. EditedEngine builds a known history with settings, and
 * SaveSession writes it. The next engine's constructor tries to restore it. The SessionFallback
 * fixture saves such a session in SetUp, then damages the record or its files, and expects the new
 * engine to log a warning and open the image fresh. It also expects the refused file to be kept.
 * Other tests cover save failures and the removal of files that no record names.
 */
#include "EngineTestSupport.h"

#include "GlimraCore/GlimraExceptions.h"
#include "Platform/Bedrock/PropertySerializer.h"

#include <sys/stat.h>

#include <algorithm>

using namespace EngineTest;
using Zentor::Core::PropertySerializer;
using Zentor::Glimra::IGlimraCore;
using Zentor::Glimra::Settings::SAVE_PROPERTY_DATA;
using Zentor::Glimra::Settings::SAVE_PROPERTY_FRAME;
using Zentor::Glimra::Settings::SAVE_PROPERTY_INDEX;
using Zentor::Glimra::Settings::SAVE_PROPERTY_UNDO_ITEMS;

namespace {

using EnginePtr = boost::intrusive_ptr<TestEngine>;

// Byte x of row y is x × seed + y modulo 256, so steps made with different seeds differ pixel by
// pixel.
DataVideoPtr Picture(uint32_t width, uint32_t height, int seed) {
  DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_RGB24, width, height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = frame->GetPicture().data[0] + ptrdiff_t(y) * frame->GetPicture().linesize[0];
    for (uint32_t x = 0; x < width * 3; ++x) row[x] = uint8_t(x * seed + y);
  }
  return frame;
}

// A GRAY8 frame with a size × size square of value 90 at (left, top). The caller must keep the
// square inside the frame.
DataVideoPtr Mask(uint32_t width, uint32_t height, uint32_t left, uint32_t top, uint32_t size) {
  DataVideoPtr mask = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, width, height);
  for (uint32_t y = top; y < top + size; ++y) {
    std::fill_n(mask->GetPicture().data[0] + ptrdiff_t(y) * mask->GetPicture().linesize[0] + left, size, uint8_t(90));
  }
  return mask;
}

Property EffectInfo(const std::string& effect) {
  Property info(Glimra::IGlimraUndo::TAG_FRAME_INFO);
  Property& settings = info.SetChild(Glimra::IGlimraDrawer::TAG_EFFECT_SETTINGS);
  // A frame info carrying one effect setting under the effect's name, so steps can be told apart
  // by their settings.
  settings.SetChild(Glimra::IGlimraDrawer::TAG_EFFECT_SETTINGS_IMAGE).SetChild(effect).SetChildT("value", 7);
  return info;
}

Property BrushSettings() {
  Property settings(Glimra::IGlimraBrush::CLASS_ID);
  settings.SetChildT(Glimra::IGlimraBrush::TAG_BRUSH_TYPE, Glimra::IGlimraBrush::SQUARE);
  settings.SetChildT(Zentor::Conf::IFormatCodecVideo::TAG_WIDTH, 9LL);
  return settings;
}

Property PaintSettings() {
  Property settings(Glimra::IGlimraDrawer::CLASS_ID);
  settings.SetChildT(Glimra::IGlimraDrawer::TAG_PAINT_TYPE, Glimra::IGlimraDrawer::SEL_LASSO);
  return settings;
}

Property SaveSettings() {
  Property settings(Zentor::Proc::IImageMetadata::SAVE_SETTINGS);
  settings.SetChildT("quality", 85);
  return settings;
}

// An engine with three image steps (the second current), two selection changes and all settings.
EnginePtr EditedEngine(const Glimra::IGlimraCore::Initializer& init) {
  // The store starts with the image step, so the two Adds below make three steps in all.
  EnginePtr engine = MakeTestEngine(init);
  Glimra::GlimraUndo& store = engine->Store();
  const uint32_t w = store.GetVideo()->GetWidth();
  const uint32_t h = store.GetVideo()->GetHeight();
  // The first added step has no selection, which covers a step with an empty mask.
  store.Add(EffectInfo("first"), Picture(w, h, 3), DataVideoPtr());
  store.AddMask(Mask(w, h, 4, 5, 6));
  store.AddMask(Mask(w, h, 10, 2, 3));
  store.Add(EffectInfo("second"), Picture(w, h, 7), Mask(w, h, 1, 1, 2));
  // Undoing after every change leaves the engine on index 1 with redo available, so the restore
  // must keep history in both directions.
  engine->Undo();  // back to the second step's selection
  engine->SetBrush(BrushSettings());
  engine->PaintInit(PaintSettings());
  engine->SetSaveSettings(SaveSettings());
  return engine;
}

void ExpectSameState(TestEngine& a, TestEngine& b) {
  Glimra::GlimraUndo& sa = a.Store();
  Glimra::GlimraUndo& sb = b.Store();
  // ASSERT stops the comparison early if the step counts differ, since the remaining comparisons
  // assume both stores hold the same steps.
  ASSERT_EQ(sa.GetStepCount(), sb.GetStepCount());
  EXPECT_EQ(sa.GetIndex(), sb.GetIndex());
  EXPECT_TRUE(SamePixels(*sa.GetVideo(), *sb.GetVideo()));
  EXPECT_EQ(sa.GetSettings(), sb.GetSettings());
  const DataVideoPtr ma = sa.GetMask();
  const DataVideoPtr mb = sb.GetMask();
  // Both masks must be present or both absent before their pixels can be compared.
  ASSERT_EQ(bool(ma), bool(mb));
  if (ma) {
    EXPECT_TRUE(SamePixels(*ma, *mb));
  }
  EXPECT_EQ(sa.GetMaskInfo(), sb.GetMaskInfo());
  EXPECT_EQ(sa.GetMaskPixelCount(), sb.GetMaskPixelCount());
  EXPECT_EQ(sa.IsSaved(), sb.IsSaved());
  EXPECT_EQ(sa.IsUndoEnabled(), sb.IsUndoEnabled());
  EXPECT_EQ(sa.IsRedoEnabled(), sb.IsRedoEnabled());
}

Property ReadTree(const std::string& path) { return PropertySerializer::DeserializeFromString(ReadFile(path)); }

void WriteTree(const std::string& path, const Property& tree) { WriteFile(path, PropertySerializer::SerializeToString(tree)); }

// The session file is the id plus ".json" in the folder. The default "last" matches MakeInit's
// default id.
std::string SessionPath(const TempFolder& folder, const std::string& id = "last") { return folder.File(id + ".json"); }

// Whether the lines hold the expected ones in this order.
bool InOrder(const std::vector<std::pair<google::LogSeverity, std::string>>& lines,
             const std::vector<std::pair<google::LogSeverity, std::string>>& expected, bool prefixOnly) {
  // Checks for a subsequence: the expected lines must appear in order, and other lines between
  // them are skipped.
  size_t next = 0;
  for (const auto& line : lines) {
    if (next == expected.size()) break;
    const auto& want = expected[next];
    // Prefix matching applies to warnings only. With a warning of "", the expected text becomes
    // path + ": ", so any warning about the session file matches, whatever its reason.
    const bool match = line.first == want.first &&
                       (prefixOnly && want.first == google::GLOG_WARNING ? line.second.rfind(want.second, 0) == 0
                                                                          : line.second == want.second);
    if (match) {
      ++next;
    }
  }
  return next == expected.size();
}

class SessionFallback : public ::testing::Test {
 protected:
  // Writes a 120 x 80 image and saves an edited session under "last". The engine is released at
  // the end of SetUp, and each test then damages what it left behind.
  void SetUp() override {
    image = WritePng(folder, "picture.png", 120, 80);
    init = MakeInit(folder, image, &statistics);
    EnginePtr engine = EditedEngine(init);
    engine->SaveSession();
  }

  // Restores, expecting the fallback to the image with the logged sequence.
  void ExpectFallback(const std::string& warning, bool prefixOnly) {
    LogCapture log;
    EnginePtr engine = MakeTestEngine(init);
    const std::string path = SessionPath(folder);
    // The exact info lines show that the engine first tried the session and then created a new
    // one.
    EXPECT_TRUE(InOrder(log.Lines(),
                        {{google::GLOG_INFO, "Trying to load last session"},
                         {google::GLOG_WARNING, path + ": " + warning},
                         {google::GLOG_INFO, "Trying to create new session"},
                         {google::GLOG_INFO, "New session created"}},
                        prefixOnly));
    // A session that was refused must never be reported as loaded, not even after the fallback.
    for (const auto& line : log.Lines()) EXPECT_NE("Last session loaded", line.second);
    EXPECT_FALSE(engine->IsSessionRestored());
    // The image opened fresh; nothing of the refused session leaked in.
    EXPECT_EQ(1u, engine->Store().GetStepCount());
    EXPECT_TRUE(engine->Store().IsSaved());
    EXPECT_FALSE(engine->HasChange());
    EXPECT_TRUE(Zentor::Core::IsEmptyProperty(engine->GetPaintSettings()));
    EXPECT_TRUE(Zentor::Core::IsEmptyProperty(engine->GetBrushSettings()));
    EXPECT_TRUE(Zentor::Core::IsEmptyProperty(engine->GetSaveSettings()));
    EXPECT_FALSE(engine->GetBrush());
    EXPECT_EQ(image, engine->GetFilePath());
    DataVideoPtr video = engine->GetVideo();
    ASSERT_TRUE(video);
    EXPECT_EQ(120u, video->GetWidth());
  }

  TempFolder folder;
  StatisticsHandler statistics;
  std::string image;
  Glimra::IGlimraCore::Initializer init;
};

}  // namespace

TEST(Session, RoundTripThroughTwoEngines) {
  TempFolder folder;
  StatisticsHandler statistics;
  const std::string image = WritePng(folder, "round.png", 90, 60);
  const Glimra::IGlimraCore::Initializer init = MakeInit(folder, image, &statistics);
  EnginePtr first = EditedEngine(init);
  first->SaveSession();

  // Logging is captured only from here on, so only the restoring engine's lines are checked.
  LogCapture log;
  EnginePtr second = MakeTestEngine(init);
  EXPECT_TRUE(InOrder(log.Lines(), {{google::GLOG_INFO, "Trying to load last session"}, {google::GLOG_INFO, "Last session loaded"}},
                      false));
  EXPECT_TRUE(second->IsSessionRestored());
  EXPECT_EQ(3u, second->Store().GetStepCount());
  EXPECT_EQ(1u, second->Store().GetIndex());
  EXPECT_EQ(first->GetPaintSettings(), second->GetPaintSettings());
  EXPECT_EQ(first->GetBrushSettings(), second->GetBrushSettings());
  EXPECT_EQ(first->GetSaveSettings(), second->GetSaveSettings());
  // Metadata and codec settings come back too, not only the undo history and the user settings.
  EXPECT_EQ(first->GetMetadata(), second->GetMetadata());
  EXPECT_EQ(first->GetFormatCodec()->GetSettings(), second->GetFormatCodec()->GetSettings());
  EXPECT_EQ(image, second->GetFilePath());
  // The brush is rebuilt from the restored settings, so painting can start at once.
  ASSERT_TRUE(second->GetBrush());

  ExpectSameState(*first, *second);

  // Saving the restored session again writes the same record over the same swap files.
  const Property before = ReadTree(SessionPath(folder));
  // An equal tree shows that the restored engine reuses the session's swap file names rather than
  // writing new ones.
  second->SaveSession();
  EXPECT_EQ(before, ReadTree(SessionPath(folder)));

  // Walks both engines back to the start and then forward to the end, comparing them at every
  // step. This checks frames that are only read from the swap files when reached.
  while (first->IsUndoEnabled()) {
    first->Undo();
    second->Undo();
    ExpectSameState(*first, *second);
  }
  while (first->IsRedoEnabled()) {
    first->Redo();
    second->Redo();
    ExpectSameState(*first, *second);
  }

}

TEST(Session, OtherVersionRestoresWithOneWarning) {
  TempFolder folder;
  StatisticsHandler statistics;
  Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "v.png", 40, 40), &statistics);
  EditedEngine(init)->SaveSession();
  // The saved session carries a different version, so the engine warns once and still loads it.
  init.version = "2.0";
  {
    LogCapture log;
    EnginePtr engine = MakeTestEngine(init);
    EXPECT_TRUE(InOrder(log.Lines(), {{google::GLOG_WARNING, "Version was changed from last session"},
                                      {google::GLOG_INFO, "Last session loaded"}},
                        false));
    EXPECT_EQ(3u, engine->Store().GetStepCount());
  }
  Property tree = ReadTree(SessionPath(folder));
  // A record without a version number counts as changed in the same way.
  tree.RemoveChild(Glimra::Settings::VERSION_NUMBER);
  WriteTree(SessionPath(folder), tree);
  LogCapture log;
  EnginePtr engine = MakeTestEngine(init);
  EXPECT_TRUE(InOrder(log.Lines(), {{google::GLOG_WARNING, "Version was changed from last session"},
                                    {google::GLOG_INFO, "Last session loaded"}},
                      false));
}

TEST_F(SessionFallback, OtherRootName) {
  Property tree = ReadTree(SessionPath(folder));
  tree.SetName("SomethingElse");
  WriteTree(SessionPath(folder), tree);
  // The root name does not fit, so the exact warning "Unknown exception" is expected.
  ExpectFallback("Unknown exception", false);
}

TEST_F(SessionFallback, MissingFile) {
  boost::filesystem::remove(SessionPath(folder));
  ExpectFallback("", true);
}

TEST_F(SessionFallback, TruncatedFile) {
  const std::string text = ReadFile(SessionPath(folder));
  // Half the text cannot be parsed, so only a warning about the file is expected, whatever its
  // wording.
  WriteFile(SessionPath(folder), text.substr(0, text.size() / 2));
  ExpectFallback("", true);
}

TEST_F(SessionFallback, CurrentSwapFileDeleted) {
  const Property tree = ReadTree(SessionPath(folder));
  const Property& data = tree[SAVE_PROPERTY_DATA];
  // The current step's frame is needed as soon as the engine opens, so losing its swap file
  // refuses the whole session.
  const size_t current = size_t(Zentor::Core::GetValue<long long>(data[SAVE_PROPERTY_INDEX]));
  const std::string swap = Zentor::Core::GetValue<std::string>(
      data[SAVE_PROPERTY_UNDO_ITEMS][current][SAVE_PROPERTY_FRAME][Zentor::Conf::IFormatFile::TAG_FILENAME]);
  // ASSERT makes sure the file really existed and was removed.
  ASSERT_TRUE(boost::filesystem::remove(swap));
  ExpectFallback("", true);
}

// Records the store would later trip over are refused at once.
TEST_F(SessionFallback, DamagedRecords) {
  using namespace Zentor::Glimra::Settings;
  using Zentor::Conf::IFormatCodecVideo;
  // Each damage is applied to a copy of this untouched tree, so the damages never add up.
  const Property original = ReadTree(SessionPath(folder));
  auto step = [](Property& tree, size_t i) -> Property& { return tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][i]; };
  // Index 3 lies outside the steps 0 to 2. A line size of 5 bytes cannot hold one row of the
  // 120-pixel-wide picture, and a right edge of 100000 lies far outside it.
  const std::vector<std::pair<const char*, std::function<void(Property&)>>> damages = {
      {"index out of range", [](Property& t) { t[SAVE_PROPERTY_DATA][SAVE_PROPERTY_INDEX] = 3LL; }},
      {"no index", [](Property& t) { t[SAVE_PROPERTY_DATA].RemoveChild(SAVE_PROPERTY_INDEX); }},
      {"no image step", [](Property& t) { t[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS].Clear(); }},
      {"no frame record", [&](Property& t) { step(t, 0)[SAVE_PROPERTY_FRAME].Clear(); }},
      {"zero width", [&](Property& t) { step(t, 0)[SAVE_PROPERTY_FRAME][IFormatCodecVideo::TAG_WIDTH] = 0LL; }},
      {"unknown pixel format",
       [&](Property& t) { step(t, 0)[SAVE_PROPERTY_FRAME][IFormatCodecVideo::TAG_PIX_FMT] = 100000LL; }},
      {"short lines", [&](Property& t) { step(t, 1)[SAVE_PROPERTY_FRAME][SAVE_PROPERTY_LINESIZES][size_t(0)] = 5; }},
      {"selection beyond the picture",
       [&](Property& t) { step(t, 1)[SAVE_PROPERTY_MASK][SAVE_PROPERTY_INFO][SAVE_PROPERTY_INFO_RIGHT] = 100000LL; }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.first);
    // The swap files are left alone, so only the record differs between rounds.
    Property tree = original;
    damage.second(tree);
    WriteTree(SessionPath(folder), tree);
    ExpectFallback("", true);
  }
}

// Numbers that would be cut or rounded to a usable value refuse the session instead.
TEST_F(SessionFallback, NumbersThatAreNotWholeOrOutOfRange) {
  using namespace Zentor::Glimra::Settings;
  using Zentor::Conf::IFormatCodecVideo;
  // Each damage below adds 2^32 to a valid number or breaks its wholeness. Cutting (1 << 32) + 120
  // to 32 bits would give 120, the real width, so a reader that truncates would accept the record.
  auto step = [](Property& tree, size_t i) -> Property& { return tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][i]; };
  const std::vector<std::pair<const char*, std::function<void(Property&)>>> damages = {
      {"index 2^40", [](Property& t) { t[SAVE_PROPERTY_DATA][SAVE_PROPERTY_INDEX] = 1LL << 40; }},
      {"index 1.5", [](Property& t) { t[SAVE_PROPERTY_DATA][SAVE_PROPERTY_INDEX] = 1.5; }},
      {"width above 2^32",
       [&](Property& t) { step(t, 1)[SAVE_PROPERTY_FRAME][IFormatCodecVideo::TAG_WIDTH] = (1LL << 32) + 120; }},
      {"line size above 2^32",
       [&](Property& t) {
         Property& line = step(t, 1)[SAVE_PROPERTY_FRAME][SAVE_PROPERTY_LINESIZES][size_t(0)];
         line = (1LL << 32) + Zentor::Core::GetValue<long long>(line);
       }},
      {"selection edge above 2^32",
       [&](Property& t) {
         Property& right = step(t, 1)[SAVE_PROPERTY_MASK][SAVE_PROPERTY_INFO][SAVE_PROPERTY_INFO_RIGHT];
         right = (1LL << 32) + Zentor::Core::GetValue<long long>(right);
       }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.first);
    // Saves afresh each round, so every damage applies to a record and swap files written just
    // now.
    EditedEngine(init)->SaveSession();
    Property tree = ReadTree(SessionPath(folder));
    damage.second(tree);
    WriteTree(SessionPath(folder), tree);
    // A warning that starts with path + ": Damaged" is required, not just any warning.
    ExpectFallback("Damaged", true);
  }
}

// A refused session's files stay beside the new session's, also when that one is written and
// restored, until the program removes the folder; a swap file that neither names still goes.
TEST_F(SessionFallback, RefusedSessionKeepsItsFiles) {
  // The image, the session file and the swap files written by SetUp.
  std::vector<std::string> kept = folder.Names();
  Property tree = ReadTree(SessionPath(folder));
  const std::string swap = Zentor::Core::GetValue<std::string>(tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][size_t(
      0)][SAVE_PROPERTY_FRAME][Zentor::Conf::IFormatFile::TAG_FILENAME]);
  // Renaming the root is enough to make the session be refused.
  tree.SetName("SomethingElse");
  WriteTree(SessionPath(folder), tree);
  const std::string refused = ReadFile(SessionPath(folder));
  {
    // The fallback engine adds a step and saves its own session, which becomes the new
    // "last.json".
    EnginePtr engine = MakeTestEngine(init);
    ASSERT_FALSE(engine->IsSessionRestored());
    engine->Store().Add(EffectInfo("new"), Picture(120, 80, 5), DataVideoPtr());
    engine->SaveSession();
  }
  // A copy named by no record, which must be removed on the next restore.
  boost::filesystem::copy_file(swap, folder.File("orphan-swap"));
  EXPECT_TRUE(MakeTestEngine(init)->IsSessionRestored());
  const std::vector<std::string> names = folder.Names();
  // Each earlier file is still there exactly once. The session file name is reused by the new
  // session.
  for (const std::string& name : kept) EXPECT_EQ(1, std::count(names.begin(), names.end(), name)) << name;
  EXPECT_EQ(0, std::count(names.begin(), names.end(), "orphan-swap"));
  // The refused text is kept byte for byte under the ".refused" name.
  EXPECT_EQ(refused, ReadFile(folder.File("last.refused.json")));
}

// A second refusal of the same session keeps its file beside the one kept before.
TEST_F(SessionFallback, SecondRefusalKeepsTheFirstRefusedFile) {
  Property tree = ReadTree(SessionPath(folder));
  tree.SetName("SomethingElse");
  WriteTree(SessionPath(folder), tree);
  const std::string first = ReadFile(SessionPath(folder));
  ASSERT_FALSE(MakeTestEngine(init)->IsSessionRestored());
  // Changes the root name again, so the second refused file differs from the first.
  tree.SetName("SomethingOther");
  WriteTree(SessionPath(folder), tree);
  const std::string second = ReadFile(SessionPath(folder));
  ASSERT_FALSE(MakeTestEngine(init)->IsSessionRestored());
  EXPECT_EQ(first, ReadFile(folder.File("last.refused.json")));
  // The first refused file is not overwritten. The second one gets a counter in its name instead.
  EXPECT_EQ(second, ReadFile(folder.File("last.refused.2.json")));
}

TEST_F(SessionFallback, OlderSwapFileMissingOnlyFailsWhenReached) {
  const Property tree = ReadTree(SessionPath(folder));
  const std::string swap = Zentor::Core::GetValue<std::string>(
      tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][size_t(2)][SAVE_PROPERTY_FRAME]
          [Zentor::Conf::IFormatFile::TAG_FILENAME]);
  // The index-2 step is the one to redo, not the current one, so the restore still succeeds.
  ASSERT_TRUE(boost::filesystem::remove(swap));
  EnginePtr engine = MakeTestEngine(init);
  EXPECT_EQ(3u, engine->Store().GetStepCount());
  CoreHandler handler;
  engine->RegisterCoreEventHandler(&handler);
  const DataVideoPtr shown = engine->GetVideo();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(handler.errors.empty());
  // The missing frame is asked for only now: the redo is refused once and the picture stays.
  engine->Redo();
  // The redo reads the missing swap file and reports exactly one error through the handler.
  EXPECT_EQ(1u, handler.errors.size());
  // The refused redo leaves the store on index 1, and the shown picture is unchanged.
  EXPECT_EQ(1u, engine->Store().GetIndex());
  const DataVideoPtr after = engine->GetVideo();
  ASSERT_TRUE(after);
  EXPECT_TRUE(SamePixels(*shown, *after));
  // Asking for the picture again does not raise the error a second time.
  EXPECT_EQ(1u, handler.errors.size());
}

// A record node may carry a value beside its children; the store reads the children all the same,
// so the files they name must outlive the restore.
TEST_F(SessionFallback, RecordWithAValueKeepsItsSwapFiles) {
  Property tree = ReadTree(SessionPath(folder));
  Property& first = tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][size_t(0)];
  const std::string swap =
      Zentor::Core::GetValue<std::string>(first[SAVE_PROPERTY_FRAME][Zentor::Conf::IFormatFile::TAG_FILENAME]);
  // Gives the record node a value. The assertions below expect its children, including the frame's
  // file name, to still be read.
  first = 0LL;
  WriteTree(SessionPath(folder), tree);
  EnginePtr engine = MakeTestEngine(init);
  ASSERT_TRUE(engine->IsSessionRestored());
  // The swap file must survive the restore's removal of unreferenced files.
  EXPECT_TRUE(boost::filesystem::exists(swap));
  CoreHandler handler;
  engine->RegisterCoreEventHandler(&handler);
  for (int i = 0; i < 3; ++i) engine->Undo();  // two selection changes, then the first image step
  // Reaching index 0 without errors shows that its frame was read from that swap file.
  EXPECT_TRUE(handler.errors.empty());
  EXPECT_EQ(0u, engine->Store().GetIndex());
}

// The selection's bounds and pixel count come from its mask, not from the record's own figures:
// bounds smaller than the mask would hide part of the selection that effects still use.
TEST_F(SessionFallback, SelectionFiguresThatDoNotFitTheMaskAreRecounted) {
  using namespace Zentor::Glimra::Settings;
  const Property original = ReadTree(SessionPath(folder));
  auto mask = [](Property& tree, size_t i) -> Property& {
    return tree[SAVE_PROPERTY_DATA][SAVE_PROPERTY_UNDO_ITEMS][i][SAVE_PROPERTY_MASK];
  };
  // Restores the untouched session to record the figures at index 1 and, after two redos, at index
  // 2. The loop below checks its edited copies against these.
  EnginePtr reference = MakeTestEngine(init);
  const Zentor::Proc::CropInfo current = reference->Store().GetMaskInfo();
  const uint64_t currentCount = reference->Store().GetMaskPixelCount();
  ASSERT_NE(0u, currentCount);
  reference->Redo();
  reference->Redo();
  const Zentor::Proc::CropInfo last = reference->Store().GetMaskInfo();
  const uint64_t lastCount = reference->Store().GetMaskPixelCount();
  // Releases the reference engine before the edited sessions are written and restored.
  reference.reset();

  // Each edit changes only the recorded figures. The mask frames stay as they are, so recounting
  // gives the reference values again.
  const std::vector<std::pair<const char*, std::function<void(Property&)>>> edits = {
      {"bounds narrower", [&](Property& t) { mask(t, 1)[SAVE_PROPERTY_INFO][SAVE_PROPERTY_INFO_RIGHT] = 11LL; }},
      {"bounds wider", [&](Property& t) { mask(t, 1)[SAVE_PROPERTY_INFO][SAVE_PROPERTY_INFO_LEFT] = 0LL; }},
      {"pixel count", [&](Property& t) { mask(t, 1)[SAVE_PROPERTY_PIX_COUNT] = 1LL; }},
      {"later step's pixel count", [&](Property& t) { mask(t, 2)[SAVE_PROPERTY_PIX_COUNT] = 100LL; }},
      {"later step's bounds", [&](Property& t) { mask(t, 2)[SAVE_PROPERTY_INFO][SAVE_PROPERTY_INFO_TOP] = 2LL; }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.first);
    // Starts from the untouched record each round, so only one edit applies at a time.
    Property tree = original;
    edit.second(tree);
    WriteTree(SessionPath(folder), tree);
    EnginePtr engine = MakeTestEngine(init);
    ASSERT_TRUE(engine->IsSessionRestored());
    EXPECT_EQ(current, engine->Store().GetMaskInfo());
    EXPECT_EQ(currentCount, engine->Store().GetMaskPixelCount());
    engine->Redo();  // the second selection change
    engine->Redo();  // the third image step
    EXPECT_EQ(2u, engine->Store().GetIndex());
    EXPECT_EQ(last, engine->Store().GetMaskInfo());
    EXPECT_EQ(lastCount, engine->Store().GetMaskPixelCount());
  }

  // Without its mask frame, the selection's figures select nothing either.
  Property tree = original;
  // Clears the frame record of the selection's mask. The restore still succeeds, but the selection
  // now covers nothing.
  mask(tree, 1)[SAVE_PROPERTY_UNDO_ITEMS][size_t(0)][SAVE_PROPERTY_FRAME].Clear();
  WriteTree(SessionPath(folder), tree);
  EnginePtr engine = MakeTestEngine(init);
  ASSERT_TRUE(engine->IsSessionRestored());
  EXPECT_FALSE(engine->Store().GetMask());
  EXPECT_TRUE(engine->Store().GetMaskInfo().IsEmpty());
  // Without a mask, no painted area may remain from the recorded bounds.
  EXPECT_FALSE(engine->HasPaintedArea());
}

TEST(Session, FailingSwapWriteKeepsThePreviousFile) {
  TempFolder folder;
  StatisticsHandler statistics;
  Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "w.png", 50, 40), &statistics, "kept");
  // Swap files are to go into a folder that does not exist.
  auto failing = std::make_shared<bool>(false);
  // Wraps the usual name generator. The flag is shared, so the copy held in the initializer sees
  // later changes.
  auto names = NameGenerator();
  // While the flag is set, every swap name points into a folder that does not exist, so swap
  // writes fail.
  init.tempNameGenerator = [failing, names] { return (*failing ? "missing-folder/" : "") + names(); };
  EnginePtr engine = MakeTestEngine(init);
  // Written only after the engine exists, so the engine never tries to restore this text, and the
  // test can check that a failed save leaves it untouched.
  const std::string previous = "{\"an earlier session\": true}";
  WriteFile(SessionPath(folder, "kept"), previous);

  *failing = true;
  // The swap write fails, so SaveSession throws before the session file is replaced.
  EXPECT_THROW(engine->SaveSession(), Zentor::Glimra::IOExceptionTempFolder);
  EXPECT_EQ(previous, ReadFile(SessionPath(folder, "kept")));
  // The engine still works and a later save succeeds.
  EXPECT_TRUE(engine->GetVideo());
  *failing = false;
  engine->SaveSession();
  // After the flag is cleared, a proper session tree replaces the placeholder text.
  EXPECT_EQ(Glimra::Settings::SAVE_PROPERTY_NAME, ReadTree(SessionPath(folder, "kept")).GetName());
}

// A session whose text would be larger than the reader accepts is refused before anything is
// written: the earlier session file stays, with nothing beside it, and restores.
TEST(Session, TooLargeSessionKeepsThePreviousFile) {
  TempFolder folder;
  StatisticsHandler statistics;
  const Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "l.png", 50, 40), &statistics);
  EnginePtr engine = MakeTestEngine(init);
  // A first save that succeeds gives the file that must survive.
  engine->SaveSession();
  const std::string previous = ReadFile(SessionPath(folder));
  const std::vector<std::string> names = folder.Names();
  {
    // Each control byte is written as a six-byte escape.
    Property settings = SaveSettings();
    // (MAX_SIZE / 6 + 1) × 6 bytes of escapes is always more than MAX_SIZE, so the text is too
    // large whatever MAX_SIZE is.
    settings.SetChildT("note", std::string(PropertySerializer::MAX_SIZE / 6 + 1, '\x01'));
    engine->SetSaveSettings(settings);
  }
  EXPECT_THROW(engine->SaveSession(), Zentor::Core::FileException);
  EXPECT_TRUE(previous == ReadFile(SessionPath(folder)));
  // The same names as before, with no temporary file or new swap file left beside the session.
  EXPECT_EQ(names, folder.Names());
  // The engine is released before the next one restores the same session.
  engine.reset();
  EXPECT_TRUE(MakeTestEngine(init)->IsSessionRestored());
}

TEST_F(SessionFallback, SpecialFileInsteadOfSessionOrSwapFile) {
  const std::string session = SessionPath(folder);
  const std::string text = ReadFile(session);
  boost::filesystem::remove(session);
  // Replaces the session file with a FIFO, which a plain read would wait on. The engine must
  // refuse it and fall back.
  ASSERT_EQ(::mkfifo(session.c_str(), 0600), 0);
  ExpectFallback("", true);

  // Puts the valid session back, then replaces the current step's swap file with a FIFO instead.
  boost::filesystem::remove(session);
  WriteFile(session, text);
  const Property tree = ReadTree(session);
  const Property& data = tree[SAVE_PROPERTY_DATA];
  const size_t current = size_t(Zentor::Core::GetValue<long long>(data[SAVE_PROPERTY_INDEX]));
  const std::string swap = Zentor::Core::GetValue<std::string>(
      data[SAVE_PROPERTY_UNDO_ITEMS][current][SAVE_PROPERTY_FRAME][Zentor::Conf::IFormatFile::TAG_FILENAME]);
  boost::filesystem::remove(swap);
  ASSERT_EQ(::mkfifo(swap.c_str(), 0600), 0);
  ExpectFallback("", true);
}

TEST(Session, FolderWithoutSeparatorHoldsTheSessionFile) {
  TempFolder folder;
  StatisticsHandler statistics;
  Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "s.png", 30, 20), &statistics);
  // Drops the last character of the folder path, its separator. The session file must still land
  // inside the folder.
  init.tempFolder.pop_back();
  MakeTestEngine(init)->SaveSession();
  EXPECT_TRUE(boost::filesystem::exists(SessionPath(folder)));
}

TEST(Session, UnreferencedFilesGoAfterSaveAndRestore) {
  TempFolder folder;
  StatisticsHandler statistics;
  const Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "o.png", 60, 40), &statistics);
  EnginePtr engine = EditedEngine(init);
  engine->SaveSession();
  const std::vector<std::string> kept = folder.Names();
  const Property tree = ReadTree(SessionPath(folder));
  const Property& data = tree[SAVE_PROPERTY_DATA];
  const std::string swap = Zentor::Core::GetValue<std::string>(
      data[SAVE_PROPERTY_UNDO_ITEMS][size_t(0)][SAVE_PROPERTY_FRAME][Zentor::Conf::IFormatFile::TAG_FILENAME]);
  // What an interrupted session save leaves behind, and a file that is not the engine's.
  const auto leaveOrphans = [&] {
    // A copy of a real swap file and a half-written temporary session file stand in for an
    // interrupted save.
    boost::filesystem::copy_file(swap, folder.File("orphan-swap"));
    WriteFile(folder.File(".last.json.abcdef.tmp"), "{");
  };
  // A file the engine did not write. It must survive every cleanup.
  WriteFile(folder.File("notes.txt"), "ZFRAME0");
  leaveOrphans();
  engine->SaveSession();
  std::vector<std::string> expected = kept;
  expected.push_back("notes.txt");
  // The name lists are compared as sorted lists, so the expected one is sorted too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, folder.Names());

  // The restore alone must remove the same leftovers again.
  leaveOrphans();
  EnginePtr restored = MakeTestEngine(init);
  EXPECT_EQ(3u, restored->Store().GetStepCount());
  EXPECT_EQ(expected, folder.Names());
}

TEST(Session, SwapFilesOfARunThatNeverWroteItsSessionGoWhenThePictureOpensAfresh) {
  TempFolder folder;
  StatisticsHandler statistics;
  const Glimra::IGlimraCore::Initializer init = MakeInit(folder, WritePng(folder, "k.png", 60, 40), &statistics);
  std::vector<std::string> swaps;
  {
    EnginePtr engine = EditedEngine(init);
    engine->SaveSession();
    // With the session file gone, no record names these swap files any more.
    boost::filesystem::remove(SessionPath(folder));
    for (const std::string& name : folder.Names()) {
      // Everything but the image now belongs to the engine's run.
      if (name != "k.png") swaps.push_back(name);
    }
  }
  ASSERT_FALSE(swaps.empty());
  // A foreign file with the same text as in the test above. It must be kept while the swap files
  // go.
  WriteFile(folder.File("notes.txt"), "ZFRAME0");
  EnginePtr again = MakeTestEngine(init);
  EXPECT_FALSE(again->IsSessionRestored());
  EXPECT_EQ(1u, again->Store().GetStepCount());
  const std::vector<std::string> names = folder.Names();
  // Opening the picture afresh removes every swap file of the earlier run.
  for (const std::string& swap : swaps) EXPECT_EQ(0, std::count(names.begin(), names.end(), swap)) << swap;
  EXPECT_EQ(1, std::count(names.begin(), names.end(), "notes.txt"));
  EXPECT_EQ(1, std::count(names.begin(), names.end(), "k.png"));
}
