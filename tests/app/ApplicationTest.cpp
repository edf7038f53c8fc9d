// The program's application object is a QApplication, and the test main holds one already: each
// case runs this binary again as a child (TestSupport::RegisterChild) that builds the application
// object, does one thing and prints what it saw as "key=value" lines.
#include "support/ProgramTestSupport.h"

#include "Core/Interfaces/Exception.h"
#include "Customization/Action.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "UI/PreferencesDialog.h"
#include "main/Application.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <boost/exception/get_error_info.hpp>

#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>

namespace {

using Zentor::Glimra::Application;

// Read by the child's registered function to choose which case RunChild plays; RunApplication
// always sets it, and the branches below name the roles "fail", "configure", "preferences" and
// "notify".
const char* const ROLE_VARIABLE = "GLIMRA_TEST_APP_ROLE";
// When set, RunChild stores its value as the "theme" setting before the application object is
// built, so the set-up meets a theme that was already chosen.
const char* const STORED_THEME_VARIABLE = "GLIMRA_TEST_STORED_THEME";

// RunApplication splits each line at its first '=', so a key must hold no '=' while a value may.
void Print(const std::string& key, const QString& value) { std::cout << key << "=" << value.toStdString() << "\n"; }

// All of the action's shortcuts as one text: two come out as "Alt+F4; Ctrl+Q", none as an empty
// string.
QString Keys(const QAction* action) { return QKeySequence::listToString(action->shortcuts()); }

// The name serves as both the text and the object name; the tag and the shortcut are set only when
// given, so an untagged action keeps just the shortcut passed here.
QAction* AddAction(QMenu* menu, const char* name, const char* hotkeyTag, const char* shortcut = nullptr) {
  QAction* action = menu->addAction(QString::fromLatin1(name));
  action->setObjectName(QString::fromLatin1(name));
  if (hotkeyTag) action->setProperty("hotkeyTag", hotkeyTag);
  if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  return action;
}

// A small form tagged like the main window's: an application menu for macOS, the file menu with
// the Windows-side Exit, a settings menu with the language list, an action in no menu.
void ParseTestForm(Application& application) {
  QMenuBar bar;
  QMenu* mac = bar.addMenu(QStringLiteral("MacOSMenu"));
  // Tagged for macOS: the test expects this menu, its Quit and its language submenu hidden after
  // parsing, while the menu tagged "win" below stays visible.
  mac->setProperty("platformTag", "mac");
  QAction* macQuit = AddAction(mac, "macQuit", "quit");
  QMenu* macLanguage = mac->addMenu(QStringLiteral("Language"));
  macLanguage->setProperty("lafMenu", "locale");
  QMenu* file = bar.addMenu(QStringLiteral("File"));
  QAction* fileInfo = AddAction(file, "fileInfo", "fileInfo");
  // It starts with Alt+F4 only; the test expects Ctrl+Q from the "quit" tag added after it,
  // because the macOS Quit that shares the tag is hidden.
  QAction* exit = AddAction(file, "exit", "quit", "Alt+F4");
  exit->setProperty("platformTag", "win");
  // It has no tag but uses Ctrl+I, which the test expects the fileInfo action to get from its tag;
  // the clashing action's own shortcut is expected to be taken away.
  QAction* clashing = AddAction(file, "clashing", nullptr, "Ctrl+I");
  QMenu* settings = bar.addMenu(QStringLiteral("Settings"));
  settings->setProperty("platformTag", "win");
  QMenu* language = settings->addMenu(QStringLiteral("Language"));
  language->setProperty("lafMenu", "locale");
  // Not in any menu, so parsing the bar cannot reach it; it is parsed on its own below.
  QAction showAll(QStringLiteral("Show All"));
  showAll.setProperty("macSpecificTag", "showAll");

  // Parsing reads the tags, so it runs only after every property above is set; both calls must
  // happen while the bar and showAll are still alive.
  Zentor::Glimra::Action::parse(&bar);
  Zentor::Glimra::Action::parse(&showAll);

  Print("fileInfo", Keys(fileInfo));
  Print("exit", Keys(exit));
  Print("clashing", Keys(clashing));
  Print("macMenuVisible", QString::number(mac->menuAction()->isVisible()));
  Print("macQuitVisible", QString::number(macQuit->isVisible()));
  Print("macLanguageVisible", QString::number(macLanguage->menuAction()->isVisible()));
  Print("showAllVisible", QString::number(showAll.isVisible()));
  Print("settingsVisible", QString::number(settings->menuAction()->isVisible()));

  QStringList codes;
  QAction* german = nullptr;
  // Only the checkable entries that parsing added are listed, with "*" on the checked one:
  // "en*,de" means English is in use. The German entry is kept so it can be triggered below.
  for (QAction* action : language->actions()) {
    if (!action->isCheckable()) continue;
    codes << action->data().toString() + (action->isChecked() ? QStringLiteral("*") : QString());
    if (action->data().toString() == QLatin1String("de")) german = action;
  }
  Print("languages", codes.join(QLatin1Char(',')));
  // Choosing German is expected to store "de" both in the settings and in the look-and-feel
  // manager's current locale.
  if (german) german->trigger();
  Print("localeAfterChoice", QString::fromStdString(application.GetSettingsManager()->GetString("locale", "")));
  Print("lookAndFeelLocale", QString::fromStdString(application.GetLookAndFeelManager()->GetCurrentLocale()));
}

// These are static because the application object keeps argc by reference and uses argv, so both
// must outlive it. The path is only a program name and is not used as a folder.
int RunChild(const std::string& role) {
  static int argc = 1;
  static char name[] = "/opt/somewhere/glimra";
  static char* argv[] = {name, nullptr};
  // The setting is written under the program's own names before set-up, so set-up reads it back as
  // the stored theme.
  if (const char* theme = std::getenv(STORED_THEME_VARIABLE))
    Zentor::App::SettingsManager("Glimra", "Zentor").SetString("theme", theme);

  // Set-up is expected to throw here. The child prints the exception's description, "?" when it
  // has none, or "0" when nothing was thrown, and then checks that the failure left the component
  // manager uninitialised and no look-and-feel installed.
  if (role == "fail") {
    try {
      Application application(argc, argv);
      Print("thrown", QStringLiteral("0"));
    } catch (const Zentor::Exception& e) {
      const std::string* description = boost::get_error_info<Zentor::TagDescription>(e);
      Print("thrown", QString::fromStdString(description ? *description : "?"));
    }
    Print("coreInitialized", QString::number(Zentor::Core::CoreManager::Instance().IsInitialized()));
    Print("lookAndFeelInstalled", QString::number(Zentor::App::LookAndFeel() != nullptr));
    return 0;
  }

  Application application(argc, argv);
  Print("coreInitialized", QString::number(Zentor::Core::CoreManager::Instance().IsInitialized()));
  if (role == "configure") {
    const Zentor::App::SettingsManagerPtr settings = application.GetSettingsManager();
    Print("locale", QString::fromStdString(settings->GetString("locale", "?")));
    Print("theme", QString::fromStdString(settings->GetString("theme", "?")));
    ParseTestForm(application);
  } else if (role == "preferences") {
    // The child picks German in the language list and presses OK, then reads the title through the
    // customization manager. The test adds a [de] section to the resources for this case.
    Zentor::Glimra::PreferencesDialog dialog(nullptr, nullptr, Qt::Dialog);
    auto* languages = dialog.findChild<QComboBox*>(QStringLiteral("comboBoxLanguages"));
    languages->setCurrentIndex(languages->findData(QStringLiteral("de")));
    dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    Print("title", QString::fromStdString(application.GetCustomizationManager()->GetApplicationTitle()));
  } else if (role == "notify") {
    // Both handlers throw in the same turn of the loop. The 20-second exit with code 7 only guards
    // against a loop that the exceptions fail to end; the test expects code 1, the first exception
    // kept, and nothing left after it has been taken.
    QTimer::singleShot(0, &application, [] { throw std::runtime_error("first failure"); });
    QTimer::singleShot(0, &application, [] { throw std::logic_error("second failure"); });
    QTimer::singleShot(20000, &application, [] { QCoreApplication::exit(7); });
    Print("exitCode", QString::number(application.exec()));
    std::exception_ptr pending = application.takePendingException();
    try {
      if (pending) std::rethrow_exception(pending);
      Print("kept", QStringLiteral("none"));
    } catch (const std::exception& e) {
      Print("kept", QString::fromUtf8(e.what()));
    }
    Print("keptAfterTaking", QString::number(application.takePendingException() != nullptr));
  }
  return 0;
}

// This is registered under the name that RunApplication puts in GLIMRA_TEST_CHILD. The flush makes
// the printed lines reach the parent's pipe before the child process ends.
const bool childRegistered = TestSupport::RegisterChild("application", [] {
  const int code = RunChild(std::getenv(ROLE_VARIABLE));
  std::cout.flush();
  return code;
});

// Runs the child with `role` and returns its lines as a map.
std::map<std::string, std::string> RunApplication(const char* role, const QString& resources = {},
                                                  const char* storedTheme = nullptr) {
  // Each run points XDG_CONFIG_HOME at a new empty folder, so no settings carry over from one run
  // to the next. The second run of the first test gets only its stored theme, from the
  // environment.
  QTemporaryDir config;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GLIMRA_TEST_CHILD"), QStringLiteral("application"));
  environment.insert(QLatin1String(ROLE_VARIABLE), QLatin1String(role));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  if (!resources.isEmpty()) environment.insert(QStringLiteral("GLIMRA_RESOURCES_DIR"), resources);
  if (storedTheme) environment.insert(QLatin1String(STORED_THEME_VARIABLE), QLatin1String(storedTheme));
  QProcess child;
  child.setProcessEnvironment(environment);
  // The child gets no arguments and has 30 seconds to finish, which leaves room for the notify
  // case's 20-second guard.
  child.start(QCoreApplication::applicationFilePath(), {});
  EXPECT_TRUE(child.waitForFinished(30000));
  std::map<std::string, std::string> lines;
  // Lines without '=', or with '=' as their first character, are dropped; when a key repeats, its
  // last value wins.
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const int equals = line.indexOf('=');
    if (equals > 0) lines[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
  }
  return lines;
}

// The installed files with two themes, "aaa" sorting first.
QString ResourcesWithTwoThemes(const QTemporaryDir& folder) {
  // Only the customisation file and the German translation are copied from the installed
  // resources; the two style sheets are written as empty rules.
  const QDir source(QString::fromStdString(Zentor::App::GetPathToResources()));
  const QDir target(folder.path());
  target.mkpath(QStringLiteral("themes"));
  target.mkpath(QStringLiteral("translations"));
  QFile::copy(source.filePath(QStringLiteral("ZentorGlimraCustom.ini")), target.filePath(QStringLiteral("ZentorGlimraCustom.ini")));
  QFile::copy(source.filePath(QStringLiteral("translations/glimra_de.qm")), target.filePath(QStringLiteral("translations/glimra_de.qm")));
  for (const char* theme : {"themes/aaa.qss", "themes/default.qss"}) {
    QFile sheet(target.filePath(QLatin1String(theme)));
    sheet.open(QIODevice::WriteOnly);
    sheet.write("QWidget {}\n");
  }
  return folder.path();
}

// The first run starts with no stored theme and is expected to get "default". The second stores
// the theme "gone", which has no sheet, and is expected to fall back to "aaa", the first in sort
// order.
TEST(ApplicationTest, FreshSettingsGetTheLocaleAndTheThemeInUse) {
  QTemporaryDir resources;
  auto lines = RunApplication("configure", ResourcesWithTwoThemes(resources));
  EXPECT_EQ(lines["coreInitialized"], "1");
  EXPECT_EQ(lines["locale"], "en") << "the test's C locale falls back to the source language";
  EXPECT_EQ(lines["theme"], "default");

  lines = RunApplication("configure", ResourcesWithTwoThemes(resources), "gone");
  EXPECT_EQ(lines["theme"], "aaa") << "a stored theme that no longer exists gives the first one";
}

// No resources folder is passed here, so the child uses the installed resources.
TEST(ApplicationTest, ParsedFormGetsHotkeysAndHidesTheOtherPlatform) {
  auto lines = RunApplication("configure");
  EXPECT_EQ(lines["fileInfo"], "Ctrl+I");
  EXPECT_EQ(lines["exit"], "Alt+F4; Ctrl+Q") << "the hidden macOS Quit holding Ctrl+Q clashes with nothing";
  EXPECT_EQ(lines["clashing"], "") << "Ctrl+I belongs to the visible file-information action already";
  EXPECT_EQ(lines["macMenuVisible"], "0");
  EXPECT_EQ(lines["macQuitVisible"], "0");
  EXPECT_EQ(lines["macLanguageVisible"], "0");
  EXPECT_EQ(lines["showAllVisible"], "0");
  EXPECT_EQ(lines["settingsVisible"], "1");
  EXPECT_EQ(lines["languages"], "en*,de");
  EXPECT_EQ(lines["localeAfterChoice"], "de");
  EXPECT_EQ(lines["lookAndFeelLocale"], "de");
}

TEST(ApplicationTest, LanguageChosenInThePreferencesLocalisesTheCustomisation) {
  QTemporaryDir resources;
  const QString folder = ResourcesWithTwoThemes(resources);
  QFile custom(QDir(folder).filePath(QStringLiteral("ZentorGlimraCustom.ini")));
  ASSERT_TRUE(custom.open(QIODevice::Append));
  custom.write("\n[de]\nAPP_TITLE=Zentor Glimra auf Deutsch\n");
  custom.close();
  auto lines = RunApplication("preferences", folder);
  EXPECT_EQ(lines["title"], "Zentor Glimra auf Deutsch");
}

TEST(ApplicationTest, ExceptionFromAnEventHandlerEndsTheLoopWithOneAndIsKept) {
  auto lines = RunApplication("notify");
  EXPECT_EQ(lines["exitCode"], "1");
  EXPECT_EQ(lines["kept"], "first failure");
  EXPECT_EQ(lines["keptAfterTaking"], "0");
}

// The folder is empty, so set-up is expected to fail over its missing localisation folder and undo
// what it had already done.
TEST(ApplicationTest, FailedSetUpUninitialisesTheComponentManager) {
  QTemporaryDir emptyResources;
  auto lines = RunApplication("fail", emptyResources.path());
  EXPECT_NE(lines["thrown"], "0");
  EXPECT_NE(lines["thrown"].find("localisation folder"), std::string::npos) << lines["thrown"];
  EXPECT_EQ(lines["coreInitialized"], "0");
  EXPECT_EQ(lines["lookAndFeelInstalled"], "0");
}

}  // namespace
