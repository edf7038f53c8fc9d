// The window as built from its form: shortcuts and platform entries after parsing, placement,
// the use of controls, the tool actions and a language change.
#include "MainWindowTestSupport.h"

#include "Customization/SettingsName.h"
#include "Platform/AppShell/SettingsManager.h"
#include "UI/SimpleEffectsWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace {

using Zentor::Glimra::MainWindow;

// Suffixes of the settings keys that hold the window placement; each is stored under "MainWindow"
// followed by the suffix.
const char* const PLACEMENT[] = {"Geometry", "State", "OffsetX", "OffsetY", "Width", "Height", "Maximized"};

struct MainWindowTest : testing::Test {
  // Removing every placement key before each test makes each window start as on a first run,
  // whatever an earlier test stored.
  MainWindowTest() {
    for (const char* word : PLACEMENT) Zentor::App::AppSettings().Remove(std::string("MainWindow") + word);
  }
  // Looks the action up by object name among all descendants; it yields nullptr for an unknown
  // name, and the tests dereference the result directly.
  static QAction* Action(const QWidget& window, const char* name) { return window.findChild<QAction*>(name); }
};

TEST_F(MainWindowTest, VisibleActionsShareNoShortcutAndMacEntriesAreHidden) {
  MainWindow window;
  std::map<QKeySequence, QString> holders;
  for (QAction* action : window.findChildren<QAction*>()) {
    if (!action->isVisible()) continue;
    for (const QKeySequence& key : action->shortcuts()) {
      // emplace returns false when the key sequence is already held, so a second visible action
      // with the same shortcut fails, and the message names both actions.
      const auto [holder, fresh] = holders.emplace(key, action->objectName());
      EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << holder->second.toStdString() << " and "
                         << action->objectName().toStdString();
    }
  }
  // The entries of the macOS application menu must be hidden here, along with the menu that holds
  // them.
  for (const char* mac : {"action_About", "action_Check_for_Updates", "action_Preferences", "action_Quit",
                          "action_Hide_Zentor_Glimra", "action_Hide_Others"}) {
    EXPECT_FALSE(Action(window, mac)->isVisible()) << mac;
  }
  EXPECT_FALSE(window.findChild<QMenu*>("menuMac")->menuAction()->isVisible());
  EXPECT_TRUE(Action(window, "actionFile_information")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+I"))));
  // Exit must keep both quit keys.
  const QList<QKeySequence> exitKeys = Action(window, "actionExit")->shortcuts();
  EXPECT_TRUE(exitKeys.contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
  EXPECT_TRUE(exitKeys.contains(QKeySequence(QStringLiteral("Alt+F4"))));
}

// Entries a menu can show: visible ones other than separators, submenus only when they have such.
int ShownEntries(const QMenu* menu) {
  // Counts recursively: a submenu counts only when it has a shown entry itself, so a submenu
  // holding only separators or hidden actions adds 0.
  int shown = 0;
  for (const QAction* action : menu->actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    if (!action->menu() || ShownEntries(action->menu()) > 0) ++shown;
  }
  return shown;
}

TEST_F(MainWindowTest, NoVisibleMenuOpensEmpty) {
  MainWindow window;
  for (const QMenu* menu : window.findChildren<QMenu*>()) {
    if (!menu->menuAction()->isVisible()) continue;
    EXPECT_GT(ShownEntries(menu), 0) << menu->objectName().toStdString();
  }
  // The Theme menu is hidden while Settings stays visible, so hiding one menu does not hide the
  // other.
  EXPECT_FALSE(window.findChild<QMenu*>("menuTheme")->menuAction()->isVisible());
  EXPECT_TRUE(window.findChild<QMenu*>("menuSettings")->menuAction()->isVisible());
}

TEST_F(MainWindowTest, TheWinTwinsOfTheApplicationMenuAreConnected) {
  MainWindow window;
  // The Windows counterparts of the macOS Preferences and Check for Updates entries must each emit
  // the same signal exactly once.
  QSignalSpy preferences(&window, &MainWindow::showPreferencesDialog);
  QSignalSpy updates(&window, &MainWindow::checkForUpdateRequested);
  Action(window, "actionPreferences")->trigger();
  Action(window, "actionCheck_for_Updates")->trigger();
  EXPECT_EQ(preferences.count(), 1);
  EXPECT_EQ(updates.count(), 1);
  // Exit can only be seen to close a window that was shown first.
  window.show();
  Action(window, "actionExit")->trigger();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, PlacementRoundTripsThroughTheSwappedKeys) {
  {
    MainWindow window;
    window.show();
    window.setGeometry(20, 10, 760, 560);
  }
  Zentor::App::ISettingsManager& store = Zentor::App::AppSettings();
  // The stored keys are swapped: for setGeometry(20, 10, 760, 560), OffsetX holds the top 10,
  // OffsetY the left 20, Width the height 560 and Height the width 760.
  EXPECT_EQ(store.GetInt64("MainWindowOffsetX", -1), 10);
  EXPECT_EQ(store.GetInt64("MainWindowOffsetY", -1), 20);
  EXPECT_EQ(store.GetInt64("MainWindowWidth", -1), 560);
  EXPECT_EQ(store.GetInt64("MainWindowHeight", -1), 760);
  EXPECT_FALSE(store.GetBool("MainWindowMaximized", true));

  // The stored offsets and sizes win over the geometry bytes.
  store.SetInt64("MainWindowOffsetX", 30);
  store.SetInt64("MainWindowHeight", 770);
  MainWindow window;
  // OffsetX 30 becomes the top and Height 770 becomes the width, while the left 20 and height 560
  // are kept, giving (20, 30, 770, 560).
  EXPECT_EQ(window.normalGeometry(), QRect(20, 30, 770, 560));
}

TEST_F(MainWindowTest, ADamagedOrOffScreenStoredPlacementIsNotUsed) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  { MainWindow window; }
  Zentor::App::ISettingsManager& store = Zentor::App::AppSettings();
  // Narrowed to int, -2147483649 is 2147483647: a window far larger than any screen.
  store.SetInt64("MainWindowWidth", -2147483649LL);
  store.SetInt64("MainWindowHeight", -2147483649LL);
  {
    TestSupport::LogCapture log(google::GLOG_WARNING);
    MainWindow window;
    EXPECT_TRUE(screen.contains(window.normalGeometry())) << window.normalGeometry().width();
    const std::vector<std::string> warnings = log.Texts(google::GLOG_WARNING);
    // Both sizes are bad, yet only one placement warning is expected for the construction.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("window placement") != std::string::npos; }),
              1);
  }
  // Under the swapped keys, OffsetX is the top, so -50000 puts the window far above the screen;
  // the window must still land on screen.
  store.SetInt64("MainWindowOffsetX", -50000);
  store.SetInt64("MainWindowOffsetY", 10);
  store.SetInt64("MainWindowWidth", 560);
  store.SetInt64("MainWindowHeight", 760);
  {
    MainWindow window;
    EXPECT_TRUE(screen.contains(window.normalGeometry())) << window.normalGeometry().top();
  }
  // A left edge so large that adding the width would pass the largest number.
  store.SetInt64("MainWindowOffsetY", std::numeric_limits<int64_t>::max() - 100);
  // The width from the Height key, 760, added to a left edge near the int64 maximum would
  // overflow; the placement must be refused with one warning.
  TestSupport::LogCapture log(google::GLOG_WARNING);
  MainWindow window;
  const std::vector<std::string> warnings = log.Texts(google::GLOG_WARNING);
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& line) { return line.find("window placement") != std::string::npos; }),
            1);
}

