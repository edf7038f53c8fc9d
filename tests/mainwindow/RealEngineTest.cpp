// The window over the real engine: an inpainted selection saved as PNG through the save panel,
// a save over the original that keeps its EXIF, a save that the folder refuses, a save the disk
// cannot hold, a failed Save As that leaves Save on the file written before, opens that cannot
// reach their file, a close during an erase, and Ctrl+Z during a lasso outline.
#include "MainWindowTestSupport.h"

#include "Customization/SettingsName.h"
#include "Engine/WorkspaceController.h"
#include "Platform/AppShell/Application.h"
#include "Platform/AppShell/CustomizationManager.h"
#include "Platform/AppShell/LookAndFeelManager.h"
#include "main/Mediator.h"
#include "support/FileAccessSupport.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "UI/ProgressBar.h"
#include "UI/SaveFileDialog.h"
#include "Workspace/WorkspaceView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Zentor::Glimra;
using Zentor::Core::Property;
using Zentor::Proc::DataVideoFF;
using Zentor::Proc::DataVideoPtr;
using Zentor::Proc::IImageMetadata;

const char* const MAKER = "Glimra Test Camera";

struct RealEngineTest : testing::Test {
  RealEngineTest() {
    TestSupport::Alerts().clear();
    window.resize(1000, 700);
    window.show();
  }
  ~RealEngineTest() override {
    TestSupport::AnswerAlerts(nullptr);
    window.hide();
    TestSupport::Drain();
  }

