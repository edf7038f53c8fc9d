// The mediator over the main window with fake engines: the command line, opening and its
// failures, the last session, the print-screen count and the statistics switch.
#include "support/ProgramTestSupport.h"
#include "support/FileAccessSupport.h"

#include "Core/Interfaces/Exception.h"
#include "Customization/SettingsName.h"
#include "GlimraCore/Settings.h"
#include "Platform/AppShell/Application.h"
#include "Platform/AppShell/SessionFolderLock.h"
#include "Platform/AppShell/SettingsManager.h"
#include "Platform/UsageStats/ApplicationTrackerFactory.h"
#include "UI/MainWindow.h"
#include "UI/PreferencesDialog.h"
#include "main/ApplicationEventFilter.h"
#include "main/Mediator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zentor::Glimra;
using Zentor::App::AppSettings;
using Zentor::Conf::FormatCodecVideoPtr;
using Zentor::Conf::IFormatCodec;
using Zentor::Conf::IFormatCodecVideo;
using Zentor::Core::Property;
using Zentor::Tracking::ApplicationTrackerFactory;
using Zentor::Tracking::IApplicationTracker;
using testing::ReturnRef;

// Shown for every failed open; %1 is the file name without its folder, for example broken.jpg for
// /pictures/broken.jpg, and empty when no file is stored.
const QString OPEN_ERROR =
    QStringLiteral("<b>Could not open the file '%1'.</b><br>The image is corrupted or in an unsupported file format.");

// Counts the screenshot events a usage tracker receives.
class FakeTracker : public Zentor::RefCounted<IApplicationTracker> {
 public:
  // Keeps a reference to the test's counter, so that counter must outlive every tracker made from
  // it.
  explicit FakeTracker(int& screenshots) : screenshots_(screenshots) {}
  bool Initialize(const std::string&, int, int, int, int) override { return true; }
  bool Deinitialize() override { return true; }
  bool TrackEvent(const std::string& name, const StringParameters&) override {
    // Adds one only when the event name is the screenshot event; the bool converts to 0 or 1.
    screenshots_ += name == IStatisticsEventHandler::NAME_GET_SCREENSHOT;
    return true;
  }
  // Integer-parameter events are accepted and not counted.
  bool TrackEvent(const std::string&, const IntParameters&) override { return true; }
  bool TrackException(const std::string&, const std::string&, const std::string&) override { return true; }

 private:
  int& screenshots_;
};

class MediatorTest : public testing::Test {
 protected:
  // Clears the stored last file, session id and statistics switch, so each test starts with no
  // last session and the statistics default.
  MediatorTest() {
    TestSupport::Alerts().clear();
    AppSettings().Remove(Settings::Name(Settings::OPEN, Settings::FILE));
    AppSettings().Remove(Settings::Name(Settings::SESSION, Settings::ID));
    AppSettings().Remove(Settings::SEND_STATISTICS);
  }
  // Drops the tracker hook, whose fake trackers refer to a counter on a finished test's stack, so
  // later tests get no such tracker.
  ~MediatorTest() override { ApplicationTrackerFactory::SetFactoryHook(nullptr); }

  // A mediator built with these words after the program's name; every open goes to `factory_`.
  std::unique_ptr<Mediator> Make(std::vector<std::string> words = {}) {
    // Puts the program name first, where argv[0] belongs.
    words.insert(words.begin(), "glimra");
    // The pointers stay valid only while `words` lives, that is until Make returns; the list ends
    // with a null pointer as main's argv does.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto mediator = std::make_unique<Mediator>(int(words.size()), argv.data(), window_);
    // Records each open's file path and session id, then calls `factory_`; since `factory_` is
    // read at call time, a test may replace it after Make.
    mediator->SetEngineFactory([this](const IGlimraCore::Initializer& init) {
      opened_.push_back(init.filePath);
      sessions_.push_back(init.sessionId);
      return factory_(init);
    });
    return mediator;
  }

  // A fake engine that opens a small JPEG.
  GlimraCorePtr Engine() {
    GlimraCorePtr engine(new TestSupport::NiceFakeEngine);
    // A 64x48 codec with square pixels whose id is set to MJPEG, so the fake engine describes a
    // small JPEG.
    FormatCodecVideoPtr& codec = codecs_.emplace_back(IFormatCodecVideo::Create());
    codec->InitByPixelAspect(64, 48, 1, 1);
    Property description = codec->GetSettings();
    description.SetChildT(IFormatCodec::TAG_CODEC_ID, std::string(IFormatCodecVideo::CODEC_ID_MJPEG));
    codec->SetSettings(description);
    // The fake engine hands out a reference to the codec kept in `codecs_`.
    ON_CALL(static_cast<TestSupport::NiceFakeEngine&>(*engine), GetFormatCodec()).WillByDefault(ReturnRef(codec));
    return engine;
  }

