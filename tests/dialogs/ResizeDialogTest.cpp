// The image-size dialog driven through its controls over a fake engine; OK is clicked without
// running the dialog modally.
#include "support/ProgramTestSupport.h"

#include "GlimraCore/Helpers/ResizeHelper.h"
#include "Proc/Interfaces/IDataVideo.h"
#include "UI/ResizeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

using testing::Return;
using testing::ReturnRef;
using Zentor::Core::Property;
using Zentor::Glimra::IGlimraDrawer;
using Zentor::Glimra::ResizeDialog;

namespace {

// Each test sets up a picture with Picture, builds a ResizeDialog over the fake engine, drives its
// controls by object name and reads back GetWidth, GetHeight, GetResolution and the OK result.
class ResizeDialogTest : public testing::Test {
 protected:
  // A picture of the size, with the print resolution stored in its step (none when below 0).
  void Picture(uint32_t width, uint32_t height, double storedResolution = -1.0) {
    frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_GRAY8, width, height);
    // Settings are rebuilt on every call, so a resolution stored for an earlier picture never
    // carries over into the next one.
    settings = Property("info");
    if (storedResolution >= 0.0) {
      // The dialog reads a stored print resolution from the pass-through settings under the resize
      // helper's RESOLUTION key.
      settings.SetChild(IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS)
          .SetChildT(Zentor::Glimra::Helpers::ResizeHelper::RESOLUTION, storedResolution);
    }
    ON_CALL(*engine, GetVideo()).WillByDefault(Return(frame));
    // ReturnRef hands out the fixture member itself, so the settings live as long as any dialog
    // built in the test.
    ON_CALL(*engine, GetSettings()).WillByDefault(ReturnRef(settings));
  }

  static QDoubleSpinBox* Spin(ResizeDialog& d, const char* name) { return d.findChild<QDoubleSpinBox*>(name); }
  static QComboBox* Combo(ResizeDialog& d, const char* name) { return d.findChild<QComboBox*>(name); }
  // Clicking OK runs the dialog's accept path without exec; result() is then 0 or a mix of the
  // RESIZED and RESOLUTION_CHANGED flags.
  static int ClickOk(ResizeDialog& d) {
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return d.result();
  }

  boost::intrusive_ptr<TestSupport::NiceFakeEngine> engine{new TestSupport::NiceFakeEngine};
  Zentor::Proc::DataVideoPtr frame;
  Property settings;
};

}  // namespace

TEST_F(ResizeDialogTest, StoredResolutionOr72) {
  // Each pair is (stored, expected): none gives 72, 299.9 is cut down to 299, and 0.5 is replaced
  // by 72.
  for (const auto& stored : {std::make_pair(-1.0, 72.0), std::make_pair(299.9, 299.0), std::make_pair(0.5, 72.0)}) {
    Picture(400, 300, stored.first);
    ResizeDialog dialog(*engine);
    EXPECT_DOUBLE_EQ(stored.second, dialog.GetResolution()) << stored.first;
    EXPECT_DOUBLE_EQ(stored.second, Spin(dialog, "spinBoxResolution")->value()) << stored.first;
    EXPECT_EQ("Current image size is 400 \u00D7 300", dialog.findChild<QLabel*>("labelCurrentSize")->text().toStdString());
  }
}

TEST_F(ResizeDialogTest, NullPictureOpensNothing) {
  // With no picture, exec returns 0 without showing the dialog, and both sides report 1.
  ON_CALL(*engine, GetVideo()).WillByDefault(Return(Zentor::Proc::DataVideoPtr()));
  ResizeDialog dialog(*engine);
  EXPECT_EQ(0, dialog.exec());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(1, dialog.GetWidth());
  EXPECT_EQ(1, dialog.GetHeight());
}

TEST_F(ResizeDialogTest, PercentWidthWithProportionsKeptHalvesBoth) {
  Picture(4000, 3000);
  ResizeDialog dialog(*engine);
  // In percent with proportions kept, a width of 50 sets the height to 50 as well: 4000 by 3000
  // becomes 2000 by 1500.
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::PERCENTS);
  Spin(dialog, "spinBoxWidth")->setValue(50.0);
  EXPECT_DOUBLE_EQ(50.0, Spin(dialog, "spinBoxHeight")->value());
  EXPECT_EQ(2000, dialog.GetWidth());
  EXPECT_EQ(1500, dialog.GetHeight());
  EXPECT_EQ(ResizeDialog::RESIZED, ClickOk(dialog));
}

