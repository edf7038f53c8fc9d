/*
 * Runs the editor's main window. It wires the menus, shortcuts and buttons to the workspace, tool
 * and effect widgets, holds the current document's workspace controller, and asks before unsaved
 * changes are lost. Files, selections and prints go through replaceable dialog providers, and the
 * folders these start in come from the settings store. The constructor builds the form, connects
 * it, installs the ErrorPath handler that routes engine failures to ThrowInternal, and loads the
 * stored placement; the destructor removes that handler, writes the session and placement, then
 * drops the controller. The modified flag (set in HandleEventChangeToSaveInternal) and
 * saveRequested_ (set when a save starts) are shared by the save paths and the unsaved-changes
 * question.
 */
#include "UI/MainWindow.h"

#include "ui_MainWindow.h"

#include "Customization/Action.h"
#include "Customization/ExtensionFormatHelper.h"
#include "Customization/SettingsName.h"
#include "Engine/ErrorPath.h"
#include "Engine/PaintTools.h"
#include "GlimraCore/GlimraExceptions.h"
#include "Platform/AppShell/AboutBoxDialog.h"
#include "Platform/AppShell/AlertBox.h"
#include "Platform/AppShell/Application.h"
#include "Platform/Formats/IFormatCodec.h"
#include "Platform/QtGlue/ScreenPlacement.h"
#include "Platform/Translations/LocalizationManager.h"
#include "UI/DocumentDialogs.h"
#include "UI/IUIToolsControl.h"
#include "UI/PicturePrinter.h"
#include "UI/ProgressBar.h"
#include "UI/SaveFilePanel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/errinfo_file_name.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>
#include <stdexcept>
#include <thread>