  // Only the texts of the recorded alerts, in the order they were shown.
  std::vector<QString> AlertTexts() const {
    std::vector<QString> texts;
    for (const TestSupport::AlertRecord& alert : TestSupport::Alerts()) texts.push_back(alert.text);
    return texts;
  }

  std::deque<FormatCodecVideoPtr> codecs_;  // stable: the fakes return references to them
  // One main window per test, shared by every mediator the test makes.
  MainWindow window_{nullptr, Qt::WindowFlags()};
  // By default each open gets a new fake engine.
  std::function<GlimraCorePtr(const IGlimraCore::Initializer&)> factory_ = [this](const IGlimraCore::Initializer&) {
    return Engine();
  };
  std::vector<std::string> opened_;
  std::vector<std::string> sessions_;
};

// Help words are parsed when the mediator is built, but the help alert waits for
// HandleApplicationStarted.
TEST_F(MediatorTest, HelpWordsShowTheOptionsOnceTheApplicationStarted) {
  const QString help = QStringLiteral(
      "Allowed options:\n -? [ --help ] show this message\n -i [ --input-file ] [filename] input file\n");
  // The long form with one dash and the uppercase spelling count as help too.
  for (const char* word : {"--help", "-?", "-help", "--HELP"}) {
    TestSupport::Alerts().clear();
    auto mediator = Make({word});
    EXPECT_TRUE(TestSupport::Alerts().empty()) << "not before the start";
    mediator->HandleApplicationStarted();
    ASSERT_EQ(TestSupport::Alerts().size(), 1u) << word;
    EXPECT_EQ(TestSupport::Alerts()[0].text, help) << word;
    // Level 0 is the level the help alert is expected to carry.
    EXPECT_EQ(TestSupport::Alerts()[0].level, 0);
  }

  TestSupport::Alerts().clear();
  // Neither an unknown option nor a slash word brings up any alert.
  Make({"--foo", "/?"})->HandleApplicationStarted();
  EXPECT_TRUE(TestSupport::Alerts().empty()) << "unknown options and slash words are no help requests";
}

// The alert answer takes a copy of `opened_` at the moment the help is shown; an empty copy means
// the file opened only after the help.
TEST_F(MediatorTest, HelpWithAFileShowsTheHelpFirstThenOpensTheFile) {
  auto mediator = Make({"--help", "photo.png"});
  window_.show();
  EXPECT_TRUE(opened_.empty()) << "the open waits for the help";
  // The "unset" value shows whether the answer ran at all.
  std::vector<std::string> openedAtHelp{"unset"};
  TestSupport::AnswerAlerts([this, &openedAtHelp](Zentor::App::AlertBox&) {
    openedAtHelp = opened_;
    return int(QMessageBox::Ok);
  });
  mediator->HandleApplicationStarted();
  // Removes the answer before any later alerts.
  TestSupport::AnswerAlerts(nullptr);
  ASSERT_EQ(TestSupport::Alerts().size(), 1u);
  EXPECT_TRUE(openedAtHelp.empty());
  EXPECT_EQ(opened_, std::vector<std::string>{"photo.png"});
  window_.hide();
}

TEST_F(MediatorTest, CommandLineOpensItsFirstImageOnTheFirstShowOnly) {
  // Shows and hides the window twice and returns what was opened, so a second show that opens
  // again would give two entries.
  const auto openedOnShow = [this](std::vector<std::string> words) {
    opened_.clear();
    auto mediator = Make(std::move(words));
    EXPECT_TRUE(opened_.empty()) << "nothing before the show";
    window_.show();
    window_.hide();
    window_.show();
    window_.hide();
    return opened_;
  };
  // photo.xyz is skipped as no image and other.jpg is ignored, since only the first image opens.
  EXPECT_EQ(openedOnShow({"photo.xyz", "photo.png", "other.jpg"}), std::vector<std::string>{"photo.png"});
  EXPECT_EQ(openedOnShow({"/home/u/a.png"}), std::vector<std::string>{"/home/u/a.png"}) << "no option";
  // The unknown option is passed over and the value after -i is opened.
  EXPECT_EQ(openedOnShow({"--foo", "-i", "b.png"}), std::vector<std::string>{"b.png"});
  // A command line with no image opens nothing and shows no error.
  EXPECT_TRUE(openedOnShow({"x.txt"}).empty());
  EXPECT_TRUE(TestSupport::Alerts().empty());
}

