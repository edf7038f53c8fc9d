// The document commands with a fake controller and scripted dialogs: the save-changes and
// overwrite questions, Save As, selection files, print, quit, zoom states, usage events and the
// alert for every kind of failure.
#include "MainWindowTestSupport.h"

#include "Customization/SettingsName.h"
#include "GlimraCore/GlimraExceptions.h"
#include "Platform/AppShell/CustomizationManager.h"
#include "Platform/AppShell/LookAndFeelManager.h"
#include "Platform/AppShell/SettingsManager.h"
#include "UI/PicturePrinter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSessionManager>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <boost/exception/errinfo_file_name.hpp>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using testing::_;
using testing::Return;
using Zentor::Core::Property;
using Zentor::Glimra::MainWindow;
using Zentor::Glimra::WorkspaceControllerPtr;

// Every test gets a fresh window with scripted dialogs and save panel, a statistics handler and a
// fake controller that is not installed yet; tests install it through OpenModified or
// SetWorkspaceController. Members are destroyed in reverse order, so fake, declared before window,
// outlives it, and gmock checks the fake's expectations only after the window has gone.
struct DocumentCommandsTest : testing::Test {
  DocumentCommandsTest() {
    // The raw pointers are taken before ownership moves into the window, so the test can still
    // script and inspect both objects after the window holds them.
    auto ownDialogs = std::make_unique<TestSupport::ScriptedDialogs>();
    auto ownPanel = std::make_unique<TestSupport::ScriptedSavePanel>();
    dialogs = ownDialogs.get();
    panel = ownPanel.get();
    window.SetDocumentDialogs(std::move(ownDialogs));
    window.SetSaveFilePanel(std::move(ownPanel));
    window.RegisterEventHandler(&statistics);
    // Alerts() collects alerts across tests, so it is emptied here and each test counts only its
    // own.
    TestSupport::Alerts().clear();
    TestSupport::AnswerAlerts(nullptr);
  }
  // The scripted alert answers are cleared again on the way out, so answers a test did not use
  // cannot reach the next test.
  ~DocumentCommandsTest() override { TestSupport::AnswerAlerts(nullptr); }

  // Installs the fake controller and lets the engine report a change.
  void OpenModified() {
    // The intrusive pointer adds its own reference, so the fixture and the window share the fake.
    window.SetWorkspaceController(WorkspaceControllerPtr(fake.get()));
    fake->ReportChanged(true);
    // The change report reaches the window only when pending events run; without Drain the Save
    // action and the save-changes question would still see an unmodified document.
    TestSupport::Drain();
  }
  // findChild looks the action up by object name and gives null for a name it does not know, so a
  // wrong name crashes the test instead of failing one check.
  QAction* Action(const char* name) { return window.findChild<QAction*>(name); }

  boost::intrusive_ptr<TestSupport::NiceFakeController> fake{new TestSupport::NiceFakeController};
  MainWindow window;
  TestSupport::ScriptedDialogs* dialogs;
  TestSupport::ScriptedSavePanel* panel;
  TestSupport::StatisticsHandler statistics;
};

