/*
 * Tests the hint bubble against a shown parent widget. A ToolTipManager creates ToolTipWidget
 * children of the parent and reuses one bubble for every show. Each bubble's "don't show" box
 * writes a flag under the provider's settings name as soon as it is clicked, and that flag
 * suppresses the hint. A bubble whose provider is a QObject hides when that object is destroyed.
 */
#include "support/ProgramTestSupport.h"

#include "DrawingTools/IToolTipProvider.h"
#include "DrawingTools/ToolTipManager.h"
#include "Platform/AppShell/SettingsManager.h"
#include "UI/ToolTipWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace {

using Zentor::Glimra::ToolTipManager;
using Zentor::Glimra::ToolTipWidget;

// Test provider: the settings name is the key under which the bubble stores its "don't show" flag,
// which StoredFlag reads back.
struct Hint : Zentor::Glimra::IToolTipProvider {
  Hint(QString text, std::string name) : text(std::move(text)), name(std::move(name)) {}
  QString GetDescription() const override { return text; }
  std::string GetSettingsName() const override { return name; }
  QString text;
  std::string name;
};

// A tool's hint: the tool is a QObject that goes with its document.
struct ToolHint : QObject, Hint {
  using Hint::Hint;
};

bool StoredFlag(const std::string& name) {
  // A store of its own reads what reached the file.
  return Zentor::App::SettingsManager("Glimra", "Zentor").GetBool(name, false);
}

class ToolTipTest : public testing::Test {
 protected:
  // The parent is shown at a fixed 800x600 size so that the bubble's position in the geometry test
  // can be computed from it.
  ToolTipTest() {
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
  }
  // Only bubbles parented to this widget are counted, so a manager's bubble shows up here.
  QList<ToolTipWidget*> Bubbles() { return parent.findChildren<ToolTipWidget*>(); }

  QWidget parent;
};

TEST_F(ToolTipTest, EveryShowReplacesTheOneBubble) {
  ToolTipManager manager(&parent);
  // Hiding and moving before any show must leave nothing visible.
  manager.hideToolTip();
  manager.changePosition();
  EXPECT_FALSE(manager.isToolTipVisible());

  Hint first("First hint", "HintsFirstToolTip");
  Hint second("Second hint", "HintsSecondToolTip");
  manager.showToolTip(&first);
  manager.showToolTip(&second);
  ASSERT_EQ(Bubbles().size(), 1);
  EXPECT_TRUE(manager.isToolTipVisible());
  EXPECT_EQ(Bubbles()[0]->findChild<QLabel*>("tooltip")->text(), "Second hint");

  // A null provider hides the bubble but keeps the one widget.
  manager.showToolTip(nullptr);
  EXPECT_EQ(Bubbles().size(), 1);
  EXPECT_FALSE(manager.isToolTipVisible());
  // A provider with no settings name is not shown.
  Hint unnamed("No name", "");
  manager.showToolTip(&unnamed);
  EXPECT_FALSE(manager.isToolTipVisible());
}

TEST_F(ToolTipTest, DontShowAnymoreIsStoredAtOnceAndSuppressesTheHint) {
  Hint hint("Wand hint", "HintsWandToolTip");
  ToolTipWidget bubble(&parent);
  bubble.showToolTip(&hint);
  ASSERT_TRUE(bubble.isVisible());
  QCheckBox* box = bubble.findChild<QCheckBox*>("checkBox");
  // The flag must be stored at once, while the bubble stays open.
  box->click();
  EXPECT_TRUE(StoredFlag("HintsWandToolTip"));
  EXPECT_TRUE(bubble.isVisible());
  box->click();
  EXPECT_FALSE(StoredFlag("HintsWandToolTip"));

  // Suppressed: showing it hides the visible bubble; the box is unticked on the next show.
  box->click();
  bubble.showToolTip(&hint);
  EXPECT_FALSE(bubble.isVisible());
  // Clearing the flag through the application store lets the next show display the bubble again.
  Zentor::App::AppSettings().SetBool("HintsWandToolTip", false);
  bubble.showToolTip(&hint);
  EXPECT_TRUE(bubble.isVisible());
  EXPECT_FALSE(box->isChecked());
}

TEST_F(ToolTipTest, TheBubbleSitsThirtyPixelsInsideTheParentAndIsNeverBlack) {
  Hint hint("Crop hint", "HintsCropToolTip");
  ToolTipWidget bubble(&parent);
  bubble.showToolTip(&hint);
  ASSERT_TRUE(bubble.isVisible());
  // 800 - 30 = 770 and 600 - 30 = 570; one is added because QRect's bottomRight is inclusive.
  EXPECT_EQ(bubble.frameGeometry().bottomRight() + QPoint(1, 1), parent.mapToGlobal(QPoint(770, 570)));
  EXPECT_EQ(bubble.width(), 370);

  // Offscreen there is no compositor: the bubble is painted opaque.
  const QColor margin = bubble.grab().toImage().pixelColor(6, bubble.height() / 2);
  EXPECT_EQ(margin.alpha(), 255);
  EXPECT_NE(margin, QColor(Qt::black));
}

TEST_F(ToolTipTest, AHintWhoseToolIsDestroyedHidesAndALanguageChangeLeavesTheToolAlone) {
  ToolTipWidget bubble(&parent);
  {
    ToolHint tool("Clone hint", "HintsCloneToolTip");
    bubble.showToolTip(&tool);
    ASSERT_TRUE(bubble.isVisible());
  }
  // Leaving the scope destroys the tool, which alone must hide the bubble.
  ASSERT_FALSE(bubble.isVisible());
  // A language change must not show the bubble again or reach the destroyed tool.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&bubble, &change);
  EXPECT_FALSE(bubble.isVisible());
}

}  // namespace