// Mediator::BeginStart makes the engine on the start's own thread before the window exists; the
// first show then uses that engine instead of making another.
TEST_F(MediatorTest, AnImageBegunBeforeTheWindowOpensOnTheShowAndItsFailureShowsTheUsualError) {
  char name[] = "glimra";
  GlimraCorePtr early = Engine();
  std::vector<std::string> loaded;  // by the start's thread, read after the open joined it
  const auto showWith = [&](std::string word, const WorkspaceController::EngineFactory& engine) {
    char* argv[] = {name, word.data(), nullptr};
    // The start's factory records each path it is asked for, then hands the call to the given
    // engine maker.
    Mediator mediator(2, argv, window_, Mediator::BeginStart(2, argv, [&](const IGlimraCore::Initializer& init) {
                        loaded.push_back(init.filePath);
                        return engine(init);
                      }));
    window_.show();
    window_.hide();
    // Read before the mediator is destroyed, so a count above one means the window or mediator
    // still holds the engine.
    return early->GetRefCount();
  };
  EXPECT_GT(showWith("/pictures/early.jpg", [&](const IGlimraCore::Initializer&) { return early; }), 1u)
      << "the window shows the engine the start made";
  EXPECT_EQ(loaded, std::vector<std::string>{"/pictures/early.jpg"}) << "made once";
  EXPECT_TRUE(TestSupport::Alerts().empty());

  // The failure is thrown on the start's thread and only reported at the show, with the usual
  // error and the file name alone.
  showWith("/pictures/broken.jpg", [](const IGlimraCore::Initializer&) -> GlimraCorePtr {
    throw std::runtime_error("bad");
  });
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_EQ(AlertTexts(), std::vector<QString>{OPEN_ERROR.arg(QStringLiteral("broken.jpg"))});
}

TEST_F(MediatorTest, NamesThatAreNoValidUtf8ReachTheEngineAndTheSettingsByteForByte) {
  // Bytes that are not valid UTF-8, used to check that names pass through without conversion.
  const std::string latin1 = "/bilder-\xe9/caf\xe9 \xff.jpg";
  {
    auto mediator = Make({latin1});
    window_.show();
    window_.hide();
    EXPECT_EQ(opened_, std::vector<std::string>{latin1}) << "from the command line";
  }
  opened_.clear();
  auto mediator = Make();
  ApplicationEventFilter filter(nullptr, *mediator);
  qApp->installEventFilter(&filter);
  // Every byte except '/' is percent-encoded, so the URL carries the name's raw bytes.
  QFileOpenEvent desktop(QUrl::fromEncoded("file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/")));
  EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &desktop));
  // A desktop open is queued, so pending events must run before it reaches the engine.
  TestSupport::Drain();
  EXPECT_EQ(opened_, std::vector<std::string>{latin1}) << "from a desktop open event";
  EXPECT_TRUE(TestSupport::Alerts().empty());
  // The last session and the open dialog's folder, as the next start reads them.
  const Zentor::App::SettingsManager stored("Glimra", "Zentor");
  EXPECT_EQ(stored.GetString(Settings::Name(Settings::OPEN, Settings::FILE), ""), latin1);
  // The open dialog's folder is stored as the file's folder, with the same bytes.
  EXPECT_EQ(stored.GetString(Settings::Name(Settings::OPEN, Settings::PATH), ""), "/bilder-\xe9");
}

TEST_F(MediatorTest, FailedOpenOfAnyKindShowsTheErrorAndKeepsTheOpenImage) {
  auto mediator = Make();
  GlimraCorePtr first = Engine();
  factory_ = [&](const IGlimraCore::Initializer&) { return first; };
  mediator->AddFileToOpen(QStringLiteral("/pictures/first.jpg"));
  ASSERT_TRUE(TestSupport::Alerts().empty());
  // The count held with the image open, compared again after the failures.
  const auto held = first->GetRefCount();
  EXPECT_GT(held, 1u) << "the window holds the image";

  // A standard exception, the library's own exception and a thrown int must all end in the same
  // error.
  const std::vector<std::function<void()>> failures = {
      [] { throw std::runtime_error("bad"); },
      [] { ZENTOR_THROW_DESC(Zentor::Exception, "bad"); },
      [] { throw 42; },
  };
  for (const auto& fail : failures) {
    // Each pass replaces the factory with one that runs that pass's failure.
    factory_ = [&](const IGlimraCore::Initializer&) -> GlimraCorePtr {
      fail();
      return nullptr;
    };
    mediator->AddFileToOpen(QStringLiteral("/pictures/second.jpg"));
  }
  // Three failures give three identical alerts naming the second file.
  EXPECT_EQ(AlertTexts(), std::vector<QString>(3, OPEN_ERROR.arg(QStringLiteral("second.jpg"))));
  EXPECT_EQ(first->GetRefCount(), held) << "the first image stays open";

  mediator.reset();
  EXPECT_EQ(first->GetRefCount(), 1u) << "the document goes with the mediator, before its statistics handler";
}