TEST_F(DocumentCommandsTest, TheSaveChangesQuestionLetsTheDocumentGoOnlyWhenDiscardedOrReallySaved) {
  window.SetWorkspaceController(WorkspaceControllerPtr(fake.get()));
  TestSupport::Drain();
  // Before any change is reported nothing is asked and the document can go straight away.
  EXPECT_TRUE(window.DiscardUnsavedChanges());
  EXPECT_TRUE(TestSupport::Alerts().empty());
  EXPECT_TRUE(Action("actionSave_as")->isEnabled());
  EXPECT_FALSE(Action("actionSave")->isEnabled());

  fake->ReportChanged(true);
  TestSupport::Drain();
  EXPECT_TRUE(Action("actionSave")->isEnabled());
  // Answers are used in order, one per question: Esc and Cancel keep the document, Don't Save lets
  // it go, which makes three questions.
  TestSupport::AnswerWith({"Esc", "Cancel", "Don't Save"});
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  EXPECT_TRUE(window.DiscardUnsavedChanges());
  ASSERT_EQ(TestSupport::Alerts().size(), 3u);
  EXPECT_EQ(TestSupport::Alerts()[0].title, QStringLiteral("Attention"));
  EXPECT_EQ(TestSupport::Alerts()[0].level, 2);

  // Save, then No or Esc in the overwrite question: nothing saved, the document stays.
  EXPECT_CALL(*fake, SaveOverwrite()).Times(0);
  // Each call asks two questions, so four answers cover two calls; neither reaches SaveOverwrite.
  TestSupport::AnswerWith({"Save", "No", "Save", "Esc"});
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  // Clearing the expectation now keeps the Times(0) above from counting the saves scripted below.
  testing::Mock::VerifyAndClearExpectations(fake.get());

  // Yes, but the engine reports a failure instead of the saved state.
  EXPECT_CALL(*fake, SaveOverwrite()).WillOnce([this] {
    // SaveOverwrite returns true, but every handler the window registered on the fake receives the
    // error instead of a saved state; the window must treat that as a failed save and show the
    // error's text.
    for (auto* handler : fake->core) handler->Throw(boost::copy_exception(std::runtime_error("disk full")));
    return true;
  });
  TestSupport::AnswerWith({"Save", "Yes"});
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  EXPECT_EQ(TestSupport::Alerts().back().text, QStringLiteral("disk full"));

  // Save As from the overwrite question, cancelled in the panel.
  TestSupport::AnswerWith({"Save", "Save As..."});
  EXPECT_FALSE(window.DiscardUnsavedChanges());
  EXPECT_EQ(panel->runs, 1);

  // A save that succeeds.
  EXPECT_CALL(*fake, SaveOverwrite()).WillOnce([this] {
    // A save only counts once the engine reports the document unchanged; that same report turns
    // the Save action off again.
    fake->ReportChanged(false);
    return true;
  });
  TestSupport::AnswerWith({"Save", "Yes"});
  EXPECT_TRUE(window.DiscardUnsavedChanges());
  EXPECT_FALSE(Action("actionSave")->isEnabled());
}