namespace Zentor {
namespace Glimra {

// Icon that MakeQuestion puts on every question alert in place of the level's own icon.
const QString MainWindow::QUESTION_IMAGE = QStringLiteral(":/Glimra/question_icon.png");
// QT_TRANSLATE_NOOP only marks the text for extraction and yields it unchanged, so the constant
// holds the untranslated key; ThrowInternal translates it later through the "core" localization
// manager.
const char* const MainWindow::NOT_ENOUGH_MEMORY = QT_TRANSLATE_NOOP("core", "Not enough memory");
// Used by Classify both as the fallback description and as the key for a failure of unknown type.
const char* const MainWindow::UNKNOWN_ERROR = QT_TRANSLATE_NOOP("core", "Unknown error");

namespace {

// What the engine's SaveSession raises while an effect run holds the undo history.
const char* const EFFECT_RUNNING = "An effect is running";

// The engine's fixed failure descriptions a user can meet; they are message keys of the "core"
// domain, listed so that the translation files carry them. Descriptions built at run time (paths,
// damaged records) are not translated, but for the causes of a failed open or save: with the
// file's name taken out as %1 they are keys too, and so is their form with the detail after it as
// %2, and the details.
[[maybe_unused]] const char* const ENGINE_ALERTS[] = {
    QT_TRANSLATE_NOOP("core", "The folder containing temporary data is unavailable.\nPlease restart the program."),
    QT_TRANSLATE_NOOP("core", "Crop settings incomplete."),
    QT_TRANSLATE_NOOP("core", "Crop selection out of range."),
    QT_TRANSLATE_NOOP("core", "An effect is running"),
    QT_TRANSLATE_NOOP("core", "No selection was given."),
    QT_TRANSLATE_NOOP("core", "Please select an object or area."),
    QT_TRANSLATE_NOOP("core", "The selected area is too large to erase."),
    QT_TRANSLATE_NOOP("core", "The selection has wrong size."),
    QT_TRANSLATE_NOOP("core", "The selection could not be resized"),
    QT_TRANSLATE_NOOP("core", "The session has no current picture"),
    QT_TRANSLATE_NOOP("core", "There is no picture to save"),
    QT_TRANSLATE_NOOP("core", "There is no picture to crop"),
    QT_TRANSLATE_NOOP("core", "There is no picture to paint on"),
    QT_TRANSLATE_NOOP("core", "There is no picture to clone from"),
    QT_TRANSLATE_NOOP("core", "There is no picture to blend onto"),
    QT_TRANSLATE_NOOP("core", "There is no picture to apply the effect to"),
    QT_TRANSLATE_NOOP("core", "The picture cannot be encoded in the chosen format"),
    QT_TRANSLATE_NOOP("core", "No encoder for the save settings"),
    QT_TRANSLATE_NOOP("core", "The encoder gave no data"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is not a regular file"),
    QT_TRANSLATE_NOOP("core", "Cannot open \"%1\": Permission denied"),
    QT_TRANSLATE_NOOP("core", "Cannot open \"%1\": No such file or directory"),
    QT_TRANSLATE_NOOP("core", "Cannot open \"%1\": %2"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is too large to open: %2"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is not a picture"),
    QT_TRANSLATE_NOOP("core", "Out of memory"),
    QT_TRANSLATE_NOOP("core", "Cannot write file \"%1\": %2"),
    QT_TRANSLATE_NOOP("core", "Cannot create file \"%1\": %2"),
    QT_TRANSLATE_NOOP("core", "Cannot replace file \"%1\": %2"),
    QT_TRANSLATE_NOOP("core", "Cannot write into the folder of \"%1\": %2"),
    QT_TRANSLATE_NOOP("core", "No space left on device"),
    QT_TRANSLATE_NOOP("core", "File too large"),
    QT_TRANSLATE_NOOP("core", "Disk quota exceeded"),
    QT_TRANSLATE_NOOP("core", "Permission denied"),
    QT_TRANSLATE_NOOP("core", "Read-only file system"),
    QT_TRANSLATE_NOOP("core", "No such file or directory"),
    QT_TRANSLATE_NOOP("core", "Is a directory"),
    QT_TRANSLATE_NOOP("core", "No file name was given"),
    QT_TRANSLATE_NOOP("core", "\"%1\" has no file name"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is read-only"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is not a regular file"),
    QT_TRANSLATE_NOOP("core", "\"%1\" has other hard links; saving would separate it from them"),
};

// Icon for alerts whose level is not the default one; only ThrowInternal uses it.
const char* const SCREAMER_IMAGE = ":/Glimra/screamer_icon.png";
// Name of a dynamic property; a control that carries it as a true bool is left out of the
// uiControlUsed reporting set up in ConnectControlUse.
const char* const INTERACTION = "interaction";

// Every window setting name is made here, so the names that LoadSettings reads are the same ones
// that SaveSettings writes.
std::string Key(const std::string& word) { return Settings::Name("MainWindow", word); }

// The application's current settings manager; every read and write of settings in this file goes
// through it.
App::ISettingsManager& Store() { return App::Application::CurrentSettings(); }

// Start folder of the open dialogs when no usable folder is stored.
QString PicturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

// The stored folder of a file dialog; one removed since, or a damaged value, gives the fallback
// instead of a dialog in the program's working folder.
QString StoredFolder(const std::string& key, const QString& fallback) {
  // The fallback doubles as the default of the read, so an absent key returns the fallback itself,
  // and the first test below accepts it without looking at the disk.
  const QString folder = QString::fromStdString(Store().GetString(key, fallback.toStdString()));
  // A stored value passes only if it is absolute and is an existing folder. For example, "pics"
  // (relative), or a folder deleted since it was stored, logs a warning and gives the fallback.
  if (folder == fallback || (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())) return folder;
  LOG(WARNING) << "The stored folder " << key << " (" << folder.toStdString() << ") does not exist; "
               << fallback.toStdString() << " is used";
  return fallback;
}

// The settings store takes byte vectors; this and FromBytes convert to and from the QByteArray
// that saveGeometry and saveState use.
std::vector<uint8_t> ToBytes(const QByteArray& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

QByteArray FromBytes(const std::vector<uint8_t>& bytes) {
  // QByteArray takes char data and a qsizetype length, hence the reinterpret and the cast; the
  // bytes are copied.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool MarkedAsInteraction(const QObject* object) {
  const QVariant value = object->property(INTERACTION);
  // Only a real bool that is true counts; a property set to the string "true" or to the integer 1
  // leaves the control reported.
  return value.typeId() == QMetaType::Bool && value.toBool();
}

// A question alert's buttons carry no role of their own; the hidden empty reject button makes Esc
// answer like the cautious choice.
void AddEscapeButton(App::AlertBox& box) {
  // An empty text makes the button invisible in content, and hiding it takes it out of the layout;
  // Esc still clicks it, so clickedButton() then matches none of the caller's buttons.
  QPushButton* escape = box.addButton(QString(), QMessageBox::RejectRole);
  escape->hide();
  // Without this, a box whose buttons all have NoRole gives Esc no button to answer with.
  box.setEscapeButton(escape);
}

// A menu whose entries are all hidden would open empty; it is hidden itself. True when it stays.
bool HideIfEmpty(QMenu* menu) {
  bool shown = false;
  for (QAction* action : menu->actions()) {
    // Hidden entries and separators never count; a menu holding only a separator and a hidden
    // action is therefore hidden.
    if (!action->isVisible() || action->isSeparator()) continue;
    // A submenu counts only if it keeps something to show; the recursive call has already hidden
    // an empty submenu's own entry.
    if (!action->menu() || HideIfEmpty(action->menu())) shown = true;
  }
  // The menu hides its own entry in its parent, so the caller does not need to hide it.
  if (!shown) menu->menuAction()->setVisible(false);
  return shown;
}

// For work done while the program ends, where no one may be there to read an alert.
template <typename Work>
void LogFailure(const Work& work) {
  try {
    // Every exception is caught here, so nothing escapes into the destructor or into the session
    // manager's signal that calls this.
    work();
  } catch (const Zentor::Exception& e) {
    // Tried before std::exception so that the engine's own description, not what(), is logged.
    LOG(ERROR) << GetDescription(e);
  } catch (const std::exception& e) {
    LOG(ERROR) << e.what();
  } catch (...) {
    LOG(ERROR) << "Unknown error";
  }
}

// The caller owns the returned box; every caller wraps it in a unique_ptr. NoButton leaves the
// buttons to the caller.
App::AlertBox* MakeQuestion(QWidget* parent, const QString& text) {
  // The class's own context spelled out: lupdate files a tr() outside the class under another.
  auto* box = new App::AlertBox(App::AlertBox::LEVEL_NOTICE,
                                QCoreApplication::translate("Zentor::Glimra::MainWindow", "Attention"), text,
                                QMessageBox::NoButton, parent);
  box->setIconPixmap(QPixmap(MainWindow::QUESTION_IMAGE));
  return box;
}

// Whether the user lets the file at path, which exists, be replaced; No and Esc keep it.
bool MayReplace(QWidget* parent, const QString& path) {
  // The save panel's question, in its own context, where it is translated.
  const QString text = QCoreApplication::translate("Zentor::Glimra::SaveFileDialog",
                                                   "%1 already exists.\nDo you want to replace it?");
  // The question names only the file's last component, not its folder.
  std::unique_ptr<App::AlertBox> box(MakeQuestion(parent, text.arg(QFileInfo(path).fileName())));
  box->addButton(QCoreApplication::translate("Zentor::Glimra::MainWindow", "No"), QMessageBox::NoRole);
  // Both buttons get NoRole so that neither becomes the Esc or default target by role; the answer
  // is read from clickedButton() rather than from exec()'s return value.
  const QPushButton* yes =
      box->addButton(QCoreApplication::translate("Zentor::Glimra::MainWindow", "Yes"), QMessageBox::NoRole);
  AddEscapeButton(*box);
  box->exec();
  // No, Esc (through the hidden button) and closing the box all leave clickedButton() different
  // from yes, so all of them keep the file.
  return box->clickedButton() == yes;
}

// What ThrowInternal needs from one failure: the alert level, the key to translate and show (empty
// means log only), and the text for the log.
struct Failure {
  int level;
  std::string key;
  std::string log;
};

int AlertLevel(const GlimraException& e) {
  const ExceptionLevelIDs* level = boost::get_error_info<TagLevelID>(e);
  // A GlimraException with no level attached, or with a level not listed below, gets the default
  // alert.
  if (!level) return App::AlertBox::LEVEL_DEFAULT;
  switch (*level) {
    case LEVEL_ALERT: return App::AlertBox::LEVEL_ALERT;
    case LEVEL_NOTICE: return App::AlertBox::LEVEL_NOTICE;
    default: return App::AlertBox::LEVEL_DEFAULT;
  }
}

Failure Classify(const boost::exception_ptr& error) {
  try {
    // Rethrowing lets the catch clauses sort the failure by type; the first clause that matches
    // wins, so the specific engine types are tried before Zentor::Exception and std::exception.
    boost::rethrow_exception(error);
  } catch (const GlimraException& e) {
    const std::string key = GetDescription(e, MainWindow::UNKNOWN_ERROR);
    // The engine's description is both the key shown (translated if the catalog has it) and the
    // log text.
    return {AlertLevel(e), key, key};
  } catch (const Core::MemoryException& e) {
    // The user sees the fixed memory text while the log keeps the engine's own description, which
    // may be more detailed.
    return {App::AlertBox::LEVEL_DEFAULT, MainWindow::NOT_ENOUGH_MEMORY, GetDescription(e, MainWindow::NOT_ENOUGH_MEMORY)};
  } catch (const Zentor::Exception& e) {
    const std::string key = GetDescription(e, MainWindow::UNKNOWN_ERROR);
    return {App::AlertBox::LEVEL_DEFAULT, key, key};
  } catch (const std::bad_alloc& e) {
    // The what() text of bad_alloc only goes to the log; the alert uses the fixed memory key.
    return {App::AlertBox::LEVEL_DEFAULT, MainWindow::NOT_ENOUGH_MEMORY, e.what()};
  } catch (const std::exception& e) {
    // A plain exception's what() text serves as the key, so it is shown translated only if the
    // "core" catalog happens to hold it.
    return {App::AlertBox::LEVEL_DEFAULT, e.what(), e.what()};
  } catch (...) {
    // Nothing to say about it but that it happened; the diagnostic text goes to the log.
    return {App::AlertBox::LEVEL_DEFAULT, MainWindow::UNKNOWN_ERROR, MainWindow::UNKNOWN_ERROR};
  }
}

// The cause of a failure that names its file (an open that could not reach the file, a save that
// could not write it), translated; empty for a failure that names none, such as a file that is no
// picture.
QString FileFailureCause(const boost::exception_ptr& error) {
  // A null pointer would make rethrow_exception throw something else; it is answered as "no cause"
  // at once.
  if (!error) return QString();
  try {
    boost::rethrow_exception(error);
  } catch (const Zentor::Exception& e) {
    // The file name that the engine attached with boost's errinfo_file_name; this is the only way
    // a description is known to name a file.
    const std::string* file = boost::get_error_info<boost::errinfo_file_name>(e);
    const std::string* text = boost::get_error_info<TagDescription>(e);
    // Without a file name, with an empty one, or without a description, there is nothing to turn
    // into a key.
    if (!file || file->empty() || !text) return QString();
    std::string key = *text;
    // Each occurrence of the name becomes "%1", and the search resumes just after the two inserted
    // characters. For example, Cannot open "/tmp/a.png": Permission denied, with file /tmp/a.png,
    // becomes Cannot open "%1": Permission denied, which is one of the keys listed above.
    for (size_t at = key.find(*file); at != std::string::npos; at = key.find(*file, at + 2)) {
      key.replace(at, file->size(), "%1");
    }
    // A description that does not contain the name is not a known key form, so the caller's
    // generic text is used instead.
    if (key == *text) return QString();
    const Core::LocalizationManagerPtr translator = Core::GetLocalizationManagerForDomain("core");
    // decodeName converts from the file system's local 8-bit encoding, so a name with non-ASCII
    // characters displays as it reads on disk.
    const QString name = QFile::decodeName(QByteArray::fromStdString(*file));
    // Translate returns the key itself when the catalog has no entry; the test below relies on
    // that.
    const std::string cause = translator->Translate(key);
    // A cause with no translation of its own whose detail follows the file's name ("... is too
    // large to open: <why>") is translated as its form and its detail.
    const size_t colon = key.find(": ", key.find("%1"));
    // For example, with the key "%1" is too large to open: Out of memory and no entry of its own,
    // the form "%1" is too large to open: %2 and the detail Out of memory are translated
    // separately. A second "%1" after the colon means the name repeats inside the detail, and that
    // case is not split.
    if (cause == key && colon != std::string::npos && key.find("%1", colon) == std::string::npos) {
      const QString form = QString::fromStdString(translator->Translate(key.substr(0, colon) + ": %2"));
      const QString detail = QString::fromStdString(translator->Translate(key.substr(colon + 2)));
      return form.arg(name, detail);
    }
    // Either the key's translation or, with no entry, the key itself, with the file name put in
    // for %1.
    return QString::fromStdString(cause).arg(name);
  } catch (...) {
  }
  return QString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      ui(new Ui_MainWindow()),
      dialogs_(std::make_unique<DocumentDialogs>()),
      savePanel_(std::make_unique<SaveFilePanel>()) {
  // The form must be built before anything below touches ui members.
  ui->setupUi(this);

  ui->socialWidget->hide();
  Action::parse(ui->menubar);
  // Both theme menus lose all their entries; the HideIfEmpty pass below then hides them.
  for (QMenu* menu : {ui->menu_Theme, ui->menuTheme}) {
    for (QAction* action : menu->actions()) action->setVisible(false);
  }
  for (QAction* action : ui->menubar->actions()) {
    // Only visible top-level menus are checked; HideIfEmpty reaches the nested ones by recursion.
    if (action->isVisible() && action->menu()) HideIfEmpty(action->menu());
  }

  // A QActionGroup is exclusive by default, so checking one tool entry unchecks the others in the
  // menu.
  toolGroup_ = new QActionGroup(this);
  for (QAction* action : {ui->actionBrush, ui->actionLasso, ui->actionWand, ui->actionClear, ui->actionClone}) {
    toolGroup_->addAction(action);
  }

  Connect();

  // Without a tools control, the erase and selection actions are not handed to any widget.
  if (IUIToolsControl* tools = ui->workspaceWidget->GetUIToolsControl()) {
    tools->SetStartEraseUIAction(ui->actionStart_Erasing);
    tools->SetClearSelectionUIAction(ui->actionClear_selection);
    tools->SetSaveSelectionUIAction(ui->actionSave_selection);
    tools->SetResetAllChangesUIAction(ui->actionResetAllChanges);
    tools->SetResizeSelectionActions(ui->actionIncrease_Selection, ui->actionDecrease_Selection);
  }
  ui->workspaceWidget->SetFileInfoUIAction(ui->actionFile_information);
  ui->undoWidget->SetUndoUIActions(ui->actionUndo, ui->actionRedo);
  // Undo and redo runs use the workspace's progress bar as their run dialog.
  ui->undoWidget->SetRunDialog(ui->workspaceWidget->GetProgressBar());
  // Both panels stay hidden until SetWorkspaceController shows them, once a document is there.
  ui->undoWidget->hide();
  ui->simpleEffectsWidget->hide();

  // Runs after Connect and after the form is complete, because it connects only the children that
  // exist at this moment; controls added later are not reported.
  ConnectControlUse();
  // Ending the desktop session, the session manager may end the program without a close that it
  // could answer (its save question would wait for a display that goes): the session is kept first.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { KeepSession(); });
  // Failures passed to ErrorPath::ReportCurrent anywhere in this window end in ThrowInternal; the
  // destructor removes the handler before the window goes.
  ErrorPath::SetHandler([this](boost::exception_ptr error) { ThrowInternal(error); });

  // Last, because LoadSettings may call adjustSize, which needs the finished form.
  LoadSettings();
}

MainWindow::~MainWindow() {
  // Cleared first, so that a failure while saving below cannot call into a window that is being
  // destroyed.
  ErrorPath::SetHandler(nullptr);
  // SaveSettings writes the session through the controller, so it must run before the controller
  // is reset.
  LogFailure([this] { SaveSettings(); });
  controller.reset();
  delete ui;
}

void MainWindow::Connect() {
  connect(ui->openButton, &QAbstractButton::clicked, this, &MainWindow::BrowseToOpenFile);
  // The menu entry clicks the button instead of opening the dialog itself, so that the button's
  // clicked connections (the dialog and the usage report) run exactly as for a mouse click;
  // animateClick emits clicked after a short visual press.
  connect(ui->actionOpen, &QAction::triggered, ui->openButton, [this] { ui->openButton->animateClick(); });
  // The Save entry likewise goes through the button, which runs OnSaveClicked and then
  // SaveOverwrite.
  connect(ui->actionSave, &QAction::triggered, ui->saveButton, [this] { ui->saveButton->animateClick(); });
  connect(ui->saveButton, &QAbstractButton::clicked, this, &MainWindow::OnSaveClicked);
  // Save As reaches its statistics slot here and its command at the end of this method, in that
  // order.
  connect(ui->actionSave_as, &QAction::triggered, this, &MainWindow::OnSaveClicked);
  connect(ui->actionPrint, &QAction::triggered, this, &MainWindow::OnPrintClicked);
  connect(ui->actionOpen_selection, &QAction::triggered, this, &MainWindow::BrowseToOpenSelection);
  connect(ui->actionSave_selection, &QAction::triggered, this, &MainWindow::BrowseToSaveSelection);
  connect(new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_2), this), &QShortcut::activated, this,
          &MainWindow::BrowseToOpenSelection);
  connect(new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_1), this), &QShortcut::activated, this,
          &MainWindow::BrowseToSaveSelection);
  // Alt+X goes through OnQuit, which asks about unsaved changes and closes every window, not just
  // this one.
  connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this), &QShortcut::activated, this, &MainWindow::OnQuit);