// A refused open must leave the stored file, folder and session id of the image that stays open.
TEST_F(MediatorTest, AnOpenRefusedAtTheSaveQuestionKeepsTheLastSessionOfTheKeptImage) {
  auto mediator = Make();
  mediator->AddFileToOpen(QStringLiteral("/pictures/kept.jpg"));
  const auto setting = [](const std::string& a, const std::string& b) {
    return AppSettings().GetString(Settings::Name(a, b), "unset");
  };
  const std::string session = setting(Settings::SESSION, Settings::ID);
  ASSERT_EQ(setting(Settings::OPEN, Settings::FILE), "/pictures/kept.jpg");
  // Marks the open image as having unsaved changes, so the next open asks about saving first.
  window_.HandleEventChangeToSaveInternal(true);

  // The answer clicks Cancel in the save question; the returned 0 is not what decides.
  TestSupport::AnswerAlerts([](Zentor::App::AlertBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == QLatin1String("Cancel")) button->click();
    }
    return 0;
  });
  mediator->AddFileToOpen(QStringLiteral("/other/refused.jpg"));
  TestSupport::AnswerAlerts(nullptr);
  ASSERT_EQ(TestSupport::Alerts().size(), 1u) << "the save-changes question";
  // The factory was called for the refused file too, so a second session id was handed out.
  ASSERT_EQ(sessions_.size(), 2u);
  EXPECT_EQ(setting(Settings::OPEN, Settings::FILE), "/pictures/kept.jpg");
  EXPECT_EQ(setting(Settings::OPEN, Settings::PATH), "/pictures");
  EXPECT_EQ(setting(Settings::SESSION, Settings::ID), session);
  // Session folders are named by session id under the program's temporary files folder.
  const QString sessions = Zentor::App::Application::GetApplicationTemporaryFilesDir();
  EXPECT_TRUE(QFileInfo::exists(sessions + QString::fromStdString(session)));
  EXPECT_FALSE(QFileInfo::exists(sessions + QString::fromStdString(sessions_[1]))) << "the refused one leaves nothing";
  // Clears the unsaved state again for the rest of the test.
  window_.HandleEventChangeToSaveInternal(false);
}

// With nothing stored the restore fails with the usual error and an empty name, and nothing is
// opened.
TEST_F(MediatorTest, LastSessionIsRestoredOnlyWhenStoredAndNotHeldByAnotherCopy) {
  auto mediator = Make();
  mediator->RestoreLastSession();
  EXPECT_EQ(AlertTexts(), std::vector<QString>{OPEN_ERROR.arg(QString())});
  EXPECT_TRUE(opened_.empty());

  AppSettings().SetString(Settings::Name(Settings::OPEN, Settings::FILE), "/pictures/last.jpg");
  AppSettings().SetString(Settings::Name(Settings::SESSION, Settings::ID), "last");
  // The folder of the stored session "last".
  const QString folder = Zentor::App::Application::GetApplicationTemporaryFilesDir() + QStringLiteral("last/");
  {
    // A lock held here stands for another running copy; it is released at the end of the block.
    Zentor::App::SessionFolderLock otherCopy(folder);
    TestSupport::Alerts().clear();
    mediator->RestoreLastSession();
    // The stored path is quoted with &quot; inside the alert text.
    EXPECT_EQ(AlertTexts(), std::vector<QString>{QStringLiteral(
                                "<b>Could not open the file 'last.jpg'.</b><br>The last session of &quot;/pictures/"
                                "last.jpg&quot; is already open in another copy of the program")});
    EXPECT_TRUE(opened_.empty()) << "a session in use is left alone";
  }
  TestSupport::Alerts().clear();
  // With the lock released the restore opens the stored file with the stored session id.
  mediator->RestoreLastSession();
  EXPECT_TRUE(TestSupport::Alerts().empty());
  EXPECT_EQ(opened_, std::vector<std::string>{"/pictures/last.jpg"});
  EXPECT_EQ(sessions_, std::vector<std::string>{"last"});
}