  // A 320 x 240 JPEG with a gradient and a camera maker in its EXIF.
  std::string WritePhoto(const std::string& folderPath) {
    DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR24, 320, 240);
    const auto& picture = frame->GetPicture();
    for (int y = 0; y < 240; ++y) {
      uint8_t* row = picture.data[0] + ptrdiff_t(y) * picture.linesize[0];
      for (int x = 0; x < 320; ++x) {
        row[x * 3 + 0] = uint8_t(x / 2);
        row[x * 3 + 1] = uint8_t(y);
        row[x * 3 + 2] = uint8_t(x + y);
      }
    }
    const std::string path = folderPath + "photo.jpg";
    TestSupport::WriteEncoded(path, frame, TestSupport::CodecPreset(Zentor::Conf::IFormatCodecVideo::CODEC_ID_MJPEG));
    Property settings(IImageMetadata::SAVE_SETTINGS);
    settings.SetChildT(Zentor::Conf::IFormatFile::TAG_FILENAME, path);
    settings.SetChild(IImageMetadata::REPLACE_SETTINGS).SetChildT("Exif.Image.Make", std::string(MAKER));
    Zentor::Proc::ImageMetadata::Create(path, nullptr)->Write(settings, nullptr);
    return path;
  }

  WorkspaceControllerPtr Open(const std::string& path) {
    WorkspaceControllerPtr controller = WorkspaceController::Create(&statistics, path, "");
    window.SetWorkspaceController(controller);
    TestSupport::Drain();
    return controller;
  }

  QAction* Action(const char* name) { return window.findChild<QAction*>(name); }
  bool Modified() { return Action("actionSave")->isEnabled(); }

  // A change the engine makes at once: a quarter turn.
  void Rotate() {
    Action("actionRotate")->trigger();
    ASSERT_TRUE(TestSupport::WaitFor([this] { return Modified(); }));
  }

  // A brush stroke of `length` pixels rightwards from the view's centre, until Start Erasing is on.
  void Brush(const WorkspaceControllerPtr& controller, int length) {
    controller->GetPaintTools()->BrushModeOn(30);
    QWidget* viewport = window.findChild<WorkspaceView*>()->viewport();
    const QPoint centre = viewport->rect().center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
    for (int dx = 5; dx <= length; dx += 5) QTest::mouseMove(viewport, centre + QPoint(dx, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(length, 0));
    ASSERT_TRUE(TestSupport::WaitFor([this] { return Action("actionStart_Erasing")->isEnabled(); }));
  }

  TestSupport::TempFolder folder{"glimra-mainwindow"};
  TestSupport::StatisticsHandler statistics;
  MainWindow window;
};

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Passes every call on to the dialog's controller, but holds the effect at its maximum until the
// run is asked to stop or the test opens the gate: the run is still under way however fast the
// machine is.
class GatedProgress : public Zentor::RefCounted<Zentor::Core::IProgressController>,
                      public Zentor::Core::IProgressControllerClient {
 public:
  explicit GatedProgress(Zentor::Core::ProgressControllerPtr dialog) : dialog_(std::move(dialog)) {}

  void Notify(NotifyEvent event) override { dialog_->Notify(event); }
  void SetMaximum(int maximum) override {
    dialog_->SetMaximum(maximum);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void SetProgress(int progress) override { dialog_->SetProgress(progress); }
  void IncProgress(int step) override { dialog_->IncProgress(step); }
  bool CheckForStop() const override { return dialog_->CheckForStop(); }
  void SetClient(IProgressControllerClient* client) override {
    engine_ = client;
    dialog_->SetClient(client ? this : nullptr);
  }
  void Stop(bool stop) override {
    if (stop) Open();
    if (engine_) engine_->Stop(stop);
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  Zentor::Core::ProgressControllerPtr dialog_;
  IProgressControllerClient* engine_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST_F(RealEngineTest, AnInpaintedSelectionSavedAsPngReopensWithTheSamePixels) {
  WorkspaceControllerPtr controller = Open(WritePhoto(folder.Folder()));
  ASSERT_NO_FATAL_FAILURE(Brush(controller, 60));
  const QImage before = Rgb(controller->GetFrame());
  Action("actionStart_Erasing")->trigger();
  ASSERT_TRUE(TestSupport::WaitFor([this] { return Modified(); }, 60000));
  const QImage inpainted = Rgb(controller->GetFrame());
  ASSERT_NE(inpainted, before);

  // The PNG entry chosen in the panel and a bare name typed.
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* dialog = qobject_cast<SaveFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answer.stop();
    dialog->findChild<QComboBox*>("fileTypesComboBox")->setCurrentIndex(6);
    auto* browser = dialog->findChild<QFileDialog*>();
    browser->findChild<QLineEdit*>("fileNameEdit")->setText("out");
    static_cast<QDialog*>(browser)->accept();
  });
  answer.start();
  Action("actionSave_as")->trigger();
  EXPECT_TRUE(TestSupport::WaitFor([this] { return !Modified(); }));
  EXPECT_TRUE(TestSupport::Alerts().empty());

  const std::string saved = folder.File("out.png");
  WorkspaceControllerPtr reopened = WorkspaceController::Create(&statistics, saved, "");
  EXPECT_EQ(Rgb(reopened->GetFrame()), inpainted);
  EXPECT_EQ(Rgb(QImage(QString::fromStdString(saved))), inpainted);
}

// What is printed is the picture: the selection's tint is for the screen only.
TEST_F(RealEngineTest, ThePrintedPictureCarriesNoSelectionTint) {
  WorkspaceControllerPtr controller = Open(WritePhoto(folder.Folder()));
  const QImage unselected = Rgb(controller->GetFrame());
  ASSERT_NO_FATAL_FAILURE(Brush(controller, 20));
  EXPECT_EQ(Rgb(controller->GetFrame()), unselected);
}

// Ctrl+Z during a lasso outline takes back the outline, as it takes back a brush stroke under way,
// and keeps the selection it was drawn on.
TEST_F(RealEngineTest, UndoDuringALassoOutlineKeepsTheSelectionBeforeIt) {
  WorkspaceControllerPtr controller = Open(WritePhoto(folder.Folder()));
  ASSERT_NO_FATAL_FAILURE(Brush(controller, 30));
  controller->GetPaintTools()->LassoModeOn();
  auto* view = window.findChild<WorkspaceView*>();
  QWidget* viewport = view->viewport();
  const QPoint start = viewport->rect().center() + QPoint(0, 40);
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  for (int d = 5; d <= 30; d += 5) QTest::mouseMove(viewport, start + QPoint(d, 0));
  for (int d = 5; d <= 30; d += 5) QTest::mouseMove(viewport, start + QPoint(30, d));
  QSignalSpy undone(window.findChild<QToolButton*>("undoButton"), &QAbstractButton::clicked);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  // The button's click lands a moment after the shortcut.
  ASSERT_TRUE(TestSupport::WaitFor([&undone] { return undone.count() == 1; }));
  QTest::mouseMove(viewport, start + QPoint(0, 30));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, 30));
  TestSupport::Drain();
  EXPECT_TRUE(Action("actionStart_Erasing")->isEnabled());
  EXPECT_TRUE(Action("actionUndo")->isEnabled());
  EXPECT_FALSE(Action("actionRedo")->isEnabled());
  EXPECT_TRUE(TestSupport::Alerts().empty());
}