  // The application menu on macOS, its twins elsewhere.
  for (QAction* about : {ui->action_About, ui->actionAbout})
    connect(about, &QAction::triggered, this, &MainWindow::OnAbout);
  for (QAction* updates : {ui->action_Check_for_Updates, ui->actionCheck_for_Updates})
    connect(updates, &QAction::triggered, this, &MainWindow::checkForUpdateRequested);
  for (QAction* preferences : {ui->action_Preferences, ui->actionPreferences})
    connect(preferences, &QAction::triggered, this, &MainWindow::showPreferencesDialog);
  // Quit entries call close, so they go through closeEvent and the same unsaved-changes question
  // as the window's close button.
  for (QAction* quit : {ui->action_Quit, ui->actionExit}) connect(quit, &QAction::triggered, this, &QWidget::close);

  connect(ui->actionFAQ, &QAction::triggered, this, &MainWindow::faqRequested);
  connect(ui->actionContact_Support, &QAction::triggered, this, &MainWindow::contactSupport);
  connect(ui->actionHelp_Topics, &QAction::triggered, this, &MainWindow::needHelp);
  connect(ui->actionZentor_Forum, &QAction::triggered, this, [] {
    // Without an application instance there is no link to open, and the entry does nothing.
    if (App::Application* application = App::Application::Instance()) {
      QDesktopServices::openUrl(QUrl(QString::fromStdString(
          application->GetUrl(App::ILinksManager::URL_ZENTOR_FORUM, App::ILinksManager::URL_SRC_MENU))));
    }
  });
  // saveEnabled comes from HandleEventChangeToSaveInternal and enables or disables the Save entry
  // and button together.
  connect(this, &MainWindow::saveEnabled, ui->actionSave, &QAction::setEnabled);
  connect(this, &MainWindow::saveEnabled, ui->saveButton, &QWidget::setEnabled);