// A session folder that cannot be written refuses the restore and says why, instead of opening
// without a session.
TEST_F(MediatorTest, ALastSessionWhoseFolderCannotBeWrittenIsRefusedWithTheCause) {
  AppSettings().SetString(Settings::Name(Settings::OPEN, Settings::FILE), "/pictures/last.jpg");
  AppSettings().SetString(Settings::Name(Settings::SESSION, Settings::ID), "full");
  auto mediator = Make();
  {
    // As on a full disk: the session's lock file cannot be written.
    TestSupport::FileSizeLimit full(0);
    mediator->RestoreLastSession();
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(AlertTexts(), std::vector<QString>{QStringLiteral(
                              "<b>Could not open the file 'last.jpg'.</b><br>Cannot open &quot;/pictures/last.jpg&quot;: "
                              "The folder containing temporary data is unavailable.\nPlease restart the program.")});
}

// The lock is held when the restore is asked for and released 200 ms later on another thread; the
// restore must wait for it instead of refusing.
TEST_F(MediatorTest, ARestoreWaitsForTheCopyThatIsClosingTheSession) {
  AppSettings().SetString(Settings::Name(Settings::OPEN, Settings::FILE), "/pictures/last.jpg");
  AppSettings().SetString(Settings::Name(Settings::SESSION, Settings::ID), "closing");
  auto closing = std::make_unique<Zentor::App::SessionFolderLock>(
      Zentor::App::Application::GetApplicationTemporaryFilesDir() + QStringLiteral("closing/"));
  // The closing copy lets go of its session a moment after the restore was asked for.
  std::thread closer([&closing] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    closing.reset();
  });
  auto mediator = Make();
  mediator->RestoreLastSession();
  // Joined before the checks, so the lock is surely gone and the thread has finished.
  closer.join();
  EXPECT_TRUE(TestSupport::Alerts().empty());
  EXPECT_EQ(sessions_, std::vector<std::string>{"closing"});
}

// An engine that says its session was not restored: a plain open reports nothing, but a restore
// tells the user the picture was opened as saved.
TEST_F(MediatorTest, LastSessionOpenedAfreshIsReportedOnceThePictureIsShown) {
  auto mediator = Make();
  factory_ = [this](const IGlimraCore::Initializer&) {
    GlimraCorePtr engine = Engine();
    ON_CALL(static_cast<TestSupport::NiceFakeEngine&>(*engine), IsSessionRestored()).WillByDefault(testing::Return(false));
    return engine;
  };
  mediator->AddFileToOpen(QStringLiteral("/pictures/new.jpg"));
  EXPECT_TRUE(TestSupport::Alerts().empty()) << "a new picture has no session to restore";

  AppSettings().SetString(Settings::Name(Settings::OPEN, Settings::FILE), "/pictures/last.jpg");
  AppSettings().SetString(Settings::Name(Settings::SESSION, Settings::ID), "last");
  mediator->RestoreLastSession();
  EXPECT_EQ(AlertTexts(),
            std::vector<QString>{QStringLiteral("The last session could not be restored; the picture was opened as saved.")});
  EXPECT_EQ(opened_.back(), "/pictures/last.jpg");
  EXPECT_EQ(sessions_.back(), "last");
}

TEST_F(MediatorTest, PrintScreenIsCountedUntilStatisticsAreTurnedOff) {
  int screenshots = 0;
  // Each tracker the factory is asked for counts into `screenshots`.
  ApplicationTrackerFactory::SetFactoryHook(
      [&] { return Zentor::Tracking::ApplicationTrackerPtr(new FakeTracker(screenshots)); });
  auto mediator = Make();
  window_.show();
  QTest::keyClick(window_.windowHandle(), Qt::Key_Print);
  EXPECT_EQ(screenshots, 1);

  // Answers the preferences: statistics off, then OK.
  QTimer::singleShot(0, &window_, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<PreferencesDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      // One click on the statistics box is expected to turn the switch off.
      dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxSendStatistics"))->click();
      dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }
  });
  mediator->HandlePreferencesDialog();
  // The default passed is true, so false here means off was stored.
  EXPECT_FALSE(AppSettings().GetBool(Settings::SEND_STATISTICS, true));
  QTest::keyClick(window_.windowHandle(), Qt::Key_Print);
  EXPECT_EQ(screenshots, 1) << "off at once";

  mediator.reset();
  // With the mediator gone there is no handler to hook, so the key would count nothing.
  Mediator::HookPrintScreenStatistics();  // no handler any more: nothing happens
  EXPECT_EQ(screenshots, 1);
}