TEST_F(RealEngineTest, SavingOverTheOriginalKeepsItsExif) {
  const std::string photo = WritePhoto(folder.Folder());
  Open(photo);
  Rotate();
  TestSupport::AnswerWith({"Yes"});
  Action("actionSave")->trigger();
  ASSERT_TRUE(TestSupport::WaitFor([this] { return !Modified(); }));
  const std::string bytes = TestSupport::ReadFile(photo);
  EXPECT_NE(bytes.find(MAKER), std::string::npos);
  EXPECT_EQ(QImage(QString::fromStdString(photo)).size(), QSize(240, 320));
}

// The engine keeps a failed save's settings; Save and the panel keep the file last written.
TEST_F(RealEngineTest, AFailedSaveAsLeavesSaveOnTheFileItWroteBefore) {
  const std::string photo = WritePhoto(folder.Folder());
  WorkspaceControllerPtr controller = Open(photo);
  Rotate();
  const std::string original = TestSupport::ReadFile(photo);
  auto panel = std::make_unique<TestSupport::ScriptedSavePanel>();
  TestSupport::ScriptedSavePanel& saveAs = *panel;
  window.SetSaveFilePanel(std::move(panel));
  saveAs.answer = QString::fromStdString(folder.File("gone/photo.png"));
  Action("actionSave_as")->trigger();
  TestSupport::Drain();
  ASSERT_EQ(TestSupport::Alerts().size(), 1u) << "the failure";
  ASSERT_TRUE(Modified());

  EXPECT_EQ(controller->GetFileName(), QString::fromStdString(photo));
  TestSupport::AnswerWith({"Yes"});
  Action("actionSave")->trigger();
  ASSERT_TRUE(TestSupport::WaitFor([this] { return !Modified(); }));
  EXPECT_NE(TestSupport::ReadFile(photo), original);
  EXPECT_EQ(TestSupport::Alerts().size(), 2u) << "only the overwrite question";
  saveAs.answer.clear();
  Action("actionSave_as")->trigger();
  EXPECT_EQ(saveAs.shownFile, QString::fromStdString(photo));
}

