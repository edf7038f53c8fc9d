/*
 * Reads the current picture's pixel size and stored print resolution, then keeps the working size
 * in pixels (width, height) and the resolution in pixels per inch, converting to the chosen units
 * only when a spin box is shown or read, through tables indexed by the unit enums. Each slot
 * reacts to one control: a side edit recomputes the other side when proportions are kept, or
 * re-limits it when they are not, and a resolution edit rescales the pixel size only in physical
 * units. Every value or range the code sets on a spin box is set under a QSignalBlocker, so the
 * slots do not run again on it. The constructor fills the combos before connecting signals, then
 * calls the two unit slots by hand to set the first limits and values. OK ends the dialog with a
 * bit code built from RESIZED and RESOLUTION_CHANGED.
 */
#include "UI/ResizeDialog.h"

#include "GlimraCore/Helpers/ResizeHelper.h"
#include "GlimraCore/IGlimraCore.h"
#include "Proc/Interfaces/IDataVideo.h"
#include "UI/FitIntoItemDelegate.h"
#include "ui_ResizeDialog.h"

#include <QEvent>
#include <QLayout>
#include <QLocale>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace Zentor {
namespace Glimra {

namespace SizeUOM = Settings::SizeUOM;
namespace ResolutionUOM = Settings::ResolutionUOM;

namespace {

// Not 2.54 and 25.4: the factors follow from the metre, as the print sizes always have.
constexpr double CM_PER_INCH = ResizeDialog::CM_PER_METER / ResizeDialog::INCHES_PER_METER;
constexpr double MM_PER_INCH = ResizeDialog::MM_PER_METER / ResizeDialog::INCHES_PER_METER;
constexpr double POINTS_PER_INCH = 72.0;

// Unit to pixels: (value, the side's full size in pixels, pixels per inch).
double FromPixels(double v, int, double) { return v; }
// Worked: 50 percent of a 1200-pixel side gives 1200 * 50 / 100 = 600 pixels.
double FromPercents(double v, int full, double) { return full * v / ResizeDialog::PERCENTS_TOTAL; }
double FromInches(double v, int, double res) { return v * res; }
// Worked: 10 cm at 300 ppi gives 10 * 300 / 2.54, about 1181.1 pixels; 72 points at 300 ppi give
// 300 pixels.
double FromCm(double v, int, double res) { return v * res / CM_PER_INCH; }
double FromMm(double v, int, double res) { return v * res / MM_PER_INCH; }
double FromPoints(double v, int, double res) { return v * res / POINTS_PER_INCH; }

// Pixels to unit.
double ToPixels(double v, int, double) { return v; }
// full is the source side; it is never zero here, because the constructor stops before any
// conversion when there is no picture.
double ToPercents(double v, int full, double) { return v * ResizeDialog::PERCENTS_TOTAL / full; }
// res divides: StoredResolution keeps it at 1 or more, and OnResolutionChanged ignores shown
// values below 1.
double ToInches(double v, int, double res) { return v / res; }
double ToCm(double v, int, double res) { return v * CM_PER_INCH / res; }
double ToMm(double v, int, double res) { return v * MM_PER_INCH / res; }
double ToPoints(double v, int, double res) { return v * POINTS_PER_INCH / res; }

using SizeConverter = double (*)(double, int, double);
// Indexed by SizeUOM::Values.
const SizeConverter s_fromUOMFunctions[] = {FromPixels, FromPercents, FromInches, FromCm, FromMm, FromPoints};
const SizeConverter s_toUOMFunctions[] = {ToPixels, ToPercents, ToInches, ToCm, ToMm, ToPoints};
// Decimals per unit in the same order: whole pixels, 2 for percents, 3 for inches and cm, 2 for
// mm, 1 for points.
const int s_spinBoxDecimalsConstraints[] = {0, 2, 3, 3, 2, 1};

// Resolution unit to and from pixels per inch, indexed by ResolutionUOM::Values.
double FromPPI(double v) { return v; }
double ToPPI(double v) { return v; }
// Pixels per cm times cm per inch gives pixels per inch: 118 pixels/cm is about 299.7 ppi.
double FromPPC(double v) { return v * CM_PER_INCH; }
double ToPPC(double v) { return v / CM_PER_INCH; }

using ResolutionConverter = double (*)(double);
const ResolutionConverter s_fromUOMResolutionFunctions[] = {FromPPI, FromPPC};
const ResolutionConverter s_toUOMResolutionFunctions[] = {ToPPI, ToPPC};

// The print resolution the current step carries, whole pixels per inch; 72 when there is none
// or it is unusable (below 1 would divide the physical sizes by zero).
double StoredResolution(const Core::Property& settings) {
  const std::string& passKey = IGlimraDrawer::TAG_PASS_THROUGH_SETTINGS;
  const std::string& resolutionKey = Helpers::ResizeHelper::RESOLUTION;
  try {
    // A missing group or key, or a non-group where a group is needed, falls back to 72.
    if (settings.GetType() != PT_GROUP || !settings.ChildExists(passKey)) return ResizeDialog::RESOLUTION_72PPI;
    const Core::Property& pass = settings[passKey];
    if (pass.GetType() != PT_GROUP || !pass.ChildExists(resolutionKey)) return ResizeDialog::RESOLUTION_72PPI;
    // Truncated to whole pixels per inch: a stored 299.9 becomes 299.
    const double stored = std::trunc(Core::GetValue<double>(pass[resolutionKey]));
    return std::isfinite(stored) && stored >= 1.0 ? stored : ResizeDialog::RESOLUTION_72PPI;
  } catch (const std::exception&) {
    return ResizeDialog::RESOLUTION_72PPI;
  }
}

// The longest a side may be beside the other side's pixels, so that the picture stays within what
// the decoders open again. The resize raises odd sides to even, so both are taken even.
int AreaSideLimit(double other) {
  // The other side is rounded to whole pixels, at least 1 so the division below never sees zero;
  // an odd count is raised to even, so 1081 becomes 1082.
  long long otherPixels = std::max(1LL, static_cast<long long>(other + 0.5));
  otherPixels += otherPixels % 2;
  const long long limit = static_cast<long long>(Proc::DataVideoFF::MAX_DECODED_PIXELS) / otherPixels;
  // The quotient is lowered to even, so a limit of 5001 becomes 5000.
  return static_cast<int>(limit - limit % 2);
}

}  // namespace

QSize CurrentPictureSize(IGlimraDrawer& drawer) {
  const Proc::DataVideoPtr frame = drawer.GetVideoParts().picture;
  // No frame gives an empty QSize, which the constructor takes as having nothing to size.
  return frame ? QSize(int(frame->GetWidth()), int(frame->GetHeight())) : QSize();
}

const char* const ResizeDialog::multiplicationSign = "\u00D7";

// Shared by every dialog and refilled by each constructor, so the tr() texts follow the language
// in force at that moment.
std::map<int, ResizeDialog::ComboValue<SizeUOM::Values>> ResizeDialog::s_uomValues;
std::map<int, ResizeDialog::ComboValue<ResolutionUOM::Values>> ResizeDialog::s_resolutionValues;
std::map<int, ResizeDialog::FitInto> ResizeDialog::s_fitIntoValues;

ResizeDialog::ResizeDialog(IGlimraDrawer& drawer, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new ::Ui::ResizeDialog) {
  ui->setupUi(this);

  const QSize current = CurrentPictureSize(drawer);
  // Without a picture the constructor stops here: no combos are filled and no signals are
  // connected, so sourceWidth stays 0 and exec refuses to show.
  if (current.isEmpty()) return;
  sourceWidth = current.width();
  sourceHeight = current.height();
  width = sourceWidth;
  height = sourceHeight;
  // Source and working resolution start equal; OnAccepted compares them to set RESOLUTION_CHANGED.
  sourceResolution = resolution = StoredResolution(drawer.GetSettings());

  ShowCurrentSize();

  FillResolutionValues();
  FillComboBoxValues(ui->comboBoxResolution, s_resolutionValues);
  FillUOMValues();
  FillComboBoxValues(ui->comboBoxUOM, s_uomValues);
  // A square picture counts as not landscape and lists the shorter side first, which gives the
  // same text.
  FillFitIntoValues(sourceWidth > sourceHeight);
  FillComboBoxValues(ui->comboBoxFitInto, s_fitIntoValues, new FitIntoItemDelegate(this));

  // Connected after the combos are filled, so their setCurrentIndex(0) reaches no slot.
  connect(ui->comboBoxFitInto, &QComboBox::currentIndexChanged, this, &ResizeDialog::OnFitIntoChanged);
  connect(ui->spinBoxWidth, &QDoubleSpinBox::valueChanged, this, &ResizeDialog::OnWidthChanged);
  connect(ui->spinBoxHeight, &QDoubleSpinBox::valueChanged, this, &ResizeDialog::OnHeightChanged);
  connect(ui->comboBoxUOM, &QComboBox::currentIndexChanged, this, &ResizeDialog::OnUOMChanged);
  connect(ui->spinBoxResolution, &QDoubleSpinBox::valueChanged, this, &ResizeDialog::OnResolutionChanged);
  connect(ui->comboBoxResolution, &QComboBox::currentIndexChanged, this, &ResizeDialog::OnResolutionUOMChanged);
  connect(ui->checkBoxScale, &QCheckBox::stateChanged, this, &ResizeDialog::OnScaleStateChanged);
  connect(ui->checkBoxResample, &QCheckBox::stateChanged, this, &ResizeDialog::OnResampleStateChanged);
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ResizeDialog::OnAccepted);

