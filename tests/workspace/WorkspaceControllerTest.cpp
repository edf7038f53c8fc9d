// The controller against a fake engine: the open and its failure, the session folders, the
// thumbnail, saving under the current name and the printed frame.
#include "support/ProgramTestSupport.h"

#include "Core/Interfaces/Exception.h"
#include "Customization/SettingsName.h"
#include "Engine/WorkspaceController.h"
#include "Platform/AppShell/Application.h"
#include "Platform/AppShell/SessionFolderLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <sys/stat.h>

#include <cstring>

namespace {

using namespace Zentor::Glimra;
using testing::_;
using Zentor::Conf::IFormatCodecVideo;
using Zentor::Proc::DataVideoFF;

// One call to TrackEventString as recorded: the event's name and its string parameters, kept in
// the order the calls came.
struct Event {
  std::string name;
  IStatisticsEventHandler::StringParameters parameters;
};

// Overrides only TrackEventString and appends each call to events, so a test can check how many
// events were tracked and what they carried.
class RecordingStatistics : public TestSupport::NoStatistics {
 public:
  void TrackEventString(const std::string& name, const StringParameters& parameters) override {
    events.push_back({name, parameters});
  }
  std::vector<Event> events;
};

// The id is appended to the application's temporary files dir as it stands, with no separator
// added here.
QString SessionFolder(const std::string& name) {
  return Zentor::App::Application::GetApplicationTemporaryFilesDir() + QString::fromStdString(name);
}

// Falls back to "unset" so a test can tell a setting never written from one written empty.
std::string Setting(const std::string& a, const std::string& b) {
  return Zentor::App::AppSettings().GetString(Settings::Name(a, b), "unset");
}

class WorkspaceControllerTest : public testing::Test {
 protected:
  // A fake engine showing a width x height picture, described as a JPEG of that size.
  GlimraCorePtr Engine(uint32_t width, uint32_t height) {
    GlimraCorePtr engine(new TestSupport::NiceFakeEngine);
    // The codec lives in the fixture because ReturnRef hands out a reference to it; a local codec
    // would dangle once Engine returns.
    codec_ = IFormatCodecVideo::Create();
    codec_->InitByPixelAspect(width, height, 1, 1);
    ON_CALL(Fake(engine), GetFormatCodec()).WillByDefault(testing::ReturnRef(codec_));
    // Width and height are captured by value, and each GetVideo call makes a new frame of that
    // size.
    ON_CALL(Fake(engine), GetVideo()).WillByDefault([=] {
      return DataVideoFF::Create(AV_PIX_FMT_BGR0, width, height);
    });
    return engine;
  }
  // The static_cast holds only for engines made by Engine(), which are NiceFakeEngine.
  static TestSupport::FakeEngine& Fake(const GlimraCorePtr& engine) {
    return static_cast<TestSupport::FakeEngine&>(*engine);
  }
  // The controller works in folder_, so its preview lands in folder_.File("preview.png").
  WorkspaceControllerPtr Construct(const GlimraCorePtr& engine) {
    return WorkspaceControllerPtr(
        new WorkspaceController(&statistics_, engine, QString::fromStdString(folder_.Folder())));
  }