// A desktop open of a non-image is consumed and dropped, an image's is queued, and an open modal
// dialog holds the queued open back until it closes.
TEST_F(MediatorTest, DesktopOpenRequestIsQueuedForImagesDroppedOtherwiseAndWaitsForAnOpenDialog) {
  auto mediator = Make();
  ApplicationEventFilter filter(nullptr, *mediator);
  qApp->installEventFilter(&filter);
  // Not an image, so it is consumed without opening anything.
  QFileOpenEvent text(QStringLiteral("/notes/x.txt"));
  QFileOpenEvent photo(QStringLiteral("/pictures/photo.jpg"));
  EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &text)) << "consumed";
  EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &photo));
  EXPECT_TRUE(opened_.empty()) << "not opened inside the event's delivery";
  TestSupport::Drain();
  EXPECT_EQ(opened_, std::vector<std::string>{"/pictures/photo.jpg"});

  // A dialog on the shown image (its size, say) keeps it until the dialog closes.
  QDialog dialog(&window_);
  // A modal dialog over the window, standing for a dialog about the shown image.
  dialog.setModal(true);
  dialog.show();
  QFileOpenEvent second(QStringLiteral("/pictures/second.jpg"));
  QCoreApplication::sendEvent(qApp, &second);
  TestSupport::Drain();
  EXPECT_EQ(opened_.size(), 1u) << "replaced under the open dialog";
  dialog.hide();
  // Once the dialog is hidden the waiting open goes ahead.
  EXPECT_TRUE(TestSupport::WaitFor([this] { return opened_.size() == 2; }));
  EXPECT_EQ(opened_.back(), "/pictures/second.jpg");
}

// A desktop open that comes while another open asks about the unsaved image waits for the answer:
// one question, and the image asked for last is the one shown.
TEST_F(MediatorTest, ADesktopOpenDuringTheSaveQuestionOpensOnceThatOpenIsDone) {
  // Every new engine reports the saved state on registration, so each new image starts with no
  // unsaved changes.
  factory_ = [this](const IGlimraCore::Initializer&) {
    GlimraCorePtr engine = Engine();
    // As the engine does: a new handler hears the saved state at once.
    ON_CALL(static_cast<TestSupport::NiceFakeEngine&>(*engine), RegisterDrawerEventHandler(testing::_))
        .WillByDefault([](IDrawerEventHandler* handler) { handler->HandleEventChangeToSave(false); });
    return engine;
  };
  auto mediator = Make();
  ApplicationEventFilter filter(nullptr, *mediator);
  qApp->installEventFilter(&filter);
  mediator->AddFileToOpen(QStringLiteral("/pictures/edited.jpg"));
  TestSupport::Drain();
  // Only then is the image marked as edited, so the first open below asks about saving.
  window_.HandleEventChangeToSaveInternal(true);

  int questions = 0;
  TestSupport::AnswerAlerts([&questions](Zentor::App::AlertBox& box) {
    // Only on the first question does a desktop open arrive, delivered inside that question's
    // event loop.
    if (++questions == 1) {
      // Delivered by the question's own event loop.
      QFileOpenEvent desktop(QStringLiteral("/pictures/second.jpg"));
      QCoreApplication::sendEvent(qApp, &desktop);
      TestSupport::Drain();
    }
    for (QAbstractButton* button : box.buttons()) {
      // Don't Save lets the open that asked go ahead.
      if (button->text() == QLatin1String("Don't Save")) button->click();
    }
    return 0;
  });
  mediator->AddFileToOpen(QStringLiteral("/pictures/first.jpg"));
  TestSupport::Drain();
  TestSupport::AnswerAlerts(nullptr);
  // One question only: the desktop open waited for the first open and did not ask again.
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(opened_, (std::vector<std::string>{"/pictures/edited.jpg", "/pictures/first.jpg", "/pictures/second.jpg"}));
  // The image asked for last is the one stored as the last file.
  EXPECT_EQ(AppSettings().GetString(Settings::Name(Settings::OPEN, Settings::FILE), ""), "/pictures/second.jpg");
}

}  // namespace