  // Called directly: sets the pixel-unit limits and shows both sides, then the resolution limit
  // and value. Both need the resolution taken above.
  OnUOMChanged(0);
  OnResolutionUOMChanged(0);

  // The style sheet tells the buttons apart by their "type".
  ui->buttonBox->addButton(QDialogButtonBox::Ok)->setProperty("type", "OK");
  ui->buttonBox->addButton(QDialogButtonBox::Cancel)->setProperty("type", "Cancel");
  if (QLayout* layout = ui->buttonBox->layout()) layout->setSpacing(20);
  for (QAbstractButton* button : ui->buttonBox->buttons()) {
    // Polished again so that the style sheet sees the "type" property set after the buttons were
    // made.
    style()->unpolish(button);
    style()->polish(button);
  }

  for (QWidget* spinBox : {ui->spinBoxWidth, ui->spinBoxHeight, ui->spinBoxResolution}) {
    spinBox->setAttribute(Qt::WA_MacShowFocusRect, false);
  }
  ensurePolished();
  // The size is fixed after polishing and adjusting, so it includes the added buttons and spacing.
  adjustSize();
  setFixedSize(size());
}

ResizeDialog::~ResizeDialog() { delete ui; }

int ResizeDialog::exec() {
  // sourceWidth is 0 only when the constructor found no picture.
  if (sourceWidth <= 0 || sourceHeight <= 0) return 0;
  return QDialog::exec();
}