TEST_F(ResizeDialogTest, SizeLimits) {
  Picture(4000, 3000);
  ResizeDialog dialog(*engine);
  // The width limit is 10000 pixels, and with proportions kept the height limit follows the ratio:
  // 10000 x 3000 / 4000 = 7500. Once unchecked, the height limit becomes 10000 too.
  EXPECT_DOUBLE_EQ(10000.0, Spin(dialog, "spinBoxWidth")->maximum());
  EXPECT_DOUBLE_EQ(7500.0, Spin(dialog, "spinBoxHeight")->maximum());
  dialog.findChild<QCheckBox*>("checkBoxScale")->setChecked(false);
  EXPECT_DOUBLE_EQ(10000.0, Spin(dialog, "spinBoxHeight")->maximum());
  dialog.findChild<QCheckBox*>("checkBoxScale")->setChecked(true);

  // At 300 pixels per inch the limits become 10000 / 300 = 33.333 and 7500 / 300 = 25 inches,
  // while the pixel width stays 4000.
  Spin(dialog, "spinBoxResolution")->setValue(300.0);
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::INCHES);
  EXPECT_DOUBLE_EQ(33.333, Spin(dialog, "spinBoxWidth")->maximum());
  EXPECT_DOUBLE_EQ(25.0, Spin(dialog, "spinBoxHeight")->maximum());
  EXPECT_EQ(4000, dialog.GetWidth());
}

// A picture beyond the pixel limit: the boxes show, and OK applies, its own size and resolution.
TEST_F(ResizeDialogTest, APictureBeyondTheLimitShowsWhatIsApplied) {
  // A 12000 by 9000 picture is already past the 10000 limit, yet the boxes show its real size
  // unclamped. With proportions unchecked, only the height changes.
  Picture(12000, 9000);
  {
    ResizeDialog dialog(*engine);
    EXPECT_DOUBLE_EQ(12000.0, Spin(dialog, "spinBoxWidth")->value());
    EXPECT_DOUBLE_EQ(9000.0, Spin(dialog, "spinBoxHeight")->value());
    dialog.findChild<QCheckBox*>("checkBoxScale")->setChecked(false);
    Spin(dialog, "spinBoxHeight")->setValue(4000.0);
    EXPECT_DOUBLE_EQ(12000.0, Spin(dialog, "spinBoxWidth")->value());
    EXPECT_EQ(12000, dialog.GetWidth());
    EXPECT_EQ(4000, dialog.GetHeight());
  }
  {
    // 20000 pixels at 72 per inch is 277.777..., shown to three decimals as 277.778. Switching
    // units changes no pixel, so OK returns 0.
    Picture(20000, 3);
    ResizeDialog dialog(*engine);
    Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::INCHES);
    EXPECT_DOUBLE_EQ(72.0, Spin(dialog, "spinBoxResolution")->value());
    EXPECT_DOUBLE_EQ(277.778, Spin(dialog, "spinBoxWidth")->value());
    EXPECT_EQ(0, ClickOk(dialog));
  }
  // A stored resolution beyond the boxes' own limit.
  Picture(400, 300, 12000.0);
  // A stored resolution of 12000, beyond the box's limit, is shown as it is, and OK without edits
  // still returns 0.
  ResizeDialog dialog(*engine);
  EXPECT_DOUBLE_EQ(12000.0, Spin(dialog, "spinBoxResolution")->value());
  EXPECT_EQ(0, ClickOk(dialog));
}

TEST_F(ResizeDialogTest, A4PresetFitsTheLandscapePictureInside) {
  Picture(4000, 3000);
  ResizeDialog dialog(*engine);
  QComboBox* fitInto = Combo(dialog, "comboBoxFitInto");
  // The preset list has 36 rows; row 30 is A4 turned to match this landscape picture.
  ASSERT_EQ(36, fitInto->count());
  EXPECT_EQ("A4 (29.7 \u00D7 21 cm)", fitInto->itemText(30).toStdString());
  fitInto->setCurrentIndex(30);

  // A 4:3 picture fitted inside 29.7 by 21 cm is held by the height, giving 28 by 21 cm. At 300
  // dpi that is 28 / 2.54 x 300 = 3307 and 21 / 2.54 x 300 = 2480 pixels.
  EXPECT_EQ(3307, dialog.GetWidth());
  EXPECT_EQ(2480, dialog.GetHeight());
  EXPECT_DOUBLE_EQ(300.0, dialog.GetResolution());
  EXPECT_EQ(Zentor::Glimra::Settings::SizeUOM::CM, dialog.GetSizeUOM());
  EXPECT_EQ(Zentor::Glimra::Settings::SizeUOM::CM, Combo(dialog, "comboBoxUOM")->currentIndex());
  EXPECT_DOUBLE_EQ(28.0, Spin(dialog, "spinBoxWidth")->value());
  EXPECT_DOUBLE_EQ(21.0, Spin(dialog, "spinBoxHeight")->value());
  EXPECT_DOUBLE_EQ(300.0, Spin(dialog, "spinBoxResolution")->value());
  EXPECT_EQ(ResizeDialog::RESIZED | ResizeDialog::RESOLUTION_CHANGED, ClickOk(dialog));
}