// A save the disk cannot hold names the file the user chose, in the user's language.
TEST_F(RealEngineTest, AFullDiskSaveNamesTheChosenFileInTheUsersLanguage) {
  Open(WritePhoto(folder.Folder()));
  Rotate();
  auto panel = std::make_unique<TestSupport::ScriptedSavePanel>();
  const std::string target = folder.File("rotated.jpg");
  panel->answer = QString::fromStdString(target);
  window.SetSaveFilePanel(std::move(panel));
  Zentor::App::LookAndFeelManager language(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
  language.SetCurrentLocale("de");
  {
    TestSupport::FileSizeLimit full(1000);
    Action("actionSave_as")->trigger();
    TestSupport::Drain();
  }
  // A target refused before anything is written.
  const std::string readOnly = folder.File("read-only.jpg");
  std::ofstream(readOnly) << "old";
  ::chmod(readOnly.c_str(), 0444);
  auto again = std::make_unique<TestSupport::ScriptedSavePanel>();
  again->answer = QString::fromStdString(readOnly);
  window.SetSaveFilePanel(std::move(again));
  Action("actionSave_as")->trigger();
  TestSupport::Drain();
  language.SetCurrentLocale("en");
  ASSERT_EQ(TestSupport::Alerts().size(), 2u);
  EXPECT_EQ(TestSupport::Alerts()[0].text.toStdString(),
            "„" + target + "“ kann nicht geschrieben werden: Die Datei ist zu groß");
  EXPECT_EQ(TestSupport::Alerts()[1].text.toStdString(), "„" + readOnly + "“ ist schreibgeschützt");
  EXPECT_TRUE(Modified());
}

// Closed before the progress dialog shows, the window stops the erase and writes the session.
TEST_F(RealEngineTest, ClosingDuringAnEraseStopsItAndWritesTheSession) {
  const std::string photo = WritePhoto(folder.Folder());
  WorkspaceController::Pointer controller = WorkspaceController::Create(&statistics, photo, "");
  controller->RememberAsLastSession();
  window.SetWorkspaceController(controller);
  TestSupport::Drain();
  const std::string session =
      Zentor::App::AppSettings().GetString(Settings::Name(Settings::SESSION, Settings::ID), "");
  boost::intrusive_ptr<GatedProgress> gate(
      new GatedProgress(window.findChild<ProgressBar*>()->GetProgressController()));
  controller->SetProgressController(gate);
  ASSERT_NO_FATAL_FAILURE(Brush(controller, 30));
  const QImage selected = Rgb(controller->GetFrame());

  TestSupport::AnswerWith({"Don't Save"});
  window.findChild<QToolButton*>("startButton")->click();
  window.close();
  window.ReleaseWorkspaceController();
  gate->Open();
  controller.reset();

  WorkspaceControllerPtr restored = WorkspaceController::Create(&statistics, photo, session);
  EXPECT_TRUE(restored->IsSessionRestored());
  EXPECT_TRUE(restored->GetUndoEngine()->IsUndoEnabled());
  EXPECT_EQ(Rgb(restored->GetFrame()), selected);
}

// Root writes into any folder whose permissions say no, so for root the folder is made immutable.
class LockedFolder {
 public:
  explicit LockedFolder(const std::string& path) : path_(path), root_(geteuid() == 0) {
    locked_ = std::system(((root_ ? "chattr +i '" : "chmod 0555 '") + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~LockedFolder() {
    if (locked_) std::system(((root_ ? "chattr -i '" : "chmod 0755 '") + path_ + "'").c_str());
  }
  bool Locked() const { return locked_; }

 private:
  std::string path_;
  bool root_;
  bool locked_;
};

TEST_F(RealEngineTest, ASaveTheFolderRefusesShowsAnAlertAndKeepsTheDocumentAndTheFile) {
  TestSupport::TempFolder locked("glimra-locked");
  const std::string photo = WritePhoto(locked.Folder());
  Open(photo);
  Rotate();
  const std::string original = TestSupport::ReadFile(photo);
  LockedFolder lock(locked.Folder());
  if (!lock.Locked()) GTEST_SKIP() << "running as root and the file system has no immutable folders";

  TestSupport::AnswerWith({"Yes"});
  Action("actionSave")->trigger();
  ASSERT_TRUE(TestSupport::WaitFor([] { return TestSupport::Alerts().size() >= 2; }));
  TestSupport::Drain();
  EXPECT_EQ(TestSupport::Alerts()[0].text, QStringLiteral("Overwrite existing file?"));
  ASSERT_EQ(TestSupport::Alerts().size(), 2u);
  EXPECT_FALSE(TestSupport::Alerts()[1].text.isEmpty());
  EXPECT_TRUE(Modified());
  EXPECT_EQ(TestSupport::ReadFile(photo), original);
}

// The alert gives the engine's cause in the user's language, not the text about damaged pictures.
TEST_F(RealEngineTest, AnOpenThatCannotReachTheFileSaysWhy) {
  const std::string locked = WritePhoto(folder.Folder());
  const std::string album = folder.File("album.jpg");
  ASSERT_EQ(::mkdir(album.c_str(), 0755), 0);
  const std::string missing = folder.File("missing.jpg");
  TestSupport::UnreadableFile unreadable(locked);
  ASSERT_TRUE(unreadable.Holds());
  char name[] = "glimra";
  char* argv[] = {name, nullptr};
  Mediator mediator(1, argv, window);
  const auto alertFor = [&mediator](const std::string& path) {
    TestSupport::Alerts().clear();
    mediator.AddFileToOpen(QString::fromStdString(path));
    return TestSupport::Alerts().size() == 1 ? TestSupport::Alerts()[0].text.toStdString() : std::string();
  };
  const auto quoted = [](const std::string& path) { return "&quot;" + QString::fromStdString(path) + "&quot;"; };

  const QString head = QStringLiteral("<b>Could not open the file '%1'.</b><br>");
  EXPECT_EQ(alertFor(locked),
            (head.arg("photo.jpg") + "Cannot open " + quoted(locked) + ": Permission denied").toStdString());
  EXPECT_EQ(alertFor(album), (head.arg("album.jpg") + quoted(album) + " is not a regular file").toStdString());
  EXPECT_EQ(alertFor(missing),
            (head.arg("missing.jpg") + "Cannot open " + quoted(missing) + ": No such file or directory").toStdString());

  Zentor::App::LookAndFeelManager language(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
  language.SetCurrentLocale("de");
  const std::string german = alertFor(locked);
  language.SetCurrentLocale("en");
  EXPECT_EQ(german, "<b>Die Datei „photo.jpg“ konnte nicht geöffnet werden.</b><br>„" + locked +
                        "“ kann nicht geöffnet werden: Zugriff verweigert");
}

}  // namespace