// Rounded to nearest with a floor of 1: 1023.5 gives 1024, 0.4 gives 1.
int ResizeDialog::GetWidth() const { return std::max(1, static_cast<int>(width + 0.5)); }

int ResizeDialog::GetHeight() const { return std::max(1, static_cast<int>(height + 0.5)); }

double ResizeDialog::GetResolution() const { return resolution; }

bool ResizeDialog::IsScaleProportionally() const { return ui->checkBoxScale->checkState() == Qt::Checked; }

bool ResizeDialog::IsResampleImage() const { return ui->checkBoxResample->checkState() == Qt::Checked; }

Settings::SizeUOM::Values ResizeDialog::GetSizeUOM() const { return sizeUnit; }

Settings::ResolutionUOM::Values ResizeDialog::GetResolutionUOM() const { return resolutionUnit; }

void ResizeDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  ui->retranslateUi(this);
  // The translated size text is set again after retranslation; a dialog without a picture never
  // set it.
  if (sourceWidth > 0) ShowCurrentSize();
}

void ResizeDialog::ShowCurrentSize() {
  // arg fills %1, %2, %3 in number order, so the sign goes between the sides, and a translation
  // may move the placeholders.
  ui->labelCurrentSize->setText(tr("Current image size is %1 %3 %2")
                                    .arg(sourceWidth)
                                    .arg(sourceHeight)
                                    .arg(QString::fromUtf8(multiplicationSign)));
}

bool ResizeDialog::IsUOMHardware(SizeUOM::Values unit) {
  // Points are left out: in points the pixel size stays when the resolution changes, while the
  // shown value changes.
  return unit == SizeUOM::INCHES || unit == SizeUOM::CM || unit == SizeUOM::MM;
}