TEST_F(MainWindowTest, FirstStartTakesTheLayoutSizeAndAZeroStoredSizeIsIgnored) {
  {
    MainWindow window;
    EXPECT_FALSE(window.isMaximized());
    // With no stored placement, the window takes its size from the layout, at least 750 wide.
    EXPECT_GE(window.width(), 750);
    window.setGeometry(40, 50, 820, 640);
  }
  // The Width key holds the height, 640 here; a 0 there is not used, and the size stays 820 by
  // 640.
  Zentor::App::AppSettings().SetInt64("MainWindowWidth", 0);
  MainWindow window;
  EXPECT_EQ(window.normalGeometry().size(), QSize(820, 640));
}

TEST_F(MainWindowTest, AStoredMaximizedWindowShowsMaximizedOnce) {
  { MainWindow window; }
  Zentor::App::AppSettings().SetBool("MainWindowMaximized", true);
  MainWindow window;
  // Counts each show: two calls to show give two emissions.
  QSignalSpy shown(&window, &MainWindow::showToParent);
  EXPECT_FALSE(window.isMaximized());
  // The stored maximized state applies on the first show only; after showNormal, a later show
  // stays normal.
  window.show();
  EXPECT_TRUE(window.isMaximized());
  window.showNormal();
  window.hide();
  window.show();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(shown.count(), 2);
}