  WorkspaceWidget* page = ui->workspaceWidget;
  connect(ui->actionZoom_in, &QAction::triggered, page, &WorkspaceWidget::ZoomIn);
  connect(ui->actionZoom_out, &QAction::triggered, page, &WorkspaceWidget::ZoomOut);
  connect(ui->actionActual_size, &QAction::triggered, page, &WorkspaceWidget::ScaleToOrigin);
  connect(ui->actionFit_to_screen, &QAction::triggered, page, &WorkspaceWidget::ScaleToFit);
  connect(page, &WorkspaceWidget::scaleEnabled, this, &MainWindow::OnScaleEnabled);
  connect(page, &WorkspaceWidget::openFile, this, &MainWindow::openNativeFile);
  connect(page, &WorkspaceWidget::restoreLastSession, this, &MainWindow::restoreLastSession);
  connect(page, &WorkspaceWidget::browseFile, this, &MainWindow::BrowseToOpenFile);

  if (IUIToolsControl* tools = page->GetUIToolsControl()) {
    const std::pair<QAbstractButton*, QAction*> clickedTools[] = {{tools->GetBrushControl(), ui->actionBrush},
                                                                  {tools->GetWandControl(), ui->actionWand},
                                                                  {tools->GetEraseControl(), ui->actionClear},
                                                                  {tools->GetCloneControl(), ui->actionClone}};
    for (const auto& [button, action] : clickedTools) {
      // clicked carries the new checked state. Setting it on the other side emits toggled, not
      // clicked or triggered, so the two connections cannot ping-pong.
      connect(button, &QAbstractButton::clicked, action, &QAction::setChecked);
      connect(action, &QAction::triggered, button, &QAbstractButton::setChecked);
    }
    // The lasso button also turns on through the lasso pop-up, without a click.
    connect(tools->GetLassoControl(), &QAbstractButton::toggled, ui->actionLasso, &QAction::setChecked);
    // The action only drives the button; the button's state comes back through toggled above,
    // which fires for any change.
    connect(ui->actionLasso, &QAction::triggered, tools->GetLassoControl(), &QAbstractButton::setChecked);
  }

