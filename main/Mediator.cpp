/*
 * Links the main window's and the application's signals to handlers that open files, restore the
 * last session, show preferences, help links and update checks. Opens pass through a queue:
 * OpenWaiting takes one path at a time, waits on a single-shot timer while a modal dialog is up,
 * and Open builds a workspace controller either from the open begun in BeginStart or afresh, hands
 * it to the window, then clears earlier sessions. The command line is parsed twice, once in
 * BeginStart to start loading early and once in the constructor to keep the file and help text.
 * The command line's file opens only after the window is shown and any help has been read.
 */
#include "main/Mediator.h"

#include "Customization/ExtensionFormatHelper.h"
#include "Customization/SettingsName.h"
#include "Engine/StatisticsEventHandler.h"
#include "GlimraCore/Settings.h"
#include "Platform/AppShell/AlertBox.h"
#include "Platform/AppShell/Application.h"
#include "Platform/AppShell/SessionFolderLock.h"
#include "Platform/AppShell/UpdateManager.h"
#include "Platform/QtGlue/HookerPrintScreen.h"
#include "UI/MainWindow.h"
#include "UI/PreferencesDialog.h"
#include "main/Application.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPixmap>
#include <QUrl>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/program_options.hpp>
#include <glog/logging.h>

#include <sstream>
#include <vector>