  RecordingStatistics statistics_;
  Zentor::Conf::FormatCodecVideoPtr codec_;
  TestSupport::TempFolder folder_{"glimra-controller"};
};

// A new session removes earlier session folders that no lock holds, keeps held ones, and tracks
// exactly one open event.
TEST_F(WorkspaceControllerTest, NewSessionClearsOnlyUnheldFoldersAndRecordsTheOpen) {
  ASSERT_TRUE(QDir().mkpath(SessionFolder("old")));
  // The lock is kept until the end of the test, so "held" counts as in use during Create.
  Zentor::App::SessionFolderLock held(SessionFolder("held"));
  IGlimraCore::Initializer seen;
  // The factory copies the initializer it gets, so the generated session id and temp folder can be
  // checked.
  const auto factory = [&](const IGlimraCore::Initializer& init) {
    seen = init;
    return Engine(640, 480);
  };
  // "before" shows that Create alone leaves the last-session setting untouched.
  Zentor::App::AppSettings().SetString(Settings::Name(Settings::SESSION, Settings::ID), "before");
  WorkspaceController::Pointer controller =
      WorkspaceController::Create(&statistics_, "/pictures/photo.jpg", "", factory);

  EXPECT_FALSE(QDir(SessionFolder("old")).exists());
  EXPECT_TRUE(QDir(SessionFolder("held")).exists());
  // An empty id was passed, so this id was made by Create.
  const QString folder = SessionFolder(seen.sessionId);
  EXPECT_EQ(seen.tempFolder, (folder + "/").toStdString());
  // The last session changes only once the caller took the document over.
  EXPECT_EQ(Setting(Settings::SESSION, Settings::ID), "before");
  controller->RememberAsLastSession();
  EXPECT_EQ(Setting(Settings::OPEN, Settings::PATH), "/pictures");
  EXPECT_EQ(Setting(Settings::OPEN, Settings::FILE), "/pictures/photo.jpg");
  EXPECT_EQ(Setting(Settings::SESSION, Settings::ID), seen.sessionId);
  ASSERT_EQ(statistics_.events.size(), 1u);
  EXPECT_EQ(statistics_.events[0].name, IStatisticsEventHandler::NAME_FILE_ADDED);
  // Width and height are joined by an upper-case X: 640 and 480 give "640X480".
  EXPECT_EQ(statistics_.events[0].parameters.at(IStatisticsEventHandler::KEY_WIDTH_HEIGHT), "640X480");
  EXPECT_EQ(statistics_.events[0].parameters.at(IStatisticsEventHandler::KEY_FILE_EXTENSION), "jpg");

  // A restored session keeps its id and clears nothing.
  ASSERT_TRUE(QDir().mkpath(SessionFolder("kept")));
  // The returned controller is dropped at once; only the id handed to the factory is checked.
  WorkspaceController::Create(&statistics_, "/pictures/photo.jpg", "given", factory);
  EXPECT_EQ(seen.sessionId, "given");
  EXPECT_TRUE(QDir(SessionFolder("kept")).exists());

  // The live session survives a clear; once its controller is gone, the clear removes it.
  WorkspaceController::ClearEarlierSessions();
  EXPECT_TRUE(QDir(folder).exists());
  // Dropping the last controller releases its folder, so the next clear may remove it.
  controller.reset();
  WorkspaceController::ClearEarlierSessions();
  EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(WorkspaceControllerTest, ASessionLockedByAnotherCopyIsNotRestored) {
  // Another copy restoring the same session at the same moment locked the folder first.
  Zentor::App::SessionFolderLock otherCopy(SessionFolder("shared"));
  // A file inside the locked folder, which a refused restore must leave in place.
  QFile swap(SessionFolder("shared") + "/swap.bin");
  ASSERT_TRUE(swap.open(QIODevice::WriteOnly));
  swap.close();
  bool engineMade = false;
  const auto factory = [&](const IGlimraCore::Initializer&) {
    engineMade = true;
    return Engine(640, 480);
  };
  // The lock is seen before any engine is made, so the factory never runs.
  EXPECT_THROW(WorkspaceController::Create(&statistics_, "/pictures/photo.jpg", "shared", factory), Zentor::Exception);
  EXPECT_FALSE(engineMade);
  EXPECT_TRUE(swap.exists());
  // A null override cursor shows that any busy cursor set during Create was undone on the throwing
  // path too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WorkspaceControllerTest, ASessionIdThatIsNoFolderNameIsNotRestored) {
  // As a damaged settings file may give it.
  const QString outside = QDir::cleanPath(SessionFolder("../outside"));
  bool engineMade = false;
  const auto factory = [&](const IGlimraCore::Initializer&) {
    engineMade = true;
    return Engine(640, 480);
  };
  // Each of these ids would point outside a single folder under the temporary dir or at the dir
  // itself, and each must throw before the factory runs.
  for (const char* id : {"../outside", "..", "."}) {
    EXPECT_THROW(WorkspaceController::Create(&statistics_, "/pictures/photo.jpg", id, factory), Zentor::Exception) << id;
  }
  EXPECT_FALSE(engineMade);
  EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(WorkspaceControllerTest, FailedOpenIsReportedOnceRethrownAndChangesNothing) {
  WorkspaceController::Pointer open =
      WorkspaceController::Create(&statistics_, "/a/open.jpg", "", [&](const auto&) { return Engine(640, 480); });
  // Remembering this open sets the baseline settings that the failed open must not change.
  open->RememberAsLastSession();
  const std::string session = Setting(Settings::SESSION, Settings::ID);
  // Cleared so that only the failed open's event is counted.
  statistics_.events.clear();

  // The exception is expected to come out of Create as this same type, after being tracked once.
  const auto failing = [](const auto&) -> GlimraCorePtr {
    ZENTOR_THROW_DESC(Zentor::Proc::DecoderException, "Cannot decode");
  };
  EXPECT_THROW(WorkspaceController::Create(&statistics_, "/b/broken.png", "", failing), Zentor::Proc::DecoderException);
  ASSERT_EQ(statistics_.events.size(), 1u);
  EXPECT_EQ(statistics_.events[0].name, IStatisticsEventHandler::NAME_FILE_OPEN_ERROR);
  EXPECT_EQ(statistics_.events[0].parameters.at(IStatisticsEventHandler::KEY_ERROR), "Cannot decode");
  // The extension comes from "/b/broken.png", not from the document still open.
  EXPECT_EQ(statistics_.events[0].parameters.at(IStatisticsEventHandler::KEY_FILE_EXTENSION), "png");
  EXPECT_EQ(Setting(Settings::OPEN, Settings::PATH), "/a");
  EXPECT_EQ(Setting(Settings::OPEN, Settings::FILE), "/a/open.jpg");
  EXPECT_EQ(Setting(Settings::SESSION, Settings::ID), session);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The document still open keeps its session.
  EXPECT_TRUE(QFileInfo::exists(SessionFolder(session) + "/preview.png"));
}

// The longer side is scaled to 60 and the other side keeps the ratio: 640x480 scales by 60/640 to
// 60x45, and 30x100 scales by 60/100 to 18x60, so a picture narrower than 60 is enlarged.
TEST_F(WorkspaceControllerTest, PreviewFitsSixtyPixelsWithTheAspectKept) {
  const std::pair<QSize, QSize> cases[] = {{QSize(640, 480), QSize(60, 45)}, {QSize(30, 100), QSize(18, 60)}};
  for (const auto& [picture, preview] : cases) {
    // The controller is a temporary destroyed at the end of this statement, so the preview read
    // next is whatever was written last; both writes come from the same picture.
    Construct(Engine(picture.width(), picture.height()));
    EXPECT_EQ(QImage(QString::fromStdString(folder_.File("preview.png"))).size(), preview) << picture.width();
  }
}

TEST_F(WorkspaceControllerTest, ThePreviewIsReplacedWholeNeverRewrittenInPlace) {
  // stat needs the path in the local 8-bit encoding, so it is encoded once here.
  const QByteArray preview = QFile::encodeName(QString::fromStdString(folder_.File("preview.png")));
  // An inode of 0 stands for a missing file, which the assertion on the first file relies on.
  const auto inode = [&preview] {
    struct stat info;
    return ::stat(preview.constData(), &info) == 0 ? info.st_ino : ino_t(0);
  };
  WorkspaceControllerPtr controller = Construct(Engine(640, 480));
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  // A copy of the program starting now may be reading the first file: it must stay whole.
  controller.reset();
  EXPECT_NE(inode(), first);
  EXPECT_FALSE(QImage(QFile::decodeName(preview)).isNull());
  // Hidden is included so that a dot-named temporary file would also be counted; only preview.png
  // may remain.
  EXPECT_EQ(QDir(QString::fromStdString(folder_.Folder())).entryList(QDir::Hidden | QDir::Files).size(), 1)
      << "no temporary file is left";
}

// The default save name ends in .gif, so SaveOverwrite returns false without calling Save.
TEST_F(WorkspaceControllerTest, SaveOverwriteRefusesAnOpenOnlySuffix) {
  GlimraCorePtr engine = Engine(64, 48);
  Zentor::Core::Property defaults("save");
  defaults.SetChildT(Zentor::Conf::IFormatFile::TAG_FILENAME, std::string("/pictures/anim.gif"));
  ON_CALL(Fake(engine), GetDefaultSaveSettings()).WillByDefault(testing::Return(defaults));
  EXPECT_CALL(Fake(engine), Save(_)).Times(0);
  EXPECT_FALSE(Construct(engine)->SaveOverwrite());
}

TEST_F(WorkspaceControllerTest, SaveOverwriteWritesTheOpenFileEvenWhenItsNameIsNoValidUtf8) {
  GlimraCorePtr engine = Engine(64, 48);
  // The byte \xe9 alone is not valid UTF-8; the test checks that exactly these bytes reach Save.
  const std::string latin1 = "/pictures/caf\xe9.jpg";
  Zentor::Core::Property defaults("save");
  defaults.SetChildT(Zentor::Conf::IFormatFile::TAG_FILENAME, latin1);
  ON_CALL(Fake(engine), GetDefaultSaveSettings()).WillByDefault(testing::Return(defaults));
  std::string saved;
  EXPECT_CALL(Fake(engine), Save(_)).WillOnce([&](const Zentor::Core::Property& settings) {
    // Reads back the file name from the settings that Save receives.
    saved = Zentor::Core::PropertyValueToString(settings[Zentor::Conf::IFormatFile::TAG_FILENAME]);
  });
  EXPECT_TRUE(Construct(engine)->SaveOverwrite());
  EXPECT_EQ(saved, latin1);
}

TEST_F(WorkspaceControllerTest, PrintedFrameOwnsItsPixels) {
  GlimraCorePtr engine = Engine(8, 4);
  // The frame lives only as long as the call.
  ON_CALL(Fake(engine), GetVideo()).WillByDefault([] {
    Zentor::Proc::DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR0, 8, 4);
    // linesize times 4 rows covers every byte of the 8x4 frame, padding included, so B, G and R
    // are all 0x40.
    std::memset(frame->GetPicture().data[0], 0x40, size_t(frame->GetPicture().linesize[0]) * 4);
    return frame;
  });
  // The controller is gone right after GetFrame, so the image must hold its own copy of the
  // pixels.
  const QImage frame = Construct(engine)->GetFrame();
  ASSERT_EQ(frame.size(), QSize(8, 4));
  // The bottom-right pixel shows that the last row was copied too.
  EXPECT_EQ(frame.pixel(7, 3), qRgb(0x40, 0x40, 0x40));
}

}  // namespace
