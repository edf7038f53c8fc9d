/*
 * Reads the stored language, auto-update and statistics choices into settings_ when the dialog is
 * built, shows them in a combo box and two check boxes, and lets the controls' slots track edits.
 * Nothing reaches the application's settings store until the dialog is accepted; a cancelled
 * dialog leaves the store as it was. On accept, each changed value is written and announced by its
 * own signal. A new language also switches the look-and-feel and customisation locales and checks
 * the matching entry in the language menu given to the constructor.
 */
#include "UI/PreferencesDialog.h"

#include "ui_PreferencesDialog.h"

#include "GlimraCore/Settings.h"
#include "Platform/AppShell/Application.h"
#include "Platform/ComponentHub/CoreManager.h"
#include "Platform/Translations/LocalizationManager.h"

#include <QMenu>
#include <QPushButton>
#include <QStyle>

namespace Zentor {
namespace Glimra {
namespace {

using App::ILookAndFeelManager;
using App::ISettingsManager;

// Fetched anew at every use: the application owns the store.
ISettingsManager& SettingsStore() { return App::Application::CurrentSettings(); }

}  // namespace

// Each pair starts with both halves equal to the stored value; afterwards the slots change only
// the current half, so the other half keeps what was read.
PreferencesDialog::PreferencesDialogSettings::PreferencesDialogSettings() {
  const ISettingsManager& store = SettingsStore();
  const std::string storedLocale = store.GetString(ILookAndFeelManager::locale, "");
  locale = {storedLocale, storedLocale};
  const bool storedAutoUpdate = store.GetBool(ISettingsManager::KEY_AUTOUPDATE, ISettingsManager::DEFAULT_AUTOUPDATE);
  autoUpdate = {storedAutoUpdate, storedAutoUpdate};
  const bool storedStatistics = store.GetBool(Settings::SEND_STATISTICS, Settings::SEND_STATISTICS_DEFAULT);
  sendStatistics = {storedStatistics, storedStatistics};
}

PreferencesDialog::PreferencesDialog(QMenu* localeMenu, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui_PreferencesDialog), localeMenu_(localeMenu) {
  ui->setupUi(this);

  QPushButton* ok = ui->buttonBox->addButton(QDialogButtonBox::Ok);
  ok->setProperty("type", "OK");
  QPushButton* cancel = ui->buttonBox->addButton(QDialogButtonBox::Cancel);
  cancel->setProperty("type", "Cancel");
  ui->buttonBox->layout()->setSpacing(20);

  // Without a look-and-feel manager the language list stays empty.
  if (const App::LookAndFeelManagerPtr lookAndFeel = App::LookAndFeel()) {
    const Core::LocalizationManagerPtr names =
        Core::GetLocalizationManagerForDomain(Core::CoreManager::MESSAGE_DOMAIN);
    for (const std::string& code : lookAndFeel->GetAvailableLocales())
      ui->comboBoxLanguages->addItem(QString::fromStdString(names->Translate(code)), QString::fromStdString(code));
  }
  // The combo's item data holds locale codes. A stored code that is not among the available
  // locales makes findData return -1, which leaves the combo with no selection.
  ui->comboBoxLanguages->setCurrentIndex(ui->comboBoxLanguages->findData(
      QString::fromStdString(settings_.locale.current), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
  ui->checkBoxAutoUpdate->setChecked(settings_.autoUpdate.current);
  ui->checkBoxSendStatistics->setChecked(settings_.sendStatistics.current);

  // Connected only now: filling the list and setting the initial states leave the values as read.
  connect(ui->comboBoxLanguages, &QComboBox::currentIndexChanged, this, &PreferencesDialog::OnLanguageChanged);
  connect(ui->checkBoxAutoUpdate, &QCheckBox::toggled, this, &PreferencesDialog::OnAutoUpdateChanged);
  connect(ui->checkBoxSendStatistics, &QCheckBox::toggled, this, &PreferencesDialog::OnSendStatisticsChanged);
  connect(this, &QDialog::accepted, this, &PreferencesDialog::OnAccepted);

  // The style sheet reads the buttons' "type" only after a new polish.
  for (QAbstractButton* button : ui->buttonBox->buttons()) {
    style()->unpolish(button);
    style()->polish(button);
  }
  ensurePolished();
  // The size is taken after polishing so that it counts the restyled buttons; setFixedSize then
  // keeps the user from resizing the dialog.
  adjustSize();
  setFixedSize(size());
}

PreferencesDialog::~PreferencesDialog() { delete ui; }

void PreferencesDialog::OnLanguageChanged(int index) {
  // The code is read from the item's data, not from its translated text.
  settings_.locale.current = ui->comboBoxLanguages->itemData(index, Qt::UserRole).toString().toStdString();
}

void PreferencesDialog::OnAutoUpdateChanged(bool checked) { settings_.autoUpdate.current = checked; }

void PreferencesDialog::OnSendStatisticsChanged(bool checked) { settings_.sendStatistics.current = checked; }

// A setting is written and signalled only when its pair reports a change, so accepting without
// edits stores nothing.
void PreferencesDialog::OnAccepted() {
  if (settings_.locale.Changed()) {
    const std::string& locale = settings_.locale.current;
    SettingsStore().SetString(ILookAndFeelManager::locale, locale);
    if (const App::LookAndFeelManagerPtr lookAndFeel = App::LookAndFeel()) lookAndFeel->SetCurrentLocale(locale);
    // As after a choice in the language menu: the customisation's localised values (the window
    // title) follow the new language.
    if (App::Application* application = App::Application::Instance()) {
      if (const App::CustomizationManagerPtr customization = application->GetCustomizationManager())
        customization->SetCurrentLocale(locale);
    }
    // localeMenu_ may be null, and then no menu is touched. If no action carries the new code, the
    // menu is left as it was.
    if (localeMenu_) {
      const QString code = QString::fromStdString(locale);
      for (QAction* action : localeMenu_->actions()) {
        if (action->data().toString() != code) continue;
        // setChecked, not trigger: the language is switched already.
        if (!action->isChecked()) action->setChecked(true);
        break;
      }
    }
    emit languageChanged(locale);
  }
  if (settings_.autoUpdate.Changed()) {
    SettingsStore().SetBool(ISettingsManager::KEY_AUTOUPDATE, settings_.autoUpdate.current);
    emit autoUpdateChanged(settings_.autoUpdate.current);
  }
  if (settings_.sendStatistics.Changed()) {
    SettingsStore().SetBool(Settings::SEND_STATISTICS, settings_.sendStatistics.current);
    emit sendStatisticsChanged(settings_.sendStatistics.current);
  }
}

void PreferencesDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Re-applies the form's own texts in the new language. The language names added in the
  // constructor stay in the language they were translated into then.
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
}

}  // namespace Glimra
}  // namespace Zentor