void ResizeDialog::FillUOMValues() {
  // Keys are the combo rows and equal the enum values, which OnUOMChanged and OnFitIntoChanged
  // rely on.
  s_uomValues = {
      {0, {SizeUOM::PIXELS, tr("pixels"), true}},  {1, {SizeUOM::PERCENTS, tr("percents"), true}},
      {2, {SizeUOM::INCHES, tr("inches"), true}},  {3, {SizeUOM::CM, tr("cm"), true}},
      {4, {SizeUOM::MM, tr("mm"), true}},          {5, {SizeUOM::POINTS, tr("points"), true}},
  };
}

void ResizeDialog::FillResolutionValues() {
  s_resolutionValues = {
      {0, {ResolutionUOM::PPI, tr("pixels/inch"), true}},
      {1, {ResolutionUOM::PPC, tr("pixels/cm"), true}},
  };
}

void ResizeDialog::FillFitIntoValues(bool landscape) {
  const QString px = tr(" px");
  const QString cm = tr(" cm");
  const QString inches = tr(" inches");
  const QString paper = cm + QStringLiteral(")");
  const QString sign = QString::fromUtf8(multiplicationSign);

  s_fitIntoValues.clear();
  int index = 0;
  // Each entry takes the next index, so the map keys follow the order of the rows in the combo.
  auto entry = [&](SizeUOM::Values unit, const QString& text, bool enabled, double w, double h, int res) {
    FitInto fit;
    fit.value = unit;
    fit.text = text;
    fit.enabled = enabled;
    fit.width = w;
    fit.height = h;
    fit.resolution = res;
    s_fitIntoValues[index++] = fit;
  };
  // Sides in the language's own decimals ("29,7" in German), never grouped ("1024").
  QLocale numbers;
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  // A landscape picture lists the longer side first, any other the shorter.
  auto add = [&](SizeUOM::Values unit, double a, double b, int res, const QString& prefix, const QString& suffix) {
    // Worked: the 9 by 13 cm entry reads 13 × 9 for a landscape picture and 9 × 13 for any other,
    // and fills width and height the same way.
    const double first = landscape ? std::max(a, b) : std::min(a, b);
    const double second = landscape ? std::min(a, b) : std::max(a, b);
    entry(unit, QStringLiteral("%1%2 %5 %3%4").arg(prefix, numbers.toString(first, 'g'), numbers.toString(second, 'g'),
                                                   suffix, sign),
          true, first, second, res);
  };
  // Separators are disabled rows with zero sizes; OnFitIntoChanged skips disabled rows.
  auto separator = [&] { entry(SizeUOM::PIXELS, QStringLiteral("-"), false, 0.0, 0.0, 0); };

  // Row 0 is where every manual edit puts the combo back, and OnFitIntoChanged ignores it.
  entry(SizeUOM::PIXELS, tr("Custom"), true, 0.0, 0.0, 0);
  const double screens[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 800}, {1280, 960},
                               {1680, 1050}, {1920, 1200}, {2048, 1536}, {3200, 2400}};
  // Screen and device entries are in pixels, with their listed resolution; the photo and paper
  // sizes below use 300 ppi.
  for (const auto& s : screens) add(SizeUOM::PIXELS, s[0], s[1], 72, QString(), px);
  separator();
  const double photosCm[][2] = {{3, 4}, {9, 13}, {10, 15}, {13, 18}, {15, 20}, {20, 25}, {20, 30}, {30, 45}};
  for (const auto& s : photosCm) add(SizeUOM::CM, s[0], s[1], 300, QString(), cm);
  separator();
  const double photosInches[][2] = {{2, 3}, {4, 6}, {5, 7}, {6, 8}, {8, 10}, {8, 12}};
  for (const auto& s : photosInches) add(SizeUOM::INCHES, s[0], s[1], 300, QString(), inches);
  separator();
  add(SizeUOM::CM, 7.4, 10.5, 300, tr("A7 ("), paper);
  add(SizeUOM::CM, 10.5, 14.8, 300, tr("A6 ("), paper);
  add(SizeUOM::CM, 14.8, 21, 300, tr("A5 ("), paper);
  add(SizeUOM::CM, 21, 29.7, 300, tr("A4 ("), paper);
  separator();
  add(SizeUOM::PIXELS, 2048, 1536, 264, tr("iPad Air - "), px);
  add(SizeUOM::PIXELS, 1024, 768, 163, tr("iPad mini - "), px);
  add(SizeUOM::PIXELS, 1136, 640, 326, tr("iPhone 5 - "), px);
  add(SizeUOM::PIXELS, 960, 640, 326, tr("iPhone 4 - "), px);
}