TEST_F(DocumentCommandsTest, BothQuestionsKeepTheirTranslatedTitle) {
  Zentor::App::LookAndFeelManager german(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
  german.Initialize("de", Zentor::App::ILookAndFeelManager::themeDefault);
  OpenModified();
  TestSupport::AnswerWith({"Esc", "Esc"});
  window.DiscardUnsavedChanges();
  window.SaveOverwrite();
  ASSERT_EQ(TestSupport::Alerts().size(), 2u);
  EXPECT_EQ(TestSupport::Alerts()[0].title, QStringLiteral("Achtung"));
  EXPECT_EQ(TestSupport::Alerts()[1].title, QStringLiteral("Achtung"));
  // The locale is put back to English so that later tests, which compare English texts, are not
  // affected.
  german.SetCurrentLocale("en");
}

// The engine's fixed selection failures are message keys: shown in the user's language.
TEST_F(DocumentCommandsTest, TheEnginesSelectionAlertsAreTranslated) {
  Zentor::App::LookAndFeelManager german(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
  german.Initialize("de", Zentor::App::ILookAndFeelManager::themeDefault);
  TestSupport::Alerts().clear();
  // These selection exceptions carry no description; the window shows a translated text for each
  // kind.
  window.ThrowInternal(boost::copy_exception(Zentor::Glimra::TooSmallSelectionException()));
  window.ThrowInternal(boost::copy_exception(Zentor::Glimra::TooLargeSelectionException()));
  window.ThrowInternal(boost::copy_exception(Zentor::Glimra::IncorrectSizeSelectionException()));
  // The description is a known message with the file name inside; its German form also swaps the
  // straight quotes for German ones.
  window.ThrowInternal(boost::copy_exception(Zentor::Glimra::IOException()
                                             << Zentor::TagDescription("\"/tmp/notes.png\" is not a picture")
                                             << boost::errinfo_file_name("/tmp/notes.png")));
  german.SetCurrentLocale("en");
  ASSERT_EQ(TestSupport::Alerts().size(), 4u);
  EXPECT_EQ(TestSupport::Alerts()[0].text, QStringLiteral("Bitte wählen Sie ein Objekt oder einen Bereich aus."));
  EXPECT_EQ(TestSupport::Alerts()[1].text, QStringLiteral("Der ausgewählte Bereich ist zu groß zum Entfernen."));
  EXPECT_EQ(TestSupport::Alerts()[2].text, QStringLiteral("Die Auswahl hat die falsche Größe."));
  EXPECT_EQ(TestSupport::Alerts()[3].text, QStringLiteral("„/tmp/notes.png“ ist kein Bild"));
}

// A cause whose detail follows the file's name is translated as its form and its detail.
TEST_F(DocumentCommandsTest, TheOpenErrorsCauseIsTranslatedAroundItsDetail) {
  // The file name holds %2, so a translation that fills placeholders in one after another would
  // show up here as a changed name.
  const auto cause = [](const std::string& text) {
    return boost::copy_exception(Zentor::Glimra::IOException()
                                 << Zentor::TagDescription(text) << boost::errinfo_file_name("/tmp/%2.png"));
  };
  Zentor::App::LookAndFeelManager german(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
  german.Initialize("de", Zentor::App::ILookAndFeelManager::themeDefault);
  TestSupport::Alerts().clear();
  window.ShowOpenError(QStringLiteral("/tmp/%2.png"), cause("\"/tmp/%2.png\" is too large to open: Out of memory"));
  window.ShowOpenError(QStringLiteral("/tmp/%2.png"), cause("Cannot open \"/tmp/%2.png\": Input/output error"));
  german.SetCurrentLocale("en");
  window.ShowOpenError(QStringLiteral("/tmp/%2.png"), cause("\"/tmp/%2.png\" is too large to open: Out of memory"));
  ASSERT_EQ(TestSupport::Alerts().size(), 3u);
  // The cause follows a line break after the main message; its form is translated, while a detail
  // without a translation, such as the input/output error, stays in English.
  EXPECT_TRUE(TestSupport::Alerts()[0].text.endsWith(
      QStringLiteral("<br>„/tmp/%2.png“ ist zu groß zum Öffnen: Nicht genügend Arbeitsspeicher")))
      << TestSupport::Alerts()[0].text.toStdString();
  EXPECT_TRUE(TestSupport::Alerts()[1].text.endsWith(
      QStringLiteral("<br>„/tmp/%2.png“ kann nicht geöffnet werden: Input/output error")))
      << TestSupport::Alerts()[1].text.toStdString();
  // In English the alert is rich text, so the quotes come out as HTML entities.
  EXPECT_TRUE(TestSupport::Alerts()[2].text.endsWith(
      QStringLiteral("<br>&quot;/tmp/%2.png&quot; is too large to open: Out of memory")))
      << TestSupport::Alerts()[2].text.toStdString();
}

TEST_F(DocumentCommandsTest, ANewImageIsRefusedWhileTheUserKeepsTheDocument) {
  OpenModified();
  boost::intrusive_ptr<TestSupport::NiceFakeController> second{new TestSupport::NiceFakeController};
  TestSupport::AnswerWith({"Cancel"});
  // While the user keeps the modified document the new controller is refused: it gets no core
  // handler.
  window.SetWorkspaceController(WorkspaceControllerPtr(second.get()));
  EXPECT_TRUE(second->core.empty());
  TestSupport::AnswerWith({"Don't Save"});
  window.SetWorkspaceController(WorkspaceControllerPtr(second.get()));
  // After Don't Save the window takes the new controller and registers one core handler and a
  // drawer on it.
  EXPECT_EQ(second->core.size(), 1u);
  EXPECT_FALSE(second->drawer.empty());
  TestSupport::Drain();
}

TEST_F(DocumentCommandsTest, SaveAsHandsTheOptionsBackEvenWhenCancelledAndFallsBackFromAnUnwritableFormat) {
  Property info("frame");
  // The save options sit under the pass-through settings of the frame info; the panel receives
  // them with quality 5 and the fake changes them to 9.
  info.SetChild(Zentor::Glimra::IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS)
      .SetChild(Zentor::Glimra::Settings::FORMAT_SAVE_SETTINGS)
      .SetChildT<long long>("quality", 5);
  ON_CALL(*fake, GetFrameInfo()).WillByDefault(Return(info));
  ON_CALL(*fake, GetFileName()).WillByDefault(Return(QStringLiteral("/photos/anim.gif")));
  OpenModified();

  Property handedBack;
  EXPECT_CALL(*fake, SetSaveReplaceSettings(_)).WillOnce(testing::SaveArg<0>(&handedBack));
  panel->changeOptions = [](Property& options) { options.SetChildT<long long>("quality", 9); };
  EXPECT_CALL(*fake, Save(_)).Times(0);
  // The panel has no answer, so Save is never called, yet the changed options still go back
  // through SetSaveReplaceSettings.
  Action("actionSave_as")->trigger();
  EXPECT_EQ(handedBack["quality"].GetInt64(), 9);
  EXPECT_EQ(panel->shownFile, QStringLiteral("/photos/anim.gif"));
  testing::Mock::VerifyAndClearExpectations(fake.get());

  // Yes in the overwrite question for a format that cannot be written: Save As follows.
  EXPECT_CALL(*fake, SaveOverwrite()).WillOnce(Return(false));
  EXPECT_CALL(*fake, Save(QStringLiteral("/out/anim.jpg")));
  panel->answer = QStringLiteral("/out/anim.jpg");
  TestSupport::AnswerWith({"Yes"});
  window.SaveOverwrite();
  // Only the usage event SAVE_CLICK is recorded for this whole sequence.
  EXPECT_EQ(statistics.names, std::vector<std::string>{"SAVE_CLICK"});
}

TEST_F(DocumentCommandsTest, SelectionFilesGetTheMaskSuffixAndRememberTheirFolders) {
  TestSupport::TempFolder folder("glimra-selection");
  OpenModified();
  // The save answer has no suffix; the window adds .pgm, as the SaveSelection expectation checks.
  dialogs->answers = {QString::fromStdString(folder.File("mask")), QString::fromStdString(folder.File("in.pgm"))};
  EXPECT_CALL(*fake, SaveSelection(folder.File("mask.pgm")));
  EXPECT_CALL(*fake, LoadSelection(folder.File("in.pgm")));
  window.BrowseToSaveSelection();
  window.BrowseToOpenSelection();
  ASSERT_EQ(dialogs->requests.size(), 2u);
  EXPECT_EQ(dialogs->requests[0].start, QStringLiteral("/photos/holiday"));
  EXPECT_TRUE(dialogs->requests[0].filter.contains(QStringLiteral("*.pgm")));
  // Both folders are stored without a trailing slash, hence the slash added before comparing.
  const std::string saved = Zentor::App::AppSettings().GetString("SaveMaskPath", "");
  EXPECT_EQ(saved + "/", folder.Folder());
  EXPECT_EQ(Zentor::App::AppSettings().GetString("OpenMaskPath", "") + "/", folder.Folder());

  // Cancelled dialogs change nothing.
  window.BrowseToSaveSelection();
  window.BrowseToOpenSelection();
  EXPECT_EQ(dialogs->requests[2].start, QString::fromStdString(folder.File("holiday")));
}

TEST_F(DocumentCommandsTest, StoredFoldersThatAreGoneOrDamagedGiveTheDefaultStartFolder) {
  std::string gone;
  {
    TestSupport::TempFolder folder("glimra-gone");
    // The TempFolder is removed when this block ends, so the stored path names a folder that no
    // longer exists.
    gone = folder.Folder() + "removed";
  }
  auto& settings = Zentor::App::AppSettings();
  settings.SetString("OpenPath", gone);
  settings.SetString("OpenMaskPath", "");
  settings.SetString("SaveMaskPath", "relative/folder");
  OpenModified();
  window.BrowseToOpenFile();
  window.BrowseToOpenSelection();
  window.BrowseToSaveSelection();
  // The keys are removed before the assertions, so a failing check cannot leave bad folders to
  // later tests.
  for (const char* key : {"OpenPath", "OpenMaskPath", "SaveMaskPath"}) settings.Remove(key);
  ASSERT_EQ(dialogs->requests.size(), 3u);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  EXPECT_EQ(dialogs->requests[0].start, pictures);
  EXPECT_EQ(dialogs->requests[1].start, pictures);
  // Opening falls back to the Pictures folder; saving a selection falls back to a start taken from
  // the document's own path.
  EXPECT_EQ(dialogs->requests[2].start, QStringLiteral("/photos/holiday"));
}

TEST_F(DocumentCommandsTest, ASelectionFileOnlyTheAddedSuffixNamesIsReplacedOnlyWhenTheUserSaysSo) {
  TestSupport::TempFolder folder("glimra-selection");
  TestSupport::WriteFile(folder.File("mask.pgm"), "kept");
  OpenModified();
  // No goes back to the dialog, which starts at the full name; Esc, then a cancel, write nothing.
  dialogs->answers = {QString::fromStdString(folder.File("mask")), QString::fromStdString(folder.File("mask")),
                      QString::fromStdString(folder.File("mask"))};
  TestSupport::AnswerWith({"No", "Esc"});
  EXPECT_CALL(*fake, SaveSelection(_)).Times(0);
  window.BrowseToSaveSelection();
  // Each refusal brings the dialog back, and none of the answers leads to SaveSelection.
  ASSERT_EQ(dialogs->requests.size(), 4u);
  // Back in the dialog, the start is the full name with the suffix, the file the question was
  // about.
  EXPECT_EQ(dialogs->requests[1].start, QString::fromStdString(folder.File("mask.pgm")));
  testing::Mock::VerifyAndClearExpectations(fake.get());

  dialogs->answers = {QString::fromStdString(folder.File("mask"))};
  // The question comes up because the existing file is named only once .pgm is added; Yes replaces
  // it.
  TestSupport::AnswerWith({"Yes"});
  EXPECT_CALL(*fake, SaveSelection(folder.File("mask.pgm")));
  window.BrowseToSaveSelection();
}

TEST_F(DocumentCommandsTest, OpenEmitsTheChosenFileAndTheOpenErrorEscapesTheName) {
  dialogs->answers = {QStringLiteral("/photos/a.png")};
  QSignalSpy opened(&window, &MainWindow::openFile);
  window.findChild<QAbstractButton*>("openButton")->click();
  // One answer is scripted for the two requests, so only one file is chosen and openFile is
  // emitted once.
  window.BrowseToOpenFile();
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("/photos/a.png"));
  EXPECT_TRUE(dialogs->requests[0].filter.contains(QStringLiteral("*.jpg")));

  // The message shows the file name quoted with its markup escaped, so the alert cannot render it
  // as HTML.
  window.ShowOpenError(QStringLiteral("/tmp/<b>x.jpg"));
  const QString text = TestSupport::Alerts().back().text;
  EXPECT_TRUE(text.contains(QStringLiteral("'&lt;b&gt;x.jpg'"))) << text.toStdString();
  EXPECT_EQ(TestSupport::Alerts().back().level, 1);
}

TEST_F(DocumentCommandsTest, ZoomActionsFollowTheScaleFlagsAndUsageEventsAreNamed) {
  using Flags = Zentor::Glimra::IScalableView::ScalePolicyFlags;
  const char* const zoom[] = {"actionZoom_in", "actionZoom_out", "actionActual_size", "actionFit_to_screen"};
  // Bit 0 turns on Zoom in and bit 1 Zoom out, and either bit turns on Actual size and Fit to
  // screen. With flags 2, for example, only Zoom in stays off.
  const std::pair<int, std::vector<bool>> cases[] = {
      {0, {false, false, false, false}}, {1, {true, false, true, true}}, {2, {false, true, true, true}},
      {3, {true, true, true, true}}};
  for (const auto& [flags, enabled] : cases) {
    window.OnScaleEnabled(Flags(flags));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Action(zoom[i])->isEnabled(), enabled[i]) << flags << zoom[i];
  }
  // The dollar signs are dropped and _CANCEL is added, so "$$A$$B" is recorded as AB_CANCEL.
  window.OnEffectCanceled("$$A$$B");
  window.OnSaveClicked();
  EXPECT_EQ(statistics.names, (std::vector<std::string>{"AB_CANCEL", "SAVE_CLICK"}));
}

// The exception is thrown and caught so that the returned pointer holds it as ZENTOR_THROW raised
// it, with its description and level.
template <class E>
boost::exception_ptr EngineFailure(const char* text, Zentor::Glimra::ExceptionLevelIDs level) {
  try {
    ZENTOR_THROW(E() << Zentor::TagDescription(text) << Zentor::Glimra::TagLevelID(level));
  } catch (...) {
    return boost::current_exception();
  }
}

// A type that belongs to no known family of exceptions.
struct Unclassified {};

TEST_F(DocumentCommandsTest, EveryKindOfFailureEndsInOneAlertAndAnErrorLine) {
  using namespace Zentor::Glimra;
  const std::vector<boost::exception_ptr> engine = {
      EngineFailure<GlimraException>("a", LEVEL_ALERT), EngineFailure<IOException>("b", LEVEL_NOTICE),
      EngineFailure<IOExceptionTempFolder>("c", LEVEL_DEFAULT), EngineFailure<SelectionException>("d", LEVEL_ALERT),
      EngineFailure<TooSmallSelectionException>("e", LEVEL_ALERT),
      EngineFailure<TooLargeSelectionException>("f", LEVEL_ALERT),
      EngineFailure<IncorrectSizeSelectionException>("g", LEVEL_ALERT),
      EngineFailure<CropSettingsException>("h", LEVEL_ALERT), EngineFailure<PainterException>("i", LEVEL_ALERT),
      EngineFailure<BrushException>("j", LEVEL_ALERT)};
  for (const auto& failure : engine) window.ThrowInternal(failure);
  // The level maps through: LEVEL_ALERT shows level 0, LEVEL_NOTICE level 2 and LEVEL_DEFAULT
  // level 1; each alert's text is the exception's description.
  const int levels[] = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(TestSupport::Alerts().size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(TestSupport::Alerts()[i].text, QString(QChar('a' + int(i))));
    EXPECT_EQ(TestSupport::Alerts()[i].level, levels[i]);
  }

  TestSupport::Alerts().clear();
  TestSupport::LogCapture log(google::GLOG_ERROR);
  // capture returns an empty pointer when raise throws nothing.
  const auto capture = [](const std::function<void()>& raise) {
    try {
      raise();
    } catch (...) {
      return boost::current_exception();
    }
    return boost::exception_ptr();
  };
  window.ThrowInternal(capture([] { ZENTOR_THROW(GlimraException()); }));
  // Only the description of the memory failure goes to the log; the alert shows the general
  // out-of-memory text.
  window.ThrowInternal(capture([] { ZENTOR_THROW_DESC(Zentor::Core::MemoryException, "frame of 9 GB"); }));
  window.ThrowInternal(capture([] { ZENTOR_THROW_DESC(Zentor::Proc::EffectException, "effect broke"); }));
  window.ThrowInternal(capture([] { throw std::bad_alloc(); }));
  window.ThrowInternal(capture([] { throw std::runtime_error("plain"); }));
  window.ThrowInternal(capture([] { throw Unclassified(); }));
  window.ThrowInternal(capture([] { throw 42; }));
  // An empty exception pointer gives neither an alert nor a log line, which is why eight calls
  // leave seven of each.
  window.ThrowInternal(boost::exception_ptr());
  const QStringList texts = {"Unknown error", "Not enough memory", "effect broke", "Not enough memory",
                             "plain", "Unknown error", "Unknown error"};
  ASSERT_EQ(TestSupport::Alerts().size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(TestSupport::Alerts()[i].text, texts[i]);
    EXPECT_EQ(TestSupport::Alerts()[i].level, 1);
  }
  const auto lines = log.Texts(google::GLOG_ERROR);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1].rfind("frame of 9 GB\n", 0), 0u);
}

