/*
 * Runs the hint bubble. showToolTip takes a provider's description and settings name, then either
 * hides (no text, no name, or the user's stored opt-out under that name) or fills the label, sizes
 * the bubble, places it near the parent's bottom-right corner, shows it and starts the hide timer.
 * When the provider is a QObject, its destruction clears the pointer and hides the bubble; that
 * watch is dropped on each new show. The check box writes the opt-out under the name taken at show
 * time. Painting draws a rounded bubble or a plain rectangle, depending on translucency.
 */
#include "UI/ToolTipWidget.h"

#include "ui_ToolTipWidget.h"

#include "DrawingTools/IToolTipProvider.h"
#include "Platform/AppShell/SettingsManager.h"
#include "UI/TranslucentWindows.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QStyleOption>

#include <glog/logging.h>

namespace Zentor {
namespace Glimra {

namespace {

constexpr int HIDE_AFTER_MS = 12000;
// Gap in pixels that changePosition leaves between the bubble and the parent's right and bottom
// edges.
constexpr int EDGE_DISTANCE = 30;

}  // namespace

// The tool-tip and frameless flags are ORed onto whatever the caller passes, so a caller cannot
// drop them.
ToolTipWidget::ToolTipWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::ToolTip | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui_ToolTipWidget>()),
      translucent(TranslucentWindowsAvailable()) {
  ui->setupUi(this);
  // The same flag chooses, in paintEvent, between the rounded bubble and the opaque rectangle.
  setAttribute(Qt::WA_TranslucentBackground, translucent);
  // The tool-tip colours are copied into the window roles, so paintEvent's background and the
  // label text follow the tool-tip palette.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
  setPalette(colours);

  timer.setSingleShot(true);
  timer.setInterval(HIDE_AFTER_MS);
  connect(&timer, &QTimer::timeout, this, &QWidget::hide);
  connect(ui->checkBox, &QCheckBox::stateChanged, this, &ToolTipWidget::OnNotShowAgain);
  connect(ui->closeButton, &QToolButton::clicked, this, &QWidget::hide);
  ensurePolished();
}

ToolTipWidget::~ToolTipWidget() = default;

void ToolTipWidget::showToolTip(const IToolTipProvider* hint) {
  // Without this, the destruction of an earlier provider would hide a later provider's hint.
  disconnect(providerGone);
  provider = hint;
  // A provider that is not a QObject gets no watch, and its pointer is trusted until the next
  // show.
  if (const auto* object = dynamic_cast<const QObject*>(hint)) {
    providerGone = connect(object, &QObject::destroyed, this, [this] {
      provider = nullptr;
      hide();
    });
  }
  const QString text = provider ? provider->GetDescription() : QString();
  settingsName = provider ? provider->GetSettingsName() : std::string();
  // A stored true is the user's "don't show" for this hint; a hint without a settings name has
  // nowhere to keep that choice, so it is not shown.
  if (text.isEmpty() || settingsName.empty() || App::AppSettings().GetBool(settingsName, false)) {
    hide();
    return;
  }
  ui->tooltip->setText(text);
  // If the box was ticked, this emits stateChanged, which writes false under the new name; the
  // check above has just read false there.
  ui->checkBox->setChecked(false);
  // The size must be final first, because changePosition computes from width() and height().
  adjustSize();
  changePosition();
  show();
  timer.start();
}

void ToolTipWidget::hideToolTip() {
  // The user may be about to tick the box or close it.
  if (!frameGeometry().contains(QCursor::pos())) hide();
}

void ToolTipWidget::changePosition() {
  QWidget* owner = parentWidget();
  if (!owner) {
    LOG(ERROR) << "There is no parent widget.";
    return;
  }
  // For a parent of 800x600 and a bubble of 200x80 the local point is (570, 490), which is then
  // mapped to screen coordinates.
  move(owner->mapToGlobal(
      QPoint(owner->width() - EDGE_DISTANCE - width(), owner->height() - EDGE_DISTANCE - height())));
}

bool ToolTipWidget::isToolTipVisible() const { return isVisible(); }

void ToolTipWidget::OnNotShowAgain(int state) {
  // Any non-zero state, partly checked as well as checked, counts as an opt-out.
  if (provider && !settingsName.empty()) App::AppSettings().SetBool(settingsName, state != 0);
}

void ToolTipWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  ui->retranslateUi(this);
  // The retranslation resets only the form's texts; the description is asked of the provider
  // again.
  if (isVisible() && provider) ui->tooltip->setText(provider->GetDescription());
}

void ToolTipWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor base = palette().color(QPalette::Window);
  const QColor edge = palette().color(QPalette::Mid);
  if (translucent) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edge);
    painter.setBrush(base);
    // The half-pixel inset puts the one-pixel pen on pixel centres inside the widget, so the
    // antialiased edge is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  } else {
    painter.fillRect(rect(), base);
    painter.setPen(edge);
    // Shrunk by one because a QRect outline reaches one pixel beyond its right and bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // A theme's style sheet may draw the bubble its own way.
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace Glimra
}  // namespace Zentor