TEST_F(MainWindowTest, ControlUseIsSignalledExceptForZoom) {
  MainWindow window;
  // Any control use except zooming and the scroll bars emits uiControlUsed; the FAQ action counts
  // as one use.
  QSignalSpy used(&window, &MainWindow::uiControlUsed);
  QSignalSpy faq(&window, &MainWindow::faqRequested);
  Action(window, "actionFAQ")->trigger();
  EXPECT_EQ(faq.count(), 1);
  EXPECT_EQ(used.count(), 1);
  for (const char* zoom : {"actionZoom_in", "actionZoom_out", "actionActual_size", "actionFit_to_screen"}) {
    // Enabled by hand because QAction::trigger does nothing on a disabled action.
    Action(window, zoom)->setEnabled(true);
    Action(window, zoom)->trigger();
  }
  const QList<QScrollBar*> scrollBars = window.findChildren<QScrollBar*>();
  ASSERT_FALSE(scrollBars.isEmpty());
  for (QScrollBar* bar : scrollBars) emit bar->sliderPressed();
  EXPECT_EQ(used.count(), 1);
  auto* sensitivity = window.findChild<QSlider*>("sensitivitySlider");
  ASSERT_NE(sensitivity, nullptr);
  // The sensitivity slider counts as a use even though the scroll bars do not.
  emit sensitivity->sliderPressed();
  EXPECT_EQ(used.count(), 2);
}

TEST_F(MainWindowTest, CropOnUnchecksTheSelectionToolAndCropOffChangesNothing) {
  MainWindow window;
  QAbstractButton* crop = window.findChild<Zentor::Glimra::SimpleEffectsWidget*>()->GetCropImageControl();
  ASSERT_TRUE(crop->isCheckable());
  // Checking the wand unchecks the brush, so the tool actions are exclusive.
  Action(window, "actionWand")->trigger();
  EXPECT_TRUE(Action(window, "actionWand")->isChecked());
  EXPECT_FALSE(Action(window, "actionBrush")->isChecked());
  // Turning crop on must uncheck all five selection tools.
  crop->setChecked(true);
  for (const char* tool : {"actionBrush", "actionLasso", "actionWand", "actionClear", "actionClone"}) {
    EXPECT_FALSE(Action(window, tool)->isChecked()) << tool;
  }
  // A tool chosen during crop stays checked when crop is turned off again.
  Action(window, "actionClone")->trigger();
  crop->setChecked(false);
  EXPECT_TRUE(Action(window, "actionClone")->isChecked());
}

class MenuTranslator : public QTranslator {
 public:
  // Answers only the MainWindow context, and only for "File" and "Exit"; an empty result makes Qt
  // fall back to the source text.
  QString translate(const char* context, const char* text, const char*, int) const override {
    if (QLatin1String(context) != QLatin1String("MainWindow")) return QString();
    if (QLatin1String(text) == QLatin1String("File")) return QStringLiteral("Datei");
    if (QLatin1String(text) == QLatin1String("Exit")) return QStringLiteral("Beenden");
    return QString();
  }
  // Reporting non-empty lets installTranslator post the LanguageChange event that the window
  // retranslates on.
  bool isEmpty() const override { return false; }
};

TEST_F(MainWindowTest, ALanguageChangeRetranslatesTheMenusAndKeepsTheQuitKeys) {
  MainWindow window;
  MenuTranslator translator;
  QCoreApplication::installTranslator(&translator);
  // Delivers the posted language change before the checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.findChild<QMenu*>("menuFile")->title(), QStringLiteral("Datei"));
  EXPECT_EQ(Action(window, "actionExit")->text(), QStringLiteral("Beenden"));
  // Retranslating must not drop the shortcuts set after the form was parsed.
  EXPECT_TRUE(Action(window, "actionExit")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
  // The title is not among the translated texts and keeps its untranslated value.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Glimra"));
  QCoreApplication::removeTranslator(&translator);
  // Removing the translator posts another language change, which restores the English titles.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.findChild<QMenu*>("menuFile")->title(), QStringLiteral("File"));
}

}  // namespace