TEST_F(DocumentCommandsTest, QuittingTwiceAsksOnce) {
  OpenModified();
  window.show();
  TestSupport::AnswerWith({"Cancel", "Don't Save"});
  // Closing asks the save-changes question; Cancel keeps the window open.
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.OnQuit());
  EXPECT_FALSE(window.isVisible());
  // Once the user has agreed to quit, a second quit and a later close ask nothing: two questions
  // in all.
  EXPECT_TRUE(window.OnQuit());
  window.show();
  window.close();
  EXPECT_EQ(TestSupport::Alerts().size(), 2u);
}

// Where a picture lands on a page of A4's printable area at 96 dpi (767 x 1097).
QRect Printed(const QSize& size) {
  // The red picture on a white page marks exactly where it was printed.
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QImage page(767, 1097, QImage::Format_RGB32);
  page.fill(Qt::white);
  EXPECT_TRUE(Zentor::Glimra::PicturePrinter::Print(picture, page));
  QRect covered;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      // The thresholds count red pixels and leave out white ones, whose green channel is high;
      // each such pixel widens the covered rectangle.
      if (page.pixelColor(x, y).red() > 128 && page.pixelColor(x, y).green() < 128) covered |= QRect(x, y, 1, 1);
    }
  }
  return covered;
}