  SimpleEffectsWidget* effects = ui->simpleEffectsWidget;
  const std::pair<QAction*, QAbstractButton*> effectActions[] = {
      {ui->actionRotate, effects->GetRotateControl()},
      {ui->actionFlip_Horizontally, effects->GetHorizontalFlipControl()},
      {ui->actionFlip_Vertically, effects->GetVerticalFlipControl()},
      {ui->actionMagic_Enhance, effects->GetMagicEnhanceControl()},
      {ui->actionImage_Size, effects->GetResizeImageControl()},
      {ui->actionCrop, effects->GetCropImageControl()}};
  for (const auto& [action, control] : effectActions) {
    QAbstractButton* button = control;  // clang before 16 cannot capture a structured binding
    // The effect runs through its button's own handling, as if the user had clicked it in the
    // effects panel.
    connect(action, &QAction::triggered, button, [button] { button->animateClick(); });
  }
  connect(effects, &SimpleEffectsWidget::effectCanceled, this, &MainWindow::OnEffectCanceled);
  // Reacts only when the crop button turns on; turning it off changes nothing here.
  connect(effects->GetCropImageControl(), &QAbstractButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    // The checked tool entry in the menu is cleared, so no tool shows as active while cropping.
    if (QAction* tool = toolGroup_->checkedAction()) tool->setChecked(false);
  });

  // Statistics first, then the command.
  connect(ui->saveButton, &QAbstractButton::clicked, this, &MainWindow::SaveOverwrite);
  connect(ui->actionSave_as, &QAction::triggered, this, &MainWindow::BrowseToSaveFile);
}

void MainWindow::ConnectControlUse() {
  // Every button child is reported as a use when clicked, unless it is marked with the interaction
  // property.
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (!MarkedAsInteraction(button)) connect(button, &QAbstractButton::clicked, this, &MainWindow::uiControlUsed);
  }
  // Undo and Redo report their use when their buttons' clicks land, after the engine has ended an
  // outline under way: an outline cancelled at the trigger would leave the undo nothing of its own
  // to take back, and it would take back the step before.
  const QAction* const reportedByButton[] = {ui->actionUndo, ui->actionRedo};
  for (QAction* action : findChildren<QAction*>()) {
    // std::count over the two-element list is non-zero for Undo and Redo, which are skipped here;
    // their buttons' clicks report them instead.
    if (MarkedAsInteraction(action) || std::count(std::begin(reportedByButton), std::end(reportedByButton), action))
      continue;
    connect(action, &QAction::triggered, this, &MainWindow::uiControlUsed);
  }
  for (QAbstractSlider* slider : findChildren<QAbstractSlider*>()) {
    // Scroll bars never report; other sliders report once at the press of a drag, so keyboard and
    // wheel changes do not report.
    if (!qobject_cast<QScrollBar*>(slider) && !MarkedAsInteraction(slider))
      connect(slider, &QAbstractSlider::sliderPressed, this, &MainWindow::uiControlUsed);
  }
  // Every use reported above also reaches the workspace widget.
  connect(this, &MainWindow::uiControlUsed, ui->workspaceWidget, &WorkspaceWidget::uiControlUsed);
}

// The language menu stays owned by the form.
QMenu* MainWindow::GetLocaleMenu() const { return ui->menuLanguage; }

// Replaces the providers made in the constructor; the old one is destroyed. The browse methods
// dereference dialogs_ and savePanel_ without a check, so neither may be set to null.
void MainWindow::SetDocumentDialogs(std::unique_ptr<IDocumentDialogs> dialogs) { dialogs_ = std::move(dialogs); }

void MainWindow::SetSaveFilePanel(std::unique_ptr<ISaveFilePanel> panel) { savePanel_ = std::move(panel); }