namespace Zentor {
namespace Glimra {

namespace po = boost::program_options;

// Set in the constructor and cleared first in the destructor, so the static print-screen hook
// finds null once teardown begins.
StatisticsEventHandler* Mediator::s_statisticsEventHandler = nullptr;

namespace {

// How long a restore waits for a copy of the program that still holds the session while it closes.
constexpr int CLOSING_COPY_WAIT_MS = 2000;
// How often a waiting open looks whether the dialog it waits for has closed.
constexpr int MODAL_DIALOG_POLL_MS = 100;

// Every style but "/" for short options, with which an absolute path would be taken for one.
constexpr int COMMAND_LINE_STYLE =
    po::command_line_style::allow_long | po::command_line_style::allow_short |
    po::command_line_style::allow_dash_for_short | po::command_line_style::long_allow_adjacent |
    po::command_line_style::long_allow_next | po::command_line_style::short_allow_adjacent |
    po::command_line_style::short_allow_next | po::command_line_style::allow_sticky |
    po::command_line_style::allow_guessing | po::command_line_style::long_case_insensitive |
    po::command_line_style::short_case_insensitive | po::command_line_style::allow_long_disguise;

// Without an application instance, a static LinksManager made on first use supplies the URLs.
const App::ILinksManager& Links() {
  if (const App::Application* application = App::Application::Instance()) return *application;
  static const App::LinksManager fallback;
  return fallback;
}

}  // namespace

Mediator::Start::Start() = default;
Mediator::Start::Start(Start&&) noexcept = default;
Mediator::Start& Mediator::Start::operator=(Start&&) noexcept = default;
Mediator::Start::~Start() = default;

// The handler is always made; the open is begun only when the command line parses and names a file
// it can open, so otherwise start.open stays null.
Mediator::Start Mediator::BeginStart(int argc, char** argv, const WorkspaceController::EngineFactory& factory) {
  Start start;
  start.statistics = std::make_unique<StatisticsEventHandler>();
  std::string file;
  std::string help;
  if (!ParseCommandLine(argc, argv, file, help) || file.empty()) return start;
  try {
    start.open = WorkspaceController::BeginOpen(start.statistics.get(), file, factory);
  } catch (...) {
    // The open at the window's show does it all again and reports what fails.
    LOG(WARNING) << "Cannot begin to open " << file << ": " << boost::current_exception_diagnostic_information();
  }
  return start;
}

// An empty Start makes the constructor create its own handler and leaves no pending open.
Mediator::Mediator(int argc, char** argv, MainWindow& mainWindow) : Mediator(argc, argv, mainWindow, Start()) {}

Mediator::Mediator(int argc, char** argv, MainWindow& mainWindow, Start start)
    : mainWindow_(mainWindow),
      statisticsEventHandler_(start.statistics ? std::move(start.statistics)
                                               : std::make_unique<StatisticsEventHandler>()),
      pendingOpen_(std::move(start.open)) {
  App::Application* application = App::Application::Instance();
  if (application) customization_ = application->GetCustomizationManager();

  printScreenHook_ = std::make_unique<Core::HookerPrintScreen>(&Mediator::HookPrintScreenStatistics);
  // Single-shot: OpenWaiting restarts it only while a modal dialog is still up, so the polling
  // stops once the opens can go on.
  dialogWait_.setSingleShot(true);
  dialogWait_.setInterval(MODAL_DIALOG_POLL_MS);
  connect(&dialogWait_, &QTimer::timeout, this, &Mediator::OpenWaiting);

  connect(&mainWindow_, &MainWindow::openFile, this, &Mediator::AddFileToOpen);
  connect(&mainWindow_, &MainWindow::openNativeFile, this, &Mediator::AddNativeFileToOpen);
  connect(&mainWindow_, &MainWindow::restoreLastSession, this, &Mediator::RestoreLastSession);
  connect(&mainWindow_, &MainWindow::showPreferencesDialog, this, &Mediator::HandlePreferencesDialog);
  connect(&mainWindow_, &MainWindow::faqRequested, this, &Mediator::HandleFAQ);
  connect(&mainWindow_, &MainWindow::contactSupport, this, &Mediator::HandleContactSupport);
  connect(&mainWindow_, &MainWindow::checkForUpdateRequested, this, &Mediator::HandleCheckForUpdates);
  connect(&mainWindow_, &MainWindow::needHelp, this, &Mediator::HandleHelp);
  connect(&mainWindow_, &MainWindow::showToParent, this, &Mediator::HandleMainWindowShow);

  if (auto* glimra = qobject_cast<Application*>(application))
    connect(glimra, &Application::moreLanguagesClicked, this, &Mediator::HandleMoreLanguages);
  if (application) {
    connect(application, &App::Application::ApplicationStarted, this, &Mediator::HandleApplicationStarted);
    connect(application, &App::Application::AutoUpdateCheckRequested, this, &Mediator::HandleCheckForAutoUpdates);
  }

  // The enabled state comes from the settings here; the preferences dialog can change it later.
  statisticsEventHandler_->setEnabled(
      App::Application::CurrentSettings().GetBool(Settings::SEND_STATISTICS, Settings::SEND_STATISTICS_DEFAULT));
  s_statisticsEventHandler = statisticsEventHandler_.get();
  mainWindow_.RegisterEventHandler(statisticsEventHandler_.get());

  // Fills fileToOpen_ and helpText_; nothing opens yet, as OpenCommandLineFileWhenDue waits for
  // the window's show.
  ProcessCommandLine(argc, argv);
}

Mediator::~Mediator() {
  s_statisticsEventHandler = nullptr;
  // Every holder of the handler goes before it: the window's list, and the document, whose
  // controller and engine (with its threads) report to it.
  mainWindow_.UnregisterEventHandler(statisticsEventHandler_.get());
  mainWindow_.ReleaseWorkspaceController();
  pendingOpen_.reset();
  // The hook goes before the handler, and the static pointer is already null, so a key press
  // during teardown reports nothing.
  printScreenHook_.reset();
  statisticsEventHandler_.reset();
  customization_.reset();
}

void Mediator::HookPrintScreenStatistics() {
  if (s_statisticsEventHandler)
    s_statisticsEventHandler->TrackEventStringInternal(IStatisticsEventHandler::NAME_GET_SCREENSHOT, {});
}

void Mediator::ProcessCommandLine(int argc, char** argv) { ParseCommandLine(argc, argv, fileToOpen_, helpText_); }

// Returns false only for a parse error other than an unknown option, leaving file untouched. The
// file is the first positional or -i word that ExtensionFormatHelper accepts; if none is accepted,
// file keeps its earlier value.
bool Mediator::ParseCommandLine(int argc, char** argv, std::string& file, std::string& help) {
  std::vector<std::string> files;
  po::options_description description(tr("Allowed options").toStdString());
  description.add_options()("help,?", tr("show this message").toStdString().c_str())(
      "input-file,i", po::value<std::vector<std::string>>(&files), tr("input file").toStdString().c_str());
  po::positional_options_description positional;
  // A count of -1 sends every positional word to input-file.
  positional.add("input-file", -1);

  const auto keepHelp = [&] {
    std::ostringstream text;
    text << description;
    help = text.str();
  };
  try {
    po::variables_map variables;
    po::store(po::command_line_parser(argc, argv)
                  .options(description)
                  .positional(positional)
                  .style(COMMAND_LINE_STYLE)
                  .allow_unregistered()
                  .run(),
              variables);
    po::notify(variables);
    if (variables.count("help")) {
      keepHelp();
      VLOG(31) << "Show command line help";
    }
  } catch (const po::unknown_option& e) {
    keepHelp();
    VLOG(21) << "Unknown command line parameter: " << e.get_option_name();
  } catch (const std::exception& e) {
    LOG(WARNING) << e.what();
    return false;
  }

  for (const std::string& word : files) {
    // The check works on the decoded name, while file keeps the command line's own bytes.
    if (ExtensionFormatHelper::CanOpenFile(QFile::decodeName(QByteArray::fromStdString(word)))) {
      file = word;
      break;
    }
  }
  return true;
}

void Mediator::HandleMainWindowShow() {
  windowShown_ = true;
  OpenCommandLineFileWhenDue();
}

// With no help text there is nothing to wait for, since OpenCommandLineFileWhenDue ignores
// helpShown_ then.
void Mediator::HandleApplicationStarted() {
  if (helpText_.empty()) return;
  ShowCommandLineHelp(QString::fromStdString(helpText_));
  helpShown_ = true;
  OpenCommandLineFileWhenDue();
}

void Mediator::OpenCommandLineFileWhenDue() {
  // Only once: a later show must not reopen the file over the user's work. Asked for help, the
  // user reads it first; the open's busy cursor and events would otherwise run under the alert.
  if (fileToOpen_.empty() || commandLineFileOpened_ || !windowShown_) return;
  if (!helpText_.empty() && !helpShown_) return;
  // Set before the open so that a show arriving during the open's events does not start it a
  // second time.
  commandLineFileOpened_ = true;
  AddNativeFileToOpen(QByteArray::fromStdString(fileToOpen_));
}

// Newlines become '$' so that simplified(), which collapses every whitespace run including
// newlines, keeps the line breaks; e.g. "  -i [ --input-file ] arg   input file" becomes "-i [
// --input-file ] [filename] input file".
void Mediator::ShowCommandLineHelp(const QString& help) {
  QString text = help;
  text.replace(QLatin1Char('\n'), QLatin1Char('$'));
  text = text.simplified();
  text.replace(QLatin1String("arg"), QStringLiteral("[%1]").arg(tr("filename")));
  text.replace(QLatin1Char('$'), QLatin1Char('\n'));
  App::AlertBox alert(App::AlertBox::LEVEL_ALERT, QString(), text, QMessageBox::Ok, &mainWindow_,
                      Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  alert.setIconPixmap(QPixmap(QStringLiteral(":/Glimra/images/screamer_icon.png")));
  alert.exec();
}

// encodeName turns the path into the file system's bytes, so both slots queue the same form.
void Mediator::AddFileToOpen(const QString& path) { AddNativeFileToOpen(QFile::encodeName(path)); }

// While another open runs or a dialog is up, the path only waits in the queue; OpenWaiting takes
// it later.
void Mediator::AddNativeFileToOpen(const QByteArray& path) {
  waitingOpens_.push_back(path);
  OpenWaiting();
}

void Mediator::OpenWaiting() {
  if (opening_ || waitingOpens_.empty()) return;
  if (QApplication::activeModalWidget()) {
    if (!dialogWait_.isActive()) dialogWait_.start();
    return;
  }
  const QByteArray path = waitingOpens_.front();
  waitingOpens_.pop_front();
  // Held across Open so that a nested event loop, such as the save question, that delivers another
  // open only queues it.
  opening_ = true;
  try {
    Open(path.toStdString(), std::string());
  } catch (...) {
    LOG(WARNING) << "Cannot open " << path.toStdString() << ": " << boost::current_exception_diagnostic_information();
    // Failures are reported to the user and the queue goes on; an exception never leaves this
    // slot.
    mainWindow_.ShowOpenError(QFile::decodeName(path), boost::current_exception());
  }
  opening_ = false;
  // After the events this open left behind, the new image's saved state among them.
  if (!waitingOpens_.empty()) QMetaObject::invokeMethod(this, [this] { OpenWaiting(); }, Qt::QueuedConnection);
}

// An empty file name or session id falls through to the error without an exception. IsHeld's
// result is not used: it only gives a closing copy up to CLOSING_COPY_WAIT_MS to let go.
void Mediator::RestoreLastSession() {
  const App::ISettingsManager& settings = App::AppSettings();
  const std::string file = settings.GetString(Settings::Name(Settings::OPEN, Settings::FILE), std::string());
  const std::string session = settings.GetString(Settings::Name(Settings::SESSION, Settings::ID), std::string());
  try {
    if (file.empty() || session.empty()) {
      LOG(WARNING) << "There is no last session to restore";
    } else {
      // A copy that is closing writes its session and thumbnail and then lets go: that is waited
      // for. One that goes on working in the session keeps it, and the open refuses it.
      App::SessionFolderLock::IsHeld(App::Application::GetApplicationTemporaryFilesDir() + QString::fromStdString(session),
                                     CLOSING_COPY_WAIT_MS);
      Open(file, session);
      return;
    }
  } catch (...) {
    LOG(WARNING) << "Cannot restore the last session: " << boost::current_exception_diagnostic_information();
    mainWindow_.ShowOpenError(QString::fromStdString(file), boost::current_exception());
    return;
  }
  mainWindow_.ShowOpenError(QString::fromStdString(file));
}

void Mediator::Open(const std::string& path, const std::string& sessionId) {
  bool taken = false;
  bool openedAfresh = false;
  {
    // pendingOpen_ is moved out on the first open whatever happens, so the start's open is used at
    // most once.
    std::unique_ptr<WorkspaceController::PendingOpen> pending = std::move(pendingOpen_);
    // It is used only for a plain open of the same path with no engine factory set; a restore,
    // another path or a factory drops it and creates afresh.
    const bool begun = pending && sessionId.empty() && pending->Path() == path && !engineFactory_;
    if (!begun) pending.reset();
    const WorkspaceController::Pointer controller =
        begun ? WorkspaceController::Create(statisticsEventHandler_.get(), std::move(pending))
              : WorkspaceController::Create(statisticsEventHandler_.get(), path, sessionId, engineFactory_);
    taken = mainWindow_.SetWorkspaceController(controller);
    // The last session stays the kept document's when the user refused the new one.
    if (taken) controller->RememberAsLastSession();
    // A restore that the window took but whose session could not be restored opened the image
    // afresh, which the user is told.
    openedAfresh = taken && !sessionId.empty() && !controller->IsSessionRestored();
  }
  // Now the replaced document's session, or the refused new one, is held no more. A refused
  // restore keeps its session.
  if (taken || sessionId.empty()) WorkspaceController::ClearEarlierSessions();
  if (openedAfresh) mainWindow_.ShowSessionNotRestored();
}

void Mediator::HandlePreferencesDialog() {
  PreferencesDialog dialog(mainWindow_.GetLocaleMenu(), &mainWindow_,
                           Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                               Qt::WindowCloseButtonHint);
  // The dialog is modal, so the connection lasts only while exec runs.
  connect(&dialog, &PreferencesDialog::sendStatisticsChanged, statisticsEventHandler_.get(),
          &StatisticsEventHandler::setEnabled);
  dialog.exec();
}

void Mediator::OpenLink(int linkId) {
  // The URL is asked for as coming from the menu.
  const std::string url = Links().GetUrl(linkId, App::ILinksManager::URL_SRC_MENU);
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void Mediator::HandleFAQ() { OpenLink(App::ILinksManager::URL_FAQ); }

void Mediator::HandleContactSupport() { OpenLink(App::ILinksManager::URL_CONTACT_SUPPORT); }

void Mediator::HandleMoreLanguages() { OpenLink(App::ILinksManager::URL_MORE_LANGUAGES); }

void Mediator::HandleHelp() { OpenLink(App::ILinksManager::URL_HELP); }

void Mediator::HandleCheckForUpdates() { CheckForUpdates(false); }

void Mediator::HandleCheckForAutoUpdates() {
  // Automatic checks run only when the auto-update setting is on, its default coming from
  // ISettingsManager.
  if (App::Application::CurrentSettings().GetBool(App::ISettingsManager::KEY_AUTOUPDATE,
                                                  App::ISettingsManager::DEFAULT_AUTOUPDATE))
    CheckForUpdates(true);
}

void Mediator::CheckForUpdates(bool automatic) { App::UpdateManager::CheckForUpdates(&mainWindow_, automatic, {}); }

}  // namespace Glimra
}  // namespace Zentor