TEST_F(DocumentCommandsTest, PrintingWritesTheWholePictureShrunkToThePage) {
  // 4000 x 3000 into 500 x 800: the width gives the scale, 500 / 4000 = 0.125, so the height is
  // 375. A picture that already fits is not enlarged.
  EXPECT_EQ(Zentor::Glimra::PicturePrinter::FitIntoPage(QSize(4000, 3000), QSizeF(500, 800)), QRectF(0, 0, 500, 375));
  EXPECT_EQ(Zentor::Glimra::PicturePrinter::FitIntoPage(QSize(100, 50), QSizeF(500, 800)), QRectF(0, 0, 100, 50));
  // Wider than the page: the whole width of the page, the aspect kept. Smaller: its own size.
  EXPECT_EQ(Printed(QSize(1600, 1200)), QRect(0, 0, 767, 575));
  EXPECT_EQ(Printed(QSize(868, 2000)), QRect(0, 0, 476, 1097));
  EXPECT_EQ(Printed(QSize(300, 200)), QRect(0, 0, 300, 200));

  QTemporaryDir folder;
  const QString pdf = folder.filePath("print.pdf");
  QImage picture(1600, 1200, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ON_CALL(*fake, GetFrame()).WillByDefault(Return(picture));
  OpenModified();
  QString docName;
  // The print dialog stub accepts and sends the output to a PDF file, so the test can read back
  // what was printed.
  dialogs->print = [&](QPrinter& printer) {
    docName = printer.docName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  Action("actionPrint")->trigger();
  // The printed document is named after the document's base name.
  EXPECT_EQ(docName, QStringLiteral("holiday"));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The picture goes in whole, at its own pixel size.
  EXPECT_TRUE(bytes.contains("/Width 1600") && bytes.contains("/Height 1200"));

  // A printer that cannot start is reported.
  dialogs->print = [](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/proc/no-such-folder/print.pdf"));
    return true;
  };
  TestSupport::Alerts().clear();
  Action("actionPrint")->trigger();
  EXPECT_EQ(TestSupport::Alerts().size(), 1u);

  // Without a printer the file offered lies in a folder that is there, also in a home folder
  // without a documents folder.
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
  QTemporaryDir home;
  const QByteArray homeBefore = qgetenv("HOME");
  // HOME points to an empty folder, so it has no documents folder.
  qputenv("HOME", home.path().toLocal8Bit());
  QString offered;
  dialogs->print = [&](QPrinter& printer) {
    offered = printer.outputFileName();
    return false;
  };
  Action("actionPrint")->trigger();
  // HOME is restored before the check, so a failure cannot leave it changed.
  qputenv("HOME", homeBefore);
  EXPECT_TRUE(QFileInfo(offered).dir().exists()) << offered.toStdString();
}

// A picture too large to copy for the printer comes as no picture: no blank page, and an alert.
TEST_F(DocumentCommandsTest, PrintingWithoutAPictureWritesNoPageAndIsReported) {
  QTemporaryDir folder;
  const QString pdf = folder.filePath("print.pdf");
  // An empty image stands for a picture that could not be copied for printing.
  ON_CALL(*fake, GetFrame()).WillByDefault(Return(QImage()));
  OpenModified();
  dialogs->print = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  TestSupport::Alerts().clear();
  Action("actionPrint")->trigger();
  EXPECT_FALSE(QFile::exists(pdf));
  ASSERT_EQ(TestSupport::Alerts().size(), 1u);
  EXPECT_EQ(TestSupport::Alerts()[0].text, QStringLiteral("The picture could not be printed."));
}

}  // namespace

// No session manager can be made here; the window does not look at the one the request carries.
TEST_F(DocumentCommandsTest, EndingTheDesktopSessionWritesTheSessionWithoutAQuestion) {
  OpenModified();
  TestSupport::Alerts().clear();
  EXPECT_CALL(*fake, SaveSession()).Times(1);
  const QMetaObject& meta = QGuiApplication::staticMetaObject;
  const int commit = QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest).methodIndex();
  int signalIndex = 0;
  // activate takes the signal's index among this class's own signals, so only the signals before
  // commitDataRequest are counted.
  for (int i = meta.methodOffset(); i < commit; ++i) signalIndex += meta.method(i).methodType() == QMetaMethod::Signal;
  // A QSessionManager cannot be made here, so a zeroed buffer of its size is passed as the
  // signal's argument; the first slot of the argument array is the return value.
  alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
  void* arguments[] = {nullptr, manager};
  // The window saves the session once and asks nothing.
  QMetaObject::activate(qApp, &meta, signalIndex, arguments);
  testing::Mock::VerifyAndClearExpectations(fake.get());
  EXPECT_TRUE(TestSupport::Alerts().empty());
}

TEST_F(DocumentCommandsTest, ReleasingTheDocumentWritesItsSessionOnceEvenWhenTheWriteFails) {
  window.SetWorkspaceController(WorkspaceControllerPtr(fake.get()));
  // uiControlUsed is emitted when an outline under way is closed.
  QSignalSpy drawingEnded(&window, &MainWindow::uiControlUsed);
  EXPECT_CALL(*fake, SaveSession()).WillOnce([&] {
    EXPECT_EQ(drawingEnded.count(), 1) << "an outline under way is closed into the session";
    throw std::runtime_error("disk full");
  });
  // The exception thrown by SaveSession does not escape ReleaseWorkspaceController, since the test
  // goes on.
  window.ReleaseWorkspaceController();
  testing::Mock::VerifyAndClearExpectations(fake.get());
  // Nothing is left to write when the window goes.
  EXPECT_CALL(*fake, SaveSession()).Times(0);
}
