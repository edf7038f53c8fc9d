// The workspace page over the real controller on a fake engine: the fit of a new picture, the
// zoom bar and its label, the hand button, the start page's last-session preview and the file
// information of a picture without metadata.
#include "support/ProgramTestSupport.h"

#include "Customization/SettingsName.h"
#include "Engine/WorkspaceController.h"
#include "Platform/AppShell/Application.h"
#include "Platform/AppShell/CustomizationManager.h"
#include "Platform/AppShell/LookAndFeelManager.h"
#include "Platform/AppShell/SessionFolderLock.h"
#include "UI/WorkspaceWidget.h"
#include "Workspace/WorkspaceView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <cstring>
#include <functional>

namespace {

using namespace Zentor::Glimra;
using Zentor::App::AppSettings;
using Zentor::App::Application;
using Zentor::Proc::DataVideoFF;
using Zentor::Proc::DataVideoPtr;
using testing::_;
using testing::Return;

// Settings entry naming the last session's folder; the fixture removes it so each page starts with
// no remembered session.
const std::string SESSION_KEY = Settings::Name(Settings::SESSION, Settings::ID);

class WorkspacePageTest : public testing::Test {
 protected:
  WorkspacePageTest() { AppSettings().Remove(SESSION_KEY); }

  // A new page shown at a size whose view is larger than 200 x 100 and smaller than 4000 x 3000.
  std::unique_ptr<WorkspaceWidget> ShownPage() {
    // The returned page is already shown and exposed, so its view has its real size when a picture
    // is fitted.
    auto page = std::make_unique<WorkspaceWidget>();
    page->resize(1100, 700);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    return page;
  }

  WorkspaceControllerPtr Open(WorkspaceWidget& page, uint32_t width, uint32_t height) {
    engine.reset(new TestSupport::NiceFakeEngine);
    // A mid-grey BGR0 frame; the memset covers linesize times height, the whole plane with any row
    // padding.
    DataVideoPtr frame = DataVideoFF::Create(AV_PIX_FMT_BGR0, width, height);
    std::memset(frame->GetPicture().data[0], 0x80, size_t(frame->GetPicture().linesize[0]) * height);
    // The fake engine returns this frame from GetVideo unless a test says otherwise.
    ON_CALL(*engine, GetVideo()).WillByDefault(Return(frame));
    // Each image its own session folder: the page holds the previous one until it is replaced.
    const QString session = QString::fromStdString(folder.File(std::to_string(++opened)));
    QDir().mkpath(session);
    // The controller gets a null first argument, the fake engine and its own session folder before
    // being handed to the page.
    WorkspaceControllerPtr controller(new WorkspaceController(nullptr, engine, session));
    page.SetWorkspaceController(controller);
    return controller;
  }

  template <typename T>
  static T* Find(const QWidget& page, const char* name) {
    // Widgets are found by object name; findChild gives null when no child has that name.
    return page.findChild<T*>(QLatin1String(name));
  }
  static WorkspaceView* View(const QWidget& page) { return Find<WorkspaceView>(page, "graphicsView"); }

  TestSupport::TempFolder folder{"glimra-page"};
  boost::intrusive_ptr<TestSupport::NiceFakeEngine> engine;
  // Counts opened pictures, so the session folders are named 1, 2 and so on under the temporary
  // folder.
  int opened = 0;
};

}  // namespace