TEST_F(ResizeDialogTest, ResolutionChangeKeepsPrintSizeInCmAndPixelSizeInPixels) {
  // The picture starts at a stored 300 pixels per inch, so each block starts from the same state.
  Picture(4000, 3000, 300.0);
  {
    ResizeDialog dialog(*engine);
    Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::CM);
    const double widthCm = Spin(dialog, "spinBoxWidth")->value();
    // In cm the print size stays fixed, so halving the resolution to 150 halves the pixels from
    // 4000 by 3000 to 2000 by 1500.
    Spin(dialog, "spinBoxResolution")->setValue(150.0);
    EXPECT_EQ(2000, dialog.GetWidth());
    EXPECT_EQ(1500, dialog.GetHeight());
    EXPECT_DOUBLE_EQ(widthCm, Spin(dialog, "spinBoxWidth")->value());
    EXPECT_EQ(ResizeDialog::RESIZED | ResizeDialog::RESOLUTION_CHANGED, ClickOk(dialog));
  }
  {
    ResizeDialog dialog(*engine);
    // In pixel units the pixel size stays fixed, so only RESOLUTION_CHANGED is reported.
    Spin(dialog, "spinBoxResolution")->setValue(150.0);
    EXPECT_EQ(4000, dialog.GetWidth());
    EXPECT_EQ(ResizeDialog::RESOLUTION_CHANGED, ClickOk(dialog));
  }
}

TEST_F(ResizeDialogTest, ResolutionUnitRoundTripIsNotClampedByTheOldUnitsLimit) {
  Picture(4000, 3000, 300.0);
  ResizeDialog dialog(*engine);
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::CM);
  QDoubleSpinBox* resolution = Spin(dialog, "spinBoxResolution");
  // The resolution limit is converted along with the value, 750 / 2.54 = 295.276 per cm, so
  // converting back restores exactly 300 and 750 instead of clamping to the per-cm limit.
  EXPECT_DOUBLE_EQ(750.0, resolution->maximum());
  Combo(dialog, "comboBoxResolution")->setCurrentIndex(Zentor::Glimra::Settings::ResolutionUOM::PPC);
  EXPECT_NEAR(118.110, resolution->value(), 0.001);
  EXPECT_NEAR(295.276, resolution->maximum(), 0.001);
  Combo(dialog, "comboBoxResolution")->setCurrentIndex(Zentor::Glimra::Settings::ResolutionUOM::PPI);
  EXPECT_DOUBLE_EQ(300.0, resolution->value());
  EXPECT_DOUBLE_EQ(750.0, resolution->maximum());
  EXPECT_EQ(0, ClickOk(dialog));
}

TEST_F(ResizeDialogTest, SeparatorRowsAreDisabledLines) {
  // For a portrait picture the presets are turned upright, as in "480 x 640 px" and A4 at 21 by
  // 29.7 cm.
  Picture(300, 400);
  ResizeDialog dialog(*engine);
  QComboBox* fitInto = Combo(dialog, "comboBoxFitInto");
  EXPECT_EQ("480 \u00D7 640 px", fitInto->itemText(1).toStdString());
  EXPECT_EQ("A4 (21 \u00D7 29.7 cm)", fitInto->itemText(30).toStdString());
  for (int row = 0; row < fitInto->count(); ++row) {
    const QModelIndex index = fitInto->model()->index(row, 0);
    // Rows 10, 19, 26 and 31 are separators: disabled, showing "-", and drawn by the delegate 11
    // pixels high.
    const bool separator = row == 10 || row == 19 || row == 26 || row == 31;
    EXPECT_EQ(!separator, bool(index.flags() & Qt::ItemIsEnabled)) << row;
    if (separator) {
      EXPECT_EQ("-", index.data().toString().toStdString());
      EXPECT_EQ(11, fitInto->itemDelegate()->sizeHint(QStyleOptionViewItem(), index).height());
    }
  }
}

TEST_F(ResizeDialogTest, OkWithoutChangeReturnsZeroAndReportsRejected) {
  Picture(4000, 3000);
  ResizeDialog dialog(*engine);
  // Accepting with nothing changed emits rejected once and leaves the sides as they were.
  QSignalSpy rejected(&dialog, &QDialog::rejected);
  EXPECT_EQ(0, ClickOk(dialog));
  EXPECT_EQ(1, rejected.count());
  EXPECT_EQ(4000, dialog.GetWidth());
  EXPECT_EQ(3000, dialog.GetHeight());
}