template <class Map>
void ResizeDialog::FillComboBoxValues(QComboBox* combo, const Map& values, QAbstractItemDelegate* delegate) {
  // A hidden list widget parented to the combo owns the items and supplies the model; disabled
  // items cannot be picked.
  auto* list = new QListWidget(combo);
  list->hide();
  for (const auto& value : values) {
    auto* item = new QListWidgetItem(value.second.text, list);
    if (!value.second.enabled) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  combo->setModel(list->model());
  if (delegate) combo->setItemDelegate(delegate);
  combo->setCurrentIndex(0);
}

// Worked: for a 12000 × 8000 picture the limit is 12000, not 10000.
int ResizeDialog::PixelLimit() const { return std::max({MAX_PIXEL_SIZE, sourceWidth, sourceHeight}); }

void ResizeDialog::SetSizeConstraints() {
  if (!ui->checkBoxScale->isChecked()) {
    LimitFreeSide(ui->spinBoxWidth, width, sourceWidth, height);
    LimitFreeSide(ui->spinBoxHeight, height, sourceHeight, width);
    return;
  }
  // Worked for proportional sides: a 4000 × 3000 picture with limit 10000 gets a height limit of
  // 3000 * 10000 / 4000 = 7500, so neither side can pass the limit.
  const int pixelLimit = PixelLimit();
  int widthLimit = pixelLimit;
  int heightLimit = pixelLimit;
  // 64 bits: a side times the limit overflows an int for sides past 214748 pixels.
  if (sourceWidth > sourceHeight) {
    heightLimit = static_cast<int>(static_cast<long long>(sourceHeight) * pixelLimit / sourceWidth);
  } else if (sourceHeight > sourceWidth) {
    widthLimit = static_cast<int>(static_cast<long long>(sourceWidth) * pixelLimit / sourceHeight);
  }
  SetSpinBoxConstraint(ui->spinBoxWidth, std::max(1, widthLimit), sourceWidth);
  SetSpinBoxConstraint(ui->spinBoxHeight, std::max(1, heightLimit), sourceHeight);
}

void ResizeDialog::LimitFreeSide(QDoubleSpinBox* spinBox, double& side, int sourceSize, double other) {
  // The free side's limit is the smaller of the pixel limit and the area limit beside the other
  // side's pixels.
  const int limit = std::min(PixelLimit(), AreaSideLimit(other));
  // Past the limit by a unit's rounding only: the box shows what OK applies.
  side = std::min(side, static_cast<double>(limit));
  SetSpinBoxConstraint(spinBox, limit, sourceSize);
}

void ResizeDialog::SetSpinBoxConstraint(QDoubleSpinBox* spinBox, int limit, int sourceSize) {
  // Blocked because setMaximum may clamp the value and emit valueChanged, which would re-run a
  // side slot.
  const QSignalBlocker blocker(spinBox);
  spinBox->setDecimals(s_spinBoxDecimalsConstraints[sizeUnit]);
  // The limit is shown in the current unit: 10000 pixels at 300 ppi is 33.333 inches.
  spinBox->setMaximum(s_toUOMFunctions[sizeUnit](limit, sourceSize, resolution));
}

void ResizeDialog::SetResolutionConstraints(double value) {
  const QSignalBlocker blocker(ui->spinBoxResolution);
  // The picture's own resolution is always shown as it is, however high.
  double limit = std::max<double>(MAX_PIXEL_SIZE, value);
  const double longer = std::max(width, height);
  // The resolution at which the longer side would reach the pixel limit at the same print size.
  if (IsUOMHardware(sizeUnit) && longer > 0.0) {
    // Worked: at 300 ppi in cm with a longer side of 3543 pixels and limit 10000, the limit is 300
    // * 10000 / 3543, about 846.7.
    limit = value * PixelLimit() / longer;
    // Both sides grow with the resolution: the picture stays within what the decoders open again
    // (and keeps its own size, however close to that it is).
    const double area = static_cast<double>(Proc::DataVideoFF::MAX_DECODED_PIXELS);
    // Both sides scale by the same factor, so the area grows with its square; the max with 1 keeps
    // the current resolution allowed.
    limit = std::min(limit, value * std::max(1.0, std::sqrt(area / ((width + 2.0) * (height + 2.0)))));
  }
  ui->spinBoxResolution->setMaximum(limit);
}

// Worked: 300 ppi shows as about 118.11 pixels/cm.
double ResizeDialog::ResolutionShown(double ppi) const { return s_toUOMResolutionFunctions[resolutionUnit](ppi); }

void ResizeDialog::SetSize(double pixels, QDoubleSpinBox* spinBox, SizeUOM::Values unit, int fullSize,
                           double res) {
  const QSignalBlocker blocker(spinBox);
  // Blocked so that showing a converted value does not run OnWidthChanged or OnHeightChanged.
  spinBox->setValue(s_toUOMFunctions[unit](pixels, fullSize, res));
}

void ResizeDialog::ShowWidth() { SetSize(width, ui->spinBoxWidth, sizeUnit, sourceWidth, resolution); }

void ResizeDialog::ShowHeight() { SetSize(height, ui->spinBoxHeight, sizeUnit, sourceHeight, resolution); }

void ResizeDialog::SetWidth() {
  // Worked: a 4000 × 3000 picture with height 1500 gets width 4000 * 1500 / 3000 = 2000.
  width = sourceWidth * height / sourceHeight;
  // Percents are the same on both sides; the mirror slot then finds nothing to change.
  if (sizeUnit == SizeUOM::PERCENTS) {
    ui->spinBoxWidth->setValue(ui->spinBoxHeight->value());
  } else {
    ShowWidth();
  }
}

void ResizeDialog::SetHeight() {
  height = sourceHeight * width / sourceWidth;
  if (sizeUnit == SizeUOM::PERCENTS) {
    ui->spinBoxHeight->setValue(ui->spinBoxWidth->value());
  } else {
    ShowHeight();
  }
}

void ResizeDialog::OnWidthChanged(double value) {
  // Zero or a partly typed value below 1 changes nothing.
  if (value < 1.0) return;
  // Any manual edit turns the preset combo back to Custom; row 0 does nothing in its slot.
  ui->comboBoxFitInto->setCurrentIndex(0);
  width = s_fromUOMFunctions[sizeUnit](value, sourceWidth, resolution);
  // The resolution limit follows the new width at once.
  SetResolutionConstraints(ResolutionShown(resolution));
  // The box being typed in is left alone: setting its range rewrites its text.
  if (ui->checkBoxScale->isChecked()) {
    SetHeight();
  } else {
    // Without kept proportions the other side's limit and value are clamped against the new width.
    LimitFreeSide(ui->spinBoxHeight, height, sourceHeight, width);
  }
}

void ResizeDialog::OnHeightChanged(double value) {
  if (value < 1.0) return;
  ui->comboBoxFitInto->setCurrentIndex(0);
  height = s_fromUOMFunctions[sizeUnit](value, sourceHeight, resolution);
  SetResolutionConstraints(ResolutionShown(resolution));
  if (ui->checkBoxScale->isChecked()) {
    SetWidth();
  } else {
    LimitFreeSide(ui->spinBoxWidth, width, sourceWidth, height);
  }
}

void ResizeDialog::OnUOMChanged(int index) {
  auto found = s_uomValues.find(index);
  if (found == s_uomValues.end()) return;
  sizeUnit = found->second.value;
  // Limits are set in the new unit before the sides are shown, so the shown values are not clamped
  // by the old unit's range.
  SetSizeConstraints();
  ShowWidth();
  ShowHeight();
  // In a physical unit the resolution decides the pixel size, so its limit follows the unit.
  SetResolutionConstraints(ResolutionShown(resolution));
}

void ResizeDialog::OnResolutionUOMChanged(int index) {
  auto found = s_resolutionValues.find(index);
  if (found == s_resolutionValues.end()) return;
  resolutionUnit = found->second.value;
  // The limit is taken in the new unit, so that the converted value is not clamped by the old one.
  const double shown = ResolutionShown(resolution);
  SetResolutionConstraints(shown);
  const QSignalBlocker blocker(ui->spinBoxResolution);
  ui->spinBoxResolution->setValue(shown);
}

void ResizeDialog::OnResolutionChanged(double value) {
  if (value < 1.0) return;
  const double changed = s_fromUOMResolutionFunctions[resolutionUnit](value);
  // A physical size stays as shown, so its pixel size follows the resolution.
  if (IsUOMHardware(sizeUnit)) {
    // Worked: at 10 cm, going from 300 to 600 ppi doubles the pixel width from about 1181 to 2362,
    // while the box still shows 10.
    width *= changed / resolution;
    height *= changed / resolution;
  }
  resolution = changed;
  ui->comboBoxFitInto->setCurrentIndex(0);
  // Limits depend on the resolution, so they are set again before the sides are shown.
  SetSizeConstraints();
  // Points depend on the resolution too; the other units show what they showed.
  ShowWidth();
  ShowHeight();
}

void ResizeDialog::OnScaleStateChanged(int state) {
  SetSizeConstraints();
  if (state != Qt::Checked) return;
  // The smaller relative scale wins, so the result fits inside the chosen box.
  const double rw = width / sourceWidth;
  const double rh = height / sourceHeight;
  if (rh > rw) {
    height = sourceHeight * width / sourceWidth;
    if (sizeUnit == SizeUOM::PERCENTS) {
      // Blocked here, unlike SetHeight, so the preset combo is not sent back to Custom when
      // OnFitIntoChanged calls this slot.
      const QSignalBlocker blocker(ui->spinBoxHeight);
      ui->spinBoxHeight->setValue(ui->spinBoxWidth->value());
    } else {
      ShowHeight();
    }
  } else {
    width = sourceWidth * height / sourceHeight;
    if (sizeUnit == SizeUOM::PERCENTS) {
      const QSignalBlocker blocker(ui->spinBoxWidth);
      ui->spinBoxWidth->setValue(ui->spinBoxHeight->value());
    } else {
      ShowWidth();
    }
  }
}

void ResizeDialog::OnResampleStateChanged(int state) {
  const bool resample = state == Qt::Checked;
  // Without resampling the preset goes back to Custom and proportions are forced on, then both
  // controls are disabled.
  if (!resample) {
    ui->comboBoxFitInto->setCurrentIndex(0);
    ui->checkBoxScale->setChecked(true);
  }
  ui->comboBoxFitInto->setEnabled(resample);
  ui->checkBoxScale->setEnabled(resample);
}

void ResizeDialog::OnFitIntoChanged(int index) {
  auto found = s_fitIntoValues.find(index);
  // Custom, separators and unknown rows change nothing.
  if (index == 0 || found == s_fitIntoValues.end() || !found->second.enabled) return;
  const FitInto& preset = found->second;

  // The preset's resolution replaces the current one without rescaling the old size, since the
  // size is replaced next.
  resolution = preset.resolution;
  sizeUnit = preset.value;
  // Sides are converted with the preset's unit and resolution before OnUOMChanged shows and limits
  // them.
  width = s_fromUOMFunctions[sizeUnit](preset.width, sourceWidth, resolution);
  height = s_fromUOMFunctions[sizeUnit](preset.height, sourceHeight, resolution);
  for (const auto& unit : s_uomValues) {
    if (unit.second.value != preset.value) continue;
    {
      // The unit combo is changed under a block, so OnUOMChanged runs once, by the direct call
      // below.
      const QSignalBlocker blocker(ui->comboBoxUOM);
      ui->comboBoxUOM->setCurrentIndex(unit.first);
    }
    OnUOMChanged(unit.first);
    break;
  }
  // Shown after the unit's limits are in place, so that it is not clamped by the old ones.
  {
    const QSignalBlocker blocker(ui->spinBoxResolution);
    ui->spinBoxResolution->setValue(ResolutionShown(resolution));
  }
  // With proportions kept, the preset box is then fitted to the picture's aspect by the smaller
  // scale.
  OnScaleStateChanged(ui->checkBoxScale->checkState());
}

void ResizeDialog::OnAccepted() {
  int code = 0;
  // Compared on the rounded getters, so a size that rounds back to the source size counts as
  // unchanged.
  if (sourceWidth != GetWidth() || sourceHeight != GetHeight()) code |= RESIZED;
  // The small tolerance ignores rounding left by unit conversions.
  if (std::abs(resolution - sourceResolution) > 0.00001) code |= RESOLUTION_CHANGED;
  // exec returns this code; 0 when nothing changed, the same value Cancel gives.
  done(code);
}

}  // namespace Glimra
}  // namespace Zentor