TEST_F(WorkspacePageTest, ASmallPictureOpensAtFullSizeAndALargeOneFitted) {
  auto page = ShownPage();
  // Before any picture is opened the view dock stays hidden.
  EXPECT_FALSE(Find<QWidget>(*page, "viewDockWidget")->isVisible());
  Open(*page, 200, 100);
  WorkspaceView* view = View(*page);
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(Find<QWidget>(*page, "viewDockWidget")->isVisible());
  EXPECT_TRUE(Find<QWidget>(*page, "instrumentsDockWidget")->isVisible());
  // A 200 x 100 picture fits the view, so it opens at 100 percent.
  EXPECT_DOUBLE_EQ(100.0, view->GetCurrentScalePercent());
  EXPECT_EQ(100, Find<QSlider>(*page, "scaleSlider")->value());
  // The whole picture is in view: no hand tool.
  EXPECT_FALSE(Find<QToolButton>(*page, "activateDragModeButton")->isEnabled());

  Open(*page, 4000, 3000);
  const double fitted = view->GetCurrentScalePercent();
  EXPECT_LT(fitted, 100.0);
  EXPECT_GE(fitted, 5.0);
  // The slider holds the fitted percent truncated to an integer.
  EXPECT_EQ(int(fitted), Find<QSlider>(*page, "scaleSlider")->value());
  // At the fitted scale the 3000 rows fit the viewport height, with one pixel allowed for
  // rounding.
  EXPECT_LE(3000 * fitted / 100.0, view->viewport()->height() + 1.0);
}

TEST_F(WorkspacePageTest, ZoomStopsAtItsLimitsWithTheButtonsAndTheSliderFollowing) {
  auto page = ShownPage();
  Open(*page, 400, 300);
  WorkspaceView* view = View(*page);
  auto* slider = Find<QSlider>(*page, "scaleSlider");
  auto* zoomIn = Find<QToolButton>(*page, "zoomInButton");
  auto* zoomOut = Find<QToolButton>(*page, "zoomOutButton");
  // The slider's range is 5 to 300 percent.
  EXPECT_EQ(5, slider->minimum());
  EXPECT_EQ(300, slider->maximum());

  slider->setValue(295);
  EXPECT_DOUBLE_EQ(295.0, view->GetCurrentScalePercent());
  // From 295 one step in stops at the 300 limit instead of going past it, and the zoom-in button
  // turns off.
  zoomIn->click();
  EXPECT_DOUBLE_EQ(300.0, view->GetCurrentScalePercent());
  EXPECT_EQ(300, slider->value());
  EXPECT_FALSE(zoomIn->isEnabled());
  EXPECT_TRUE(zoomOut->isEnabled());
  page->ZoomIn();
  EXPECT_DOUBLE_EQ(300.0, view->GetCurrentScalePercent());

  page->ScaleToPercent(12);
  // From 12 one step out stops at the 5 percent minimum.
  zoomOut->click();
  EXPECT_DOUBLE_EQ(5.0, view->GetCurrentScalePercent());
  EXPECT_EQ(5, slider->value());
  EXPECT_FALSE(zoomOut->isEnabled());
  EXPECT_TRUE(zoomIn->isEnabled());

  Find<QToolButton>(*page, "originalSizeButton")->click();
  EXPECT_DOUBLE_EQ(100.0, view->GetCurrentScalePercent());
  EXPECT_EQ(100, slider->value());
}

TEST_F(WorkspacePageTest, TheZoomTextRoundsHalfUpAndItsLabelHidesASecondAfterTheLastZoom) {
  auto page = ShownPage();
  Open(*page, 400, 300);
  WorkspaceView* view = View(*page);
  auto* label = Find<QLabel>(*page, "scaleInfoLabel");

  // 33.4 rounds down to 33 and 33.5 up to 34; the slider's tooltip carries the same text.
  view->ScaleToPercent(33.4);
  EXPECT_EQ("Zoom: 33%", label->text());
  EXPECT_EQ("Zoom: 33%", Find<QSlider>(*page, "scaleSlider")->toolTip());
  view->ScaleToPercent(33.5);
  EXPECT_EQ("Zoom: 34%", label->text());
  {
    // Under the German locale the percent sign is written after a space; the locale is set back to
    // English before the manager goes out of scope.
    Zentor::App::LookAndFeelManager german(Zentor::App::GetPathToResources(), {"qt", "Glimra"});
    german.Initialize("de", Zentor::App::ILookAndFeelManager::themeDefault);
    view->ScaleToPercent(33.4);
    EXPECT_EQ("Zoom: 33 %", label->text());
    german.SetCurrentLocale("en");
  }

  ASSERT_TRUE(TestSupport::WaitFor([label] { return label->isHidden(); }));
  page->ZoomIn();
  EXPECT_TRUE(label->isVisible());
  // A zoom while the label shows starts its second anew.
  QTest::qWait(600);
  page->ZoomIn();
  QTest::qWait(600);
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(TestSupport::WaitFor([label] { return label->isHidden(); }));
}