TEST_F(ResizeDialogTest, CheckBoxLabelsSitNextToTheirBoxes) {
  Picture(400, 300);
  ResizeDialog dialog(*engine);
  dialog.show();
  for (const auto& [box, label] : {std::make_pair("checkBoxScale", "label"), std::make_pair("checkBoxResample", "label_2")}) {
    const QWidget* check = dialog.findChild<QCheckBox*>(box);
    const QWidget* text = dialog.findChild<QLabel*>(label);
    // A box without text draws its mark at its left edge, however wide the layout makes it.
    const int gap = text->geometry().left() - (check->geometry().left() + check->sizeHint().width());
    EXPECT_GE(gap, 0) << label;
    EXPECT_LE(gap, 10) << label;
  }
}

TEST_F(ResizeDialogTest, NumbersFollowTheLanguage) {
  // The German locale is set only while the dialog is built; the checks below show that the dialog
  // keeps its comma formatting after the default is restored.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Picture(4000, 3000, 300.0);
  ResizeDialog dialog(*engine);
  QLocale::setDefault(before);
  EXPECT_EQ("300,000", Spin(dialog, "spinBoxResolution")->text().toStdString());
  EXPECT_EQ("A4 (29,7 \u00D7 21 cm)", Combo(dialog, "comboBoxFitInto")->itemText(30).toStdString());
  // Pixel presets carry no group separator, so 1024 stays "1024" in German too.
  EXPECT_EQ("1024 \u00D7 768 px", Combo(dialog, "comboBoxFitInto")->itemText(3).toStdString());
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::PERCENTS);
  EXPECT_EQ("100,00", Spin(dialog, "spinBoxWidth")->text().toStdString());
}

// Without kept proportions the sides of a wide picture cannot together pass the pixels that the
// decoders open again, neither typed nor through a higher resolution in a print unit.
TEST_F(ResizeDialogTest, FreeSidesStayWithinThePixelsThatOpenAgain) {
  const auto appliedPixels = [](const ResizeDialog& d) {
    // Each side is counted as rounded up to even, so 1001 counts as 1002, and the product is
    // compared with the decoders' pixel limit.
    const auto even = [](int side) { return static_cast<uint64_t>(side + side % 2); };
    return even(d.GetWidth()) * even(d.GetHeight());
  };
  Picture(24000, 1000);
  ResizeDialog dialog(*engine);
  dialog.findChild<QCheckBox*>("checkBoxScale")->setChecked(false);
  // With free sides, asking 24000 by 24000 of a 24000-wide picture cuts the height to fit the
  // limit, and the height box shows the height that will be applied.
  Spin(dialog, "spinBoxHeight")->setValue(24000.0);
  EXPECT_LE(appliedPixels(dialog), Zentor::Proc::DataVideoFF::MAX_DECODED_PIXELS);
  EXPECT_EQ(24000, dialog.GetWidth());
  EXPECT_DOUBLE_EQ(Spin(dialog, "spinBoxHeight")->value(), dialog.GetHeight());

  Spin(dialog, "spinBoxWidth")->setValue(12000.0);
  Spin(dialog, "spinBoxHeight")->setValue(24000.0);
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::CM);
  QDoubleSpinBox* resolution = Spin(dialog, "spinBoxResolution");
  // Raising the resolution to its maximum in cm cannot push the pixel count past the limit either,
  // though it gets within 1% of it.
  resolution->setValue(resolution->maximum());
  EXPECT_LE(appliedPixels(dialog), Zentor::Proc::DataVideoFF::MAX_DECODED_PIXELS);
  EXPECT_GT(appliedPixels(dialog), Zentor::Proc::DataVideoFF::MAX_DECODED_PIXELS * 99 / 100);

  // The limits follow while the user types, without touching the box being typed in.
  Combo(dialog, "comboBoxUOM")->setCurrentIndex(Zentor::Glimra::Settings::SizeUOM::PERCENTS);
  QDoubleSpinBox* width = Spin(dialog, "spinBoxWidth");
  width->selectAll();
  // Typing "12.5" with the locale's decimal mark gives 12.5% of 24000 = 3000 pixels, and the width
  // box keeps the typed value.
  QTest::keyClicks(width, QLocale().toString(12.5, 'f', 1));
  EXPECT_DOUBLE_EQ(12.5, width->value());
  EXPECT_EQ(3000, dialog.GetWidth());
}