void MainWindow::Debug() {
  // Without a document there is nothing to forward; engine failures go to the alert path.
  if (!controller) return;
  try {
    controller->Debug();
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

// ---- Window events, title and placement ----

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::ShowToParent) {
    // LoadSettings only records the maximized state; it is applied at the first show and then
    // cleared, so later shows keep whatever state the user chose.
    if (startMaximized) {
      startMaximized = false;
      showMaximized();
    }
    emit showToParent();
  } else if (event->type() == QEvent::WindowTitleChange) {
    // Any change of the title is brought back to the customization's title.
    UpdateWindowTitle();
  }
  return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // The form's texts are retranslated before the title and the customized controls are brought up
  // to date.
  ui->retranslateUi(this);
  // The form's retranslation resets Exit's shortcut to its own; the parser adds the quit keys back.
  Action::parse(ui->actionExit);
  UpdateWindowTitle();
  if (App::Application* application = App::Application::Instance()) {
    // The customization manager adjusts the controls again after each retranslation and each show,
    // since both can bring back the form's own texts.
    if (const App::CustomizationManagerPtr customization = application->GetCustomizationManager())
      customization->UpdateControls(window());
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (App::Application* application = App::Application::Instance()) {
    if (const App::CustomizationManagerPtr customization = application->GetCustomizationManager())
      customization->UpdateControls(window());
  }
}

void MainWindow::UpdateWindowTitle() {
  App::Application* application = App::Application::Instance();
  const App::CustomizationManagerPtr customization = application ? application->GetCustomizationManager() : nullptr;
  // Without an application instance or a customization manager, the title and icon stay as the
  // form set them.
  if (!customization) return;
  setWindowIcon(QIcon(customization->GetApplicationIcon()));
  const QString title = QString::fromStdString(customization->GetApplicationTitle());
  // Setting the title raises the title-change event that leads here again.
  if (title != windowTitle()) setWindowTitle(title);
}

void MainWindow::LoadSettings() {
  App::ISettingsManager& store = Store();
  const QByteArray geometry = FromBytes(store.GetBytes(Key(Settings::GEOMETRY), {}));
  // Nothing stored, as on a first start: the window takes its natural size.
  if (geometry.isEmpty()) {
    adjustSize();
  } else {
    restoreGeometry(geometry);
    // The normal (unmaximized) geometry gives the defaults for the separate placement keys, which
    // override the restored geometry when they fit.
    const QRect r = normalGeometry();
    // The X key holds the top edge and the Y key the left one; Width holds the height and Height
    // the width. SaveSettings writes them the same way.
    const int64_t top = store.GetInt64(Key(Settings::OFFSET_X), r.top());
    const int64_t left = store.GetInt64(Key(Settings::OFFSET_Y), r.left());
    const int64_t height = store.GetInt64(Key(Settings::WIDTH), r.height());
    const int64_t width = store.GetInt64(Key(Settings::HEIGHT), r.width());
    // Applied at the first show by event(), not here.
    startMaximized = store.GetBool(Key(Settings::MAXIMIZED), isMaximized());
    // A stored zero width or height means no usable placement, and the restored geometry stays.
    if (width != 0 && height != 0) {
      // Checked before the narrowing to int: a damaged size must not become a huge window.
      if (Gui::LiesOnScreens(left, top, width, height)) {
        setGeometry(int(left), int(top), int(width), int(height));
      } else {
        LOG(WARNING) << "The stored window placement " << width << "x" << height << " at " << left << "," << top
                     << " does not fit on the screens; it is not used";
      }
    }
  }
  const QByteArray state = FromBytes(store.GetBytes(Key(Settings::STATE), {}));
  // Version 0 must match the saveState(0) in SaveSettings, or restoreState refuses the data.
  if (!state.isEmpty()) restoreState(state, 0);
}

void MainWindow::WriteSession() const {
  // The loop's increment sets stopped after the first pass, so the effect is stopped only once;
  // each later pass only waits 10 ms and tries again.
  for (bool stopped = false;; stopped = true) {
    try {
      controller->SaveSession();
      return;
    } catch (const GlimraException& e) {
      // Only the "effect is running" refusal, matched by its exact description, is retried; every
      // other failure goes to the caller.
      if (GetDescription(e) != EFFECT_RUNNING) throw;
    }
    if (!stopped) {
      LOG(WARNING) << "Closing during an effect run: stopping it before the session is written";
      ui->workspaceWidget->StopEffect();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void MainWindow::SaveSettings() const {
  // Without a document there is no session, and only the placement is stored.
  if (controller) WriteSession();
  App::ISettingsManager& store = Store();
  store.SetBytes(Key(Settings::GEOMETRY), ToBytes(saveGeometry()));
  store.SetBytes(Key(Settings::STATE), ToBytes(saveState(0)));
  const QRect r = normalGeometry();
  store.SetInt64(Key(Settings::OFFSET_X), r.top());
  store.SetInt64(Key(Settings::OFFSET_Y), r.left());
  store.SetInt64(Key(Settings::WIDTH), r.height());
  store.SetInt64(Key(Settings::HEIGHT), r.width());
  store.SetBool(Key(Settings::MAXIMIZED), isMaximized());
}

// ---- The document ----

bool MainWindow::SetWorkspaceController(const WorkspaceControllerPtr& newController) {
  // No controller, or Cancel in the unsaved-changes question, keeps the current document and
  // returns false.
  if (!newController || !DiscardUnsavedChanges()) return false;
  controller = newController;

  ui->workspaceWidget->SetWorkspaceController(controller);
  ui->undoWidget->SetUndoEngine(controller->GetUndoEngine());
  ui->simpleEffectsWidget->SetPaintTools(QPointer<PaintTools>(controller->GetPaintTools()));

  // The undo widget is registered before this window, in that order.
  controller->RegisterDrawerEventHandler(ui->undoWidget);
  controller->RegisterCoreEventHandler(this);
  controller->RegisterDrawerEventHandler(this);

  // The entries and panels below need a document; they stay enabled from now on.
  ui->actionSave_as->setEnabled(true);
  ui->actionPrint->setEnabled(true);
  ui->actionFile_information->setEnabled(true);
  ui->undoWidget->show();
  ui->simpleEffectsWidget->show();
  ui->menuSelection_tools->setEnabled(true);
  ui->menuTransformation->setEnabled(true);
  ui->actionMagic_Enhance->setEnabled(true);
  ui->actionImage_Size->setEnabled(true);
  return true;
}

void MainWindow::KeepSession() {
  // Runs both at the desktop session's end and when the document is released.
  if (!controller) return;
  LogFailure([this] {
    // An outline under way is closed as any other control closes it, so that the session holds
    // it however the program ends, not only after Quit from the menu.
    emit uiControlUsed();
    WriteSession();
  });
}

void MainWindow::ReleaseWorkspaceController() {
  // The document goes before the window: its session is written now, or the next start has no
  // last session to restore.
  KeepSession();
  // The undo panel is detached before the workspace lets go of the controller, and the last
  // reference here is dropped after both.
  ui->undoWidget->SetUndoEngine(nullptr);
  ui->workspaceWidget->ReleaseWorkspaceController();
  controller.reset();
}

bool MainWindow::DiscardUnsavedChanges() {
  // Without unsaved changes, nothing is asked and the document may go.
  if (!modified) return true;
  std::unique_ptr<App::AlertBox> box(MakeQuestion(
      this, tr("<b>Would you like to save changes?</b><br>All unsaved changes will be lost.")));
  // All three choices have NoRole and Esc clicks the hidden button, so Cancel, Esc and closing the
  // box all leave result false.
  QPushButton* save = box->addButton(tr("Save"), QMessageBox::NoRole);
  box->addButton(tr("Cancel"), QMessageBox::NoRole);
  QPushButton* discard = box->addButton(tr("Don't Save"), QMessageBox::NoRole);
  AddEscapeButton(*box);

  bool result = false;
  connect(save, &QAbstractButton::clicked, this, [this, &result] {
    // Cleared first, so that only a save started during this click can set it again.
    saveRequested_ = false;
    // click() is synchronous: OnSaveClicked and SaveOverwrite, with its own question, run before
    // it returns.
    ui->saveButton->click();
    // The engine reports the saved state and its failures through the forwarders.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Only a save that was made and succeeded lets the document go.
    result = saveRequested_ && !modified;
  });
  // The lambdas hold result by reference; this is sound because exec() is modal and returns before
  // result goes out of scope.
  connect(discard, &QAbstractButton::clicked, this, [&result] { result = true; });
  box->exec();
  return result;
}

void MainWindow::ShowOpenError(const QString& path, const boost::exception_ptr& cause) {
  // Both parts are escaped, because the alert text is rich text and a name such as a<b>.png must
  // show as typed.
  const QString name = QFileInfo(path).fileName().toHtmlEscaped();
  const QString reason = FileFailureCause(cause).toHtmlEscaped();
  // A cause that names the file replaces the generic "corrupted or unsupported" sentence.
  const QString text =
      reason.isEmpty()
          ? tr("<b>Could not open the file '%1'.</b><br>The image is corrupted or in an unsupported file format.").arg(name)
          : tr("<b>Could not open the file '%1'.</b><br>%2").arg(name, reason);
  App::AlertBox::exec(App::AlertBox::LEVEL_DEFAULT, QString(), text, QMessageBox::Ok, this);
}

void MainWindow::ShowSessionNotRestored() {
  App::AlertBox::exec(App::AlertBox::LEVEL_DEFAULT, QString(),
                      tr("The last session could not be restored; the picture was opened as saved."), QMessageBox::Ok,
                      this);
}

void MainWindow::HandleEventChangeToSaveInternal(bool changed) {
  // This flag is what DiscardUnsavedChanges reads to decide whether to ask.
  modified = changed;
  emit saveEnabled(changed);
}

void MainWindow::OnScaleEnabled(IScalableView::ScalePolicyFlags flags) {
  ui->actionZoom_in->setEnabled(flags.testFlag(IScalableView::SCALE_UP));
  ui->actionZoom_out->setEnabled(flags.testFlag(IScalableView::SCALE_DOWN));
  // Empty flags disable both; with only SCALE_UP, for example, zoom in, actual size and fit are
  // enabled and zoom out is not.
  ui->actionActual_size->setEnabled(flags != IScalableView::ScalePolicyFlags());
  ui->actionFit_to_screen->setEnabled(flags != IScalableView::ScalePolicyFlags());
}

void MainWindow::BrowseToOpenFile() {
  const QString filter = ExtensionFormatHelper::GetExtFilterForOpenDialog({Conf::IFormatFile::GROUP_ALL_IMAGES});
  QString selected = ExtensionFormatHelper::GetExtFilterForGroup(Conf::IFormatFile::GROUP_ALL_IMAGES);
  // The open folder is read under the OPEN key; this method does not store it.
  const QString folder = StoredFolder(Settings::Name(Settings::OPEN, Settings::PATH), PicturesFolder());
  const QString path = dialogs_->GetOpenFileName(this, tr("Open File"), folder, filter, &selected,
                                                 QFileDialog::HideNameFilterDetails);
  LOG(INFO) << "Open file: " << path.toStdString();
  // An empty path means the dialog was cancelled, and no signal is sent; the log line is written
  // either way.
  if (!path.isEmpty()) emit openFile(path);
}

QString MainWindow::BrowseToSaveFilePlatformImpl(const QString& caption, const QString& label, const QString& button) {
  const QString current = controller->GetFileName();
  // An empty settings node unless the current frame carries pass-through save settings, which then
  // seed the panel.
  Core::Property options(Settings::FORMAT_SAVE_SETTINGS);
  const Core::Property info = controller->GetFrameInfo();
  if (info.ChildExists(IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS)) {
    const Core::Property& passThrough = info[IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS];
    if (passThrough.ChildExists(Settings::FORMAT_SAVE_SETTINGS)) options = passThrough[Settings::FORMAT_SAVE_SETTINGS];
  }
  // The callers check controller before coming here, since it is dereferenced without a test.
  const QString path = savePanel_->Browse(caption, label, button, current, options, this);
  // The options dialogs already stored what they changed, so the options count even after Cancel.
  controller->SetSaveReplaceSettings(options);
  return path;
}

void MainWindow::BrowseToSaveFile() {
  if (!controller) return;
  try {
    const QString path = BrowseToSaveFilePlatformImpl(tr("Save File"), tr("File Types:"), tr("Options"));
    LOG(INFO) << "Save file: " << path.toStdString();
    if (path.isEmpty()) return;
    // Set just before the save, and only when a path was chosen, so that DiscardUnsavedChanges can
    // tell that a save was actually made.
    saveRequested_ = true;
    controller->Save(path);
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void MainWindow::SaveOverwrite() {
  if (!controller) return;
  // Three answers: No does nothing, Yes overwrites, Save As opens the save dialog; Esc acts like
  // No.
  std::unique_ptr<App::AlertBox> box(MakeQuestion(this, tr("Overwrite existing file?")));
  box->SetWidth(320);
  box->addButton(tr("No"), QMessageBox::NoRole);
  QPushButton* yes = box->addButton(tr("Yes"), QMessageBox::NoRole);
  QPushButton* saveAs = box->addButton(tr("Save As..."), QMessageBox::NoRole);
  AddEscapeButton(*box);

  bool saveAsDue = false;
  connect(yes, &QAbstractButton::clicked, this, [this, &saveAsDue] {
    try {
      // False when the current file's format cannot be written.
      if (controller->SaveOverwrite()) {
        saveRequested_ = true;
      } else {
        // The format cannot be written back, so the save dialog is opened instead, as for Save As.
        saveAsDue = true;
      }
    } catch (...) {
      ErrorPath::ReportCurrent();
    }
  });
  connect(saveAs, &QAbstractButton::clicked, this, [&saveAsDue] { saveAsDue = true; });
  box->exec();
  // The question is destroyed before the save dialog opens, so the two never show together.
  box.reset();
  if (saveAsDue) BrowseToSaveFile();
}

void MainWindow::BrowseToOpenSelection() {
  if (!controller) return;
  try {
    const QString filter = ExtensionFormatHelper::GetExtFilterForExtension(ExtensionFormatHelper::SELECTION_EXTENTION, false);
    QString selected = filter;
    // Selection files use their own folder key, separate from pictures; it is stored only after a
    // file has been chosen.
    const std::string key = Settings::Name(Settings::OPEN_MASK, Settings::PATH);
    const QString folder = StoredFolder(key, PicturesFolder());
    const QString path = dialogs_->GetOpenFileName(this, tr("Open File"), folder, filter, &selected,
                                                   QFileDialog::HideNameFilterDetails);
    if (path.isEmpty()) return;
    Store().SetString(key, QFileInfo(path).absolutePath().toStdString());
    controller->LoadSelection(path.toStdString());
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void MainWindow::BrowseToSaveSelection() {
  if (!controller) return;
  try {
    const QFileInfo image(controller->GetFileName());
    const QString filter = ExtensionFormatHelper::GetExtFilterForExtension(ExtensionFormatHelper::SELECTION_EXTENTION, true);
    QString selected = filter;
    const std::string key = Settings::Name(Settings::SAVE_MASK, Settings::PATH);
    // Without a stored folder, the dialog starts next to the picture and proposes the picture's
    // base name.
    const QString folder = StoredFolder(key, image.absolutePath());
    QString proposal = folder + QDir::separator() + image.completeBaseName();
    QString path;
    // The dialog asks before replacing the name as typed; a file that only the added suffix names
    // is asked about here, and No goes back to the dialog.
    for (;;) {
      path = dialogs_->GetSaveFileName(this, tr("Save File"), proposal, filter, &selected, QFileDialog::Options());
      if (path.isEmpty()) return;
      // A name typed with any suffix is kept as it is.
      if (!QFileInfo(path).suffix().isEmpty()) break;
      path += QLatin1Char('.') + QString::fromStdString(ExtensionFormatHelper::SELECTION_EXTENTION);
      if (!QFileInfo::exists(path) || MayReplace(this, path)) break;
      // After No, the dialog opens again proposing the suffixed name, so the user can change it.
      proposal = path;
    }
    Store().SetString(key, QFileInfo(path).absolutePath().toStdString());
    controller->SaveSelection(path.toStdString());
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void MainWindow::OnPrintClicked() {
  if (!controller) return;
  try {
    // ScreenResolution makes the printer use the screen's resolution rather than the printer's
    // own.
    QPrinter printer(QPrinter::ScreenResolution);
    const QString name = QFileInfo(controller->GetFileName()).completeBaseName();
    printer.setDocName(name);
    // Without a printer the dialog offers only a file; it starts with a name of its own.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      // A documents folder that is not there would make the proposed file one the dialog refuses.
      if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
      // For example, the picture /p/cat.jpg proposes cat.pdf in the documents folder; a document
      // with no file name proposes Glimra.pdf.
      printer.setOutputFileName(QDir(folder).filePath((name.isEmpty() ? QStringLiteral("Glimra") : name) + ".pdf"));
    }
    // A cancelled dialog prints nothing and shows no alert.
    if (!dialogs_->ExecPrintDialog(printer, this)) return;
    if (!PicturePrinter::Print(controller->GetFrame(), printer)) {
      App::AlertBox::exec(App::AlertBox::LEVEL_DEFAULT, QString(), tr("The picture could not be printed."),
                          QMessageBox::Ok, this);
    }
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

bool MainWindow::OnQuit() {
  // The second pass through closeEvent, caused by closeAllWindows below, returns at once without
  // asking again.
  if (quitApproved_) return true;
  if (!DiscardUnsavedChanges()) return false;
  quitApproved_ = true;
  // Closes every top-level window, including this one, whose closeEvent then lets the close
  // proceed.
  QApplication::closeAllWindows();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Cancel in the unsaved-changes question ignores the event, and the window stays open.
  if (OnQuit()) {
    QMainWindow::closeEvent(event);
  } else {
    event->ignore();
  }
}

void MainWindow::OnAbout() {
  App::Application* application = App::Application::Instance();
  // Without an application instance, Qt's application name is shown and no link.
  const QString name = application ? application->GetFullApplicationName() : QApplication::applicationName();
  const QString link = application ? QString::fromStdString(application->GetUrl(App::ILinksManager::URL_HOMEPAGE,
                                                                                App::ILinksManager::URL_SRC_MENUABOUT))
                                   : QString();
  App::AboutBoxDialog::ShowAbout(name, link, this);
}

// ---- Usage events ----

void MainWindow::TrackEvent(const std::string& name) {
  try {
    // Each registered statistics handler gets the name with an empty parameter set; a failure goes
    // to the alert path.
    PerformForEachEventHandler(&IStatisticsEventHandler::TrackEventString, name,
                               IStatisticsEventHandler::StringParameters());
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void MainWindow::OnSaveClicked() { TrackEvent(IStatisticsEventHandler::NAME_SAVE_CLICK); }

void MainWindow::OnEffectCanceled(const std::string& name) {
  std::string event = name + IStatisticsEventHandler::SUFFIX_CANCEL;
  // Every '$' is removed from the joined name; for example, "a$b" plus the suffix becomes "ab"
  // plus the suffix.
  event.erase(std::remove(event.begin(), event.end(), '$'), event.end());
  TrackEvent(event);
}

// ---- Engine failures ----

void MainWindow::ThrowInternal(boost::exception_ptr error) {
  // A null pointer carries nothing to report.
  if (!error) return;
  try {
    const Failure failure = Classify(error);
    // The log gets the short text and boost's full diagnostic information, including any attached
    // file name.
    LOG(ERROR) << failure.log << "\n" << boost::diagnostic_information(error);
    // An empty key, such as from a std::exception with an empty what() text, is logged but not
    // shown.
    if (failure.key.empty()) return;
    // A cause that names the file is preferred; otherwise the key is translated, or shown as it is
    // if the catalog has no entry.
    QString text = FileFailureCause(error);
    if (text.isEmpty()) {
      text = QString::fromStdString(Core::GetLocalizationManagerForDomain("core")->Translate(failure.key));
    }
    App::AlertBox box(failure.level, QString(), text, QMessageBox::Ok, this);
    // Only non-default levels swap in the screamer icon; default alerts keep the box's own icon.
    if (failure.level != App::AlertBox::LEVEL_DEFAULT) box.setIconPixmap(QPixmap(QString::fromLatin1(SCREAMER_IMAGE)));
    box.exec();
  } catch (...) {
    // A failure while building or showing the alert is only logged, so the handler never throws
    // back into ErrorPath.
    LOG(ERROR) << "Reporting a failure failed: " << boost::current_exception_diagnostic_information();
  }
}

}  // namespace Glimra
}  // namespace Zentor