TEST_F(WorkspacePageTest, TheHandButtonIsOnlyUsableWhileThePictureOverflows) {
  auto page = ShownPage();
  Open(*page, 4000, 3000);
  WorkspaceView* view = View(*page);
  auto* hand = Find<QToolButton>(*page, "activateDragModeButton");
  // Fitted, the whole picture is in view, so the hand button is off.
  EXPECT_FALSE(hand->isEnabled());

  // At original size the 4000 x 3000 picture overflows the view and the hand can be used.
  page->ScaleToOrigin();
  ASSERT_TRUE(hand->isEnabled());
  hand->click();
  EXPECT_EQ(QGraphicsView::ScrollHandDrag, view->dragMode());

  // Fitting again turns off the button, unchecks it and ends the drag mode.
  page->ScaleToFit();
  EXPECT_FALSE(hand->isEnabled());
  EXPECT_FALSE(hand->isChecked());
  EXPECT_EQ(QGraphicsView::NoDrag, view->dragMode());
}

// Space lets go only of the hand tool it switched on itself.
TEST_F(WorkspacePageTest, SpaceLeavesTheHandAsTheButtonOrTheRightButtonSetIt) {
  auto page = ShownPage();
  Open(*page, 4000, 3000);
  page->ScaleToOrigin();
  WorkspaceView* view = View(*page);
  auto* hand = Find<QToolButton>(*page, "activateDragModeButton");
  // The hand was switched on by the button, so Space leaves it on.
  hand->click();
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(hand->isChecked());
  EXPECT_EQ(QGraphicsView::ScrollHandDrag, view->dragMode());

  hand->click();
  QWidget* viewport = view->viewport();
  // A right-button press starts the hand drag; Space during it must not end it, only the release
  // of the right button does.
  QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(200, 100));
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_EQ(QGraphicsView::ScrollHandDrag, view->dragMode()) << "the drag goes on";
  QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(150, 100));
  EXPECT_FALSE(hand->isChecked());
  EXPECT_EQ(QGraphicsView::NoDrag, view->dragMode());
}

TEST_F(WorkspacePageTest, HoverMovesOverThePictureDoNotPaint) {
  auto page = ShownPage();
  Open(*page, 400, 300);
  WorkspaceView* view = View(*page);
  // Tools that draw outlines follow the hover position.
  view->viewport()->setMouseTracking(true);
  QWindow* window = page->window()->windowHandle();
  // The viewport's centre in window coordinates, since the mouse events go to the window handle.
  const QPoint centre = view->viewport()->mapTo(page->window(), view->viewport()->rect().center());

  EXPECT_CALL(*engine, PaintStart(_, _)).Times(0);
  EXPECT_CALL(*engine, Paint(_, _)).Times(0);
  for (int dx = 0; dx < 50; dx += 10) QTest::mouseMove(window, centre + QPoint(dx, 0));
  // Checks the no-paint expectations and clears them, so the next expectations start fresh.
  testing::Mock::VerifyAndClearExpectations(engine.get());

  // A held button still paints.
  EXPECT_CALL(*engine, PaintStart(_, _)).Times(1);
  EXPECT_CALL(*engine, Paint(_, _)).Times(testing::AtLeast(1));
  QTest::mousePress(window, Qt::LeftButton, {}, centre);
  QTest::mouseMove(window, centre + QPoint(20, 0));
  QTest::mouseRelease(window, Qt::LeftButton, {}, centre + QPoint(20, 0));
}

