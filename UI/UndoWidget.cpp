#include "UI/UndoWidget.h"

#include "ui_UndoWidget.h"

#include "Engine/ErrorPath.h"
#include "UI/ProgressBar.h"

#include <QAction>
#include <QEvent>

namespace Zentor {
namespace Glimra {

UndoWidget::UndoWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui_UndoWidget>()) {
  ui->setupUi(this);
  connect(this, &UndoWidget::undoEnabled, ui->undoButton, &QWidget::setEnabled);
  connect(this, &UndoWidget::redoEnabled, ui->redoButton, &QWidget::setEnabled);
  connect(ui->undoButton, &QToolButton::clicked, this, &UndoWidget::OnUndoButtonClicked);
  connect(ui->redoButton, &QToolButton::clicked, this, &UndoWidget::OnRedoButtonClicked);
}

UndoWidget::~UndoWidget() = default;

namespace {

// Each trigger is one click. A trigger while the button still shows the last one's press (a held
// Ctrl+Z repeats faster) would only restart the animation, and that step would be lost: it clicks
// at once instead, and the press stays shown until the animation's own click.
void ClickOnce(QAbstractButton* button) {
  if (button->isDown()) {
    button->click();
    button->setDown(true);
  } else {
    button->animateClick();
  }
}

}  // namespace

// The actions are the main window's; only their enabled state and trigger are bound here.
void UndoWidget::SetUndoUIActions(const QAction* undo, const QAction* redo) {
  if (undo) {
    connect(this, &UndoWidget::undoEnabled, const_cast<QAction*>(undo), &QAction::setEnabled);
    connect(undo, &QAction::triggered, ui->undoButton, [this] { ClickOnce(ui->undoButton); });
  }
  if (redo) {
    connect(this, &UndoWidget::redoEnabled, const_cast<QAction*>(redo), &QAction::setEnabled);
    connect(redo, &QAction::triggered, ui->redoButton, [this] { ClickOnce(ui->redoButton); });
  }
}

void UndoWidget::SetUndoEngine(IGlimraUndoBase* engine) {
  undoEngine = engine;
  heldSteps.clear();
  UpdateState();
}

void UndoWidget::SetRunDialog(ProgressBar* dialog) {
  runDialog = dialog;
  if (dialog) connect(dialog, &QDialog::finished, this, &UndoWidget::CarryHeldSteps);
}

void UndoWidget::HandleEventInternal() { UpdateState(); }

// Before the first image the buttons keep their state.
void UndoWidget::UpdateState() {
  if (!undoEngine) return;
  try {
    const bool undo = undoEngine->IsUndoEnabled();
    const bool redo = undoEngine->IsRedoEnabled();
    emit undoEnabled(undo);
    emit redoEnabled(redo);
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void UndoWidget::OnUndoButtonClicked() { Carry(&IGlimraUndoBase::Undo); }

void UndoWidget::OnRedoButtonClicked() { Carry(&IGlimraUndoBase::Redo); }

void UndoWidget::Carry(Step step) {
  if (!undoEngine) return;
  if (runDialog && runDialog->IsRunUnderWay()) {
    heldSteps.push_back(step);
    return;
  }
  try {
    (undoEngine->*step)();
  } catch (...) {
    ErrorPath::ReportCurrent();
  }
}

void UndoWidget::CarryHeldSteps() {
  std::vector<Step> steps;
  steps.swap(heldSteps);
  for (Step step : steps) Carry(step);
}

void UndoWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
}

}  // namespace Glimra
}  // namespace Zentor