TEST_F(WorkspacePageTest, TheLastSessionIsOfferedWhateverBecameOfItsPreview) {
  {
    WorkspaceWidget page;
    // With no remembered session the preview frame stays hidden.
    EXPECT_TRUE(Find<QWidget>(page, "previewFrame")->isHidden());
  }
  const QString sessions = Application::GetApplicationTemporaryFilesDir();
  AppSettings().SetString(SESSION_KEY, "page-session");
  {
    WorkspaceWidget page;
    EXPECT_TRUE(Find<QWidget>(page, "previewFrame")->isHidden()) << "the session's folder is gone";
  }
  ASSERT_TRUE(QDir().mkpath(sessions + "page-session"));
  const QString preview = sessions + "page-session/" + IWorkspaceController::PREVIEW_NAME;
  // Writes the preview file, truncating whatever was there before.
  const auto write = [&preview](const QByteArray& bytes) {
    QFile file(preview);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  QByteArray huge;
  {
    QBuffer buffer(&huge);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(6000, 4000, QImage::Format_Mono);
    picture.fill(0);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  // Each case spoils the preview a different way: no file, half a PNG, text, a 6000 x 4000
  // picture, a folder and a FIFO in its place.
  const std::pair<const char*, std::function<void()>> damages[] = {
      {"missing", [] {}},
      {"cut short", [&] { write(png.left(png.size() / 2)); }},
      {"garbage", [&] { write("not a picture"); }},
      {"huge", [&] { write(huge); }},
      {"a folder", [&] { QDir().mkpath(preview); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(preview).constData(), 0600), 0); }},
  };
  for (const auto& [damage, make] : damages) {
    make();
    WorkspaceWidget page;
    // Whatever happened to the preview, the last session is still offered, with a 60 x 45
    // placeholder filled in the palette's Mid colour.
    EXPECT_FALSE(Find<QWidget>(page, "previewFrame")->isHidden()) << damage;
    const QPixmap shown = Find<QLabel>(page, "previewLabel")->pixmap();
    EXPECT_EQ(QSize(60, 45), shown.size()) << damage;
    EXPECT_EQ(shown.toImage().pixel(30, 20), page.palette().color(QPalette::Mid).rgb()) << damage;
    // Removes the preview whether it was left as a folder or as a file, before the next case.
    QDir(preview).removeRecursively();
    QFile::remove(preview);
  }

  write(png);
  WorkspaceWidget page;
  EXPECT_FALSE(Find<QWidget>(page, "previewFrame")->isHidden());
  auto* label = Find<QLabel>(page, "previewLabel");
  // A good preview fixes the label to the picture's own 60 x 40 and shows its pixels.
  EXPECT_EQ(QSize(60, 40), label->minimumSize());
  EXPECT_EQ(QSize(60, 40), label->maximumSize());
  EXPECT_EQ(QSize(60, 40), label->pixmap().size());
  EXPECT_EQ(label->pixmap().toImage().pixel(30, 20), QColor(Qt::darkGreen).rgb());
  QDir(sessions + "page-session").removeRecursively();
}

TEST_F(WorkspacePageTest, FileInformationWithoutMetadataShowsNothing) {
  auto page = ShownPage();
  Open(*page, 40, 30);
  // Should a dialog come up, it is closed and recorded rather than left blocking the test.
  bool dialogShown = false;
  // A modal dialog runs its own event loop, so this timer still fires every 50 ms while one is
  // open and closes it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &closer, [&dialogShown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogShown = true;
      modal->close();
    }
  });
  closer.start(50);
  Find<QToolButton>(*page, "infoButton")->click();
  EXPECT_FALSE(dialogShown);
}
