// The file information dialog: value conversions, the table's layout, a wrong input, and the
// metadata of a real photo as the engine reads it.
#include "support/ProgramTestSupport.h"

#include "Platform/Formats/IFormatCodec.h"
#include "Platform/ImageTags/ImageMetadata.h"
#include "Proc/Interfaces/IDataVideo.h"
#include "UI/FileInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using Zentor::Conf::IFormatFile;
using Zentor::Core::Property;
using Zentor::Glimra::FileInfo;
using Zentor::Proc::IImageMetadata;

namespace {

// Builds one metadata entry in the shape the dialog reads: a Property named by the tag, with the
// tag again under TAG_NAME and the raw text under TEXT_VALUE. Callers may rename it afterwards, as
// the maker-note test does, while TAG_NAME keeps the short tag.
Property Entry(const std::string& tag, const std::string& text) {
  Property entry(tag);
  entry.SetChildT(IImageMetadata::TAG_NAME, tag);
  entry.SetChildT(IImageMetadata::TEXT_VALUE, text);
  return entry;
}

// Builds a named group holding one Entry per (tag, text) pair, in the order given, so that
// duplicate tags stay as separate children.
Property Group(const char* name, std::initializer_list<std::pair<std::string, std::string>> entries) {
  Property group(name);
  for (const auto& e : entries) group.Add(Entry(e.first, e.second));
  return group;
}

// Numbers and dates in the given locale while it lives.
struct DefaultLocale {
  // The member `before` is initialised before this body runs, so it copies the default locale in
  // force before the switch, and the destructor puts that one back.
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(before); }
  const QLocale before;
};

// The value shown for one EXIF tag, or "<none>" when it gets no row.
std::string Shown(const std::string& tag, const std::string& text) {
  // The static string, location and dictionary tables are initialised on every call, so Shown
  // works in tests that never build a dialog.
  FileInfo::InitStrings();
  FileInfo::InitItemLocList();
  FileInfo::ItemLoc::ValueConverterReplace::InitDictionary();
  Property info(IImageMetadata::IMAGE_METADATA);
  info.Add(Group(IImageMetadata::EXIF, {{tag, text}}));
  FileInfo::InfoDataType data;
  std::string fileName;
  FileInfo::FoundTagsType found;
  // The parse fills `data` with rows per group and returns their total count, so one EXIF entry
  // yields either one row or none.
  const int rows = FileInfo::ParseFileInfoProperty(info, nullptr, data, fileName, found);
  // A tag with no row means the dialog drops it, for example Flash 48, which has no dictionary
  // entry, or " 16" with its leading space.
  if (rows == 0) return "<none>";
  EXPECT_EQ(1, rows);
  // Takes the first group's first row and returns its value column, the text that the table would
  // show.
  return data.begin()->second.at(0).second;
}

// The table as text, one "label=value" per row; a section header reads "--".
std::vector<std::string> Rows(FileInfo& dialog) {
  // The table is looked up by its object name. Each row is read as a label in column 0 and a value
  // in column 1.
  auto* table = dialog.findChild<QTableWidget*>("tableWidget");
  std::vector<std::string> rows;
  for (int r = 0; r < table->rowCount(); ++r) {
    QTableWidgetItem* label = table->item(r, 0);
    QTableWidgetItem* value = table->item(r, 1);
    // A row with neither cell is a section header when it spans both columns; anything else is
    // reported as "<empty>", which the real-photo test requires never to appear.
    if (!label && !value) {
      rows.push_back(table->columnSpan(r, 0) == 2 ? "--" : "<empty>");
    } else {
      rows.push_back((label ? label->text() : "?").toStdString() + "=" + (value ? value->text() : "?").toStdString());
    }
  }
  return rows;
}

}  // namespace

TEST(FileInfoValues, DictionariesRatiosAndUnits) {
  // The dictionary accepts "+16" as 16 but not " 16" or "16.0", so only plain integer text is
  // looked up. Orientation 0 has no entry and so gets no row.
  EXPECT_EQ("No, compulsory", Shown("Flash", "16"));
  EXPECT_EQ("No, compulsory", Shown("Flash", "+16"));
  EXPECT_EQ("No flash function", Shown("Flash", "32"));
  EXPECT_EQ("<none>", Shown("Flash", "48"));
  EXPECT_EQ("<none>", Shown("Flash", " 16"));
  EXPECT_EQ("<none>", Shown("Flash", "16.0"));
  EXPECT_EQ("<none>", Shown("Orientation", "0"));
  EXPECT_EQ("Uncalibrated", Shown("ColorSpace", "65535"));
  EXPECT_EQ("Hard", Shown("Contrast", "2"));
  EXPECT_EQ("Hard", Shown("Sharpness", "2"));
  EXPECT_EQ("High", Shown("Saturation", "2"));

  // Ratios are divided out before formatting: 144/2 gives 72 and 14/5 gives 2.8. 0/0 and the
  // non-numeric "f/2.8" give no row, while DigitalZoomRatio 0/1 is shown as written.
  EXPECT_EQ("50 mm", Shown("FocalLength", "50/1"));
  EXPECT_EQ("72", Shown("XResolution", "144/2"));
  EXPECT_EQ("300", Shown("YResolution", "300"));
  EXPECT_EQ("1/125 s", Shown("ExposureTime", "1/125"));
  EXPECT_EQ("<none>", Shown("ExposureTime", "0/0"));
  EXPECT_EQ("<none>", Shown("FNumber", "f/2.8"));
  EXPECT_EQ("2.8", Shown("FNumber", "14/5"));
  EXPECT_EQ("0.95", Shown("FNumber", "95/100"));
  EXPECT_EQ("22", Shown("FNumber", "22/1"));
  EXPECT_EQ("inch", Shown("ResolutionUnit", "2"));
  EXPECT_EQ("0/1", Shown("DigitalZoomRatio", "0/1"));
  // A file time placed inside the EXIF group is not shown as an EXIF row.
  EXPECT_EQ("<none>", Shown("fileLastAccessTime", "2024:01:01 00:00:00"));
}

TEST(FileInfoValues, TextThatIsNotUtf8IsReadAsLatin1) {
  // The lone byte \xEB is not valid UTF-8, so the text is read as Latin-1 and comes out as e with
  // diaeresis. Valid UTF-8 input, whether Latin or CJK, passes through unchanged.
  EXPECT_EQ("Citro\u00EBn", Shown("Make", "Citro\xEBn"));
  EXPECT_EQ("Citro\u00EBn", Shown("Make", "Citro\u00EBn"));
  EXPECT_EQ("\u65E5\u672C", Shown("Model", "\u65E5\u672C"));
}

TEST(FileInfoTable, WithoutMainGroupTheFirstSectionHasNoHeaderAndNoRowIsEmpty) {
  // The C locale fixes the date format to forms such as "2 Jan 2024 03:04:05" used in the expected
  // rows.
  DefaultLocale c(QLocale::c());
  Property info(IImageMetadata::IMAGE_METADATA);
  // Only the create and modify times appear in the expected rows, so the last-access time in this
  // group is not shown.
  info.Add(Group(IImageMetadata::BASE_INFO_FILE_TIME, {{IFormatFile::TAG_FILE_CREATE_TIME, "2024:01:02 03:04:05"},
                                                       {IFormatFile::TAG_FILE_MODIFY_TIME, "2024:01:03 03:04:05"},
                                                       {IFormatFile::TAG_FILE_LAST_ACCESS_TIME, "2024:06:01 00:00:00"}}));
  // Orientation 9 converts to nothing; the second entry of the tag is shown instead.
  info.Add(Group(IImageMetadata::EXIF, {{"Make", "Maker"},
                                        {"Orientation", "9"},
                                        {"DateTimeOriginal", "2023:12:24 18:00:00"},
                                        {"Orientation", "8"},
                                        {IFormatFile::TAG_FILE_CREATE_TIME, "1999:01:01 00:00:00"}}));
  // A null format callback means no format lookup is offered to the dialog.
  FileInfo dialog(info, nullptr);
  // "Date taken" from EXIF joins the file dates in the first section, which has no header row
  // because there is no main group. Maker and orientation each follow a "--" header, and the EXIF
  // file create time of 1999 does not appear.
  const std::vector<std::string> expected = {"Date created=2 Jan 2024 03:04:05", "Date modified=3 Jan 2024 03:04:05",
                                             "Date taken=24 Dec 2023 18:00:00",  "--",
                                             "Camera maker=Maker",               "--",
                                             "Orientation=Rotated 90 degrees"};
  EXPECT_EQ(expected, Rows(dialog));
  // With no file name in the metadata the title keeps only its leading space and suffix.
  EXPECT_EQ(" File Info", dialog.windowTitle());
}

// exiv2 names the maker notes' and the thumbnail's tags as the standard ones: a Canon's contrast
// code 1 means high, not soft, and the thumbnail's resolution is not the picture's.
TEST(FileInfoTable, MakerNoteAndThumbnailTagsAreNotShownAsThePicturesOwn) {
  Property exif(IImageMetadata::EXIF);
  // Entries are keyed by full names whose middle part tells a maker note or thumbnail tag apart
  // from the picture's own.
  for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
           {"Exif.Image.Make", "Canon"},
           {"Exif.CanonCs.Contrast", "1"},
           {"Exif.Photo.Contrast", "0"},
           {"Exif.Thumbnail.XResolution", "72/1"}}) {
    // The short tag is the text after the last dot, so "Exif.CanonCs.Contrast" becomes "Contrast",
    // the same as the picture's tag.
    Property entry = Entry(key.substr(key.rfind('.') + 1), text);
    // The entry keeps the full key as its name, and only that name distinguishes the duplicates.
    entry.SetName(key);
    exif.Add(entry);
  }
  Property info(IImageMetadata::IMAGE_METADATA);
  info.Add(exif);
  FileInfo dialog(info, nullptr);
  // Only the picture's Contrast 0, read as Normal, is shown; the maker-note contrast and the
  // thumbnail resolution give no rows.
  const std::vector<std::string> expected = {"Camera maker=Canon", "--", "Contrast=Normal"};
  EXPECT_EQ(expected, Rows(dialog));
}

TEST(FileInfoTable, DatesLabelsAndNumbersFollowTheLanguage) {
  // The German locale changes the date pattern to day.month.year without seconds, and the decimal
  // mark to a comma.
  DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ("09.12.2026 15:30", Shown("DateTimeOriginal", "2026:12:09 15:30:48"));
  EXPECT_EQ("2,8", Shown("FNumber", "14/5"));
  // Text that cannot be read as a date is shown as given, while the blank placeholder and the
  // all-zero date give no row.
  EXPECT_EQ("not a date", Shown("DateTimeOriginal", "not a date"));
  EXPECT_EQ("<none>", Shown("DateTimeOriginal", "    :  :     :  :  "));
  EXPECT_EQ("<none>", Shown("DateTimeOriginal", "0000:00:00 00:00:00"));
  Property info(IImageMetadata::IMAGE_METADATA);
  Property main(IImageMetadata::BASE_INFO_MAIN);
  Property size = Entry(IFormatFile::TAG_FORMAT_FILE_SIZE, "120000");
  // The size row reads the numeric VALUE child: 120000 / 1024 = 117.1875, shown as "117,2 kB" with
  // the German comma.
  size.SetChildT(IImageMetadata::VALUE, 120000LL);
  main.Add(size);
  info.Add(main);
  info.Add(Group(IImageMetadata::EXIF, {{"ResolutionUnit", "3"}}));
  FileInfo dialog(info, nullptr);
  const std::vector<std::string> rows = Rows(dialog);
  // The four main rows (Location, File Size, Dimensions, Format) come first, then a "--" header at
  // index 4 and the EXIF row at index 5.
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ("File Size=117,2 kB", rows[1]);
  EXPECT_EQ("Resolution unit=cm", rows[5]);
}

TEST(FileInfoTable, WrongInputNameThrowsBeforeAnyRow) {
  // The root is not named IMAGE_METADATA, and the dialog's constructor rejects it with
  // std::invalid_argument before building any rows.
  Property info("notMetadata");
  info.Add(Group(IImageMetadata::EXIF, {{"Make", "Maker"}}));
  try {
    FileInfo dialog(info, nullptr);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("Incorrect file information.", e.what());
  }

  // A correctly named but empty metadata root is accepted and gives a table with zero rows.
  FileInfo empty(Property(IImageMetadata::IMAGE_METADATA), nullptr);
  EXPECT_EQ(0, empty.findChild<QTableWidget*>("tableWidget")->rowCount());
}

TEST(FileInfoTable, MainRowsShowNaForMissingFacts) {
  Property info(IImageMetadata::IMAGE_METADATA);
  Property main(IImageMetadata::BASE_INFO_MAIN);
  // Only the file name and the width are given. The missing path, size and height turn their rows
  // into "n/a", because Dimensions needs both sides.
  main.Add(Entry(IFormatFile::TAG_FILENAME, "a.png"));
  Property width = Entry(Zentor::Conf::IFormatCodecVideo::TAG_WIDTH, "640");
  width.SetChildT(IImageMetadata::VALUE, 640LL);
  main.Add(width);
  info.Add(main);
  // A format callback that returns an empty string yields "Format unknown" instead of an empty
  // cell.
  FileInfo dialog(info, [](const std::string&, const std::string&) { return std::string(); });
  const std::vector<std::string> expected = {"Location=n/a", "File Size=n/a", "Dimensions=n/a",
                                             "Format=Format unknown"};
  EXPECT_EQ(expected, Rows(dialog));
  // The title is built from the file name entry, "a.png", followed by " File Info".
  EXPECT_EQ("a.png File Info", dialog.windowTitle());
}

// A value longer than its column, here a deep folder, shows on as many lines as it needs.
TEST(FileInfoTable, LongValueWrapsInsteadOfBeingCut) {
  const QString folder = QStringLiteral("/home/anna/Pictures/Holidays in South Tyrol 2024/Day three - the walk up "
                                        "to the lake at dawn, with fog over the water");
  Property info(IImageMetadata::IMAGE_METADATA);
  Property main(IImageMetadata::BASE_INFO_MAIN);
  main.Add(Entry(IFormatFile::TAG_FILE_PATH, folder.toStdString()));
  // Both sides need a numeric VALUE child for the Dimensions row; 6000 by 6000 gives a value short
  // enough to fit on one line.
  for (const char* side : {Zentor::Conf::IFormatCodecVideo::TAG_WIDTH, Zentor::Conf::IFormatCodecVideo::TAG_HEIGHT}) {
    Property entry = Entry(side, "6000");
    entry.SetChildT(IImageMetadata::VALUE, 6000LL);
    main.Add(entry);
  }
  info.Add(main);
  FileInfo dialog(info, nullptr);
  // The dialog is shown and events are processed so that the layout assigns real column widths and
  // row heights before they are measured.
  dialog.show();
  QCoreApplication::processEvents();

  auto* table = dialog.findChild<QTableWidget*>("tableWidget");
  const QRect cell = table->visualRect(table->model()->index(0, 1));
  // Measures the height the path needs when wrapped inside the cell's width less 8 pixels, letting
  // breaks fall anywhere, so even an unbroken run of characters still wraps.
  const QRect needed = table->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 0),
                                                         Qt::TextWordWrap | Qt::TextWrapAnywhere, folder);
  EXPECT_GE(cell.height(), needed.height());
  // Guards the test itself: the path must need more than two lines, or the height check above
  // would prove nothing.
  EXPECT_GT(needed.height(), 2 * table->fontMetrics().lineSpacing());
  // A value that fits its column as the dialog shows it keeps the usual row.
  ASSERT_EQ("Dimensions=6000 \u00D7 6000 pixels", Rows(dialog).at(2));
  // Wrapping must not enlarge rows whose text fits, so row 2 keeps the header's default section
  // size.
  EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), table->rowHeight(2));
}

TEST(FileInfoTable, RealPhotoShowsCameraDatesAndSize) {
  DefaultLocale c(QLocale::c());
  TestSupport::TempFolder folder("fileinfo");
  const std::string path = folder.File("photo.jpg");
  // Encodes a 64 by 48 frame as MJPEG into photo.jpg, so the file has real dimensions before EXIF
  // is added.
  Zentor::Proc::DataVideoPtr frame = Zentor::Proc::DataVideoFF::Create(AV_PIX_FMT_BGR24, 64, 48);
  TestSupport::WriteEncoded(path, frame, TestSupport::CodecPreset(Zentor::Conf::IFormatCodecVideo::CODEC_ID_MJPEG));

  // The camera's EXIF, written by the engine's own metadata writer.
  Property settings(IImageMetadata::SAVE_SETTINGS);
  // The writer takes the target file from TAG_FILENAME, and the tags under REPLACE_SETTINGS are
  // the EXIF keys it writes.
  settings.SetChildT(IFormatFile::TAG_FILENAME, path);
  Property& replace = settings.SetChild(IImageMetadata::REPLACE_SETTINGS);
  replace.SetChildT("Exif.Image.Make", std::string("Glimra Test"));
  replace.SetChildT("Exif.Image.Model", std::string("Model 7"));
  replace.SetChildT("Exif.Photo.DateTimeOriginal", std::string("2024:05:17 10:20:30"));
  replace.SetChildT("Exif.Photo.FocalLength", std::string("50/1"));
  replace.SetChildT("Exif.Photo.Flash", std::string("16"));
  Zentor::Proc::ImageMetadata::Create(path, nullptr)->Write(settings, nullptr);

  TestSupport::StatisticsHandler statistics;
  // The engine opens the written photo from the temp folder, and its GetMetadata feeds the dialog
  // just as the app does.
  auto engine = Zentor::Glimra::IGlimraCore::Create(
      TestSupport::MakeInitializer(folder.Folder(), path, &statistics));
  ASSERT_TRUE(engine);
  std::string askedCodec, askedExtension;
  // The callback records the codec id and extension it is asked about, and the test checks these
  // after reading the rows.
  FileInfo dialog(engine->GetMetadata(), [&](const std::string& codecId, const std::string& extension) {
    askedCodec = codecId;
    askedExtension = extension;
    return std::string("JPEG picture");
  });

  const std::vector<std::string> rows = Rows(dialog);
  auto has = [&rows](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  ASSERT_GE(rows.size(), 4u);
  // Location is the folder without its trailing separator, because Folder() returns the path with
  // one final character cut off.
  EXPECT_EQ("Location=" + folder.Folder().substr(0, folder.Folder().size() - 1), rows[0]);
  // The encoded byte count depends on the encoder, so only the label and the absence of "n/a" are
  // checked.
  EXPECT_EQ(0u, rows[1].find("File Size=")) << rows[1];
  EXPECT_EQ(std::string::npos, rows[1].find("n/a"));
  EXPECT_EQ("Dimensions=64 \u00D7 48 pixels", rows[2]);
  EXPECT_EQ("Format=JPEG picture", rows[3]);
  EXPECT_EQ(Zentor::Conf::IFormatCodecVideo::CODEC_ID_MJPEG, askedCodec);
  EXPECT_EQ("jpg", askedExtension);
  EXPECT_TRUE(has("Date taken=17 May 2024 10:20:30"));
  EXPECT_TRUE(has("Camera maker=Glimra Test"));
  EXPECT_TRUE(has("Camera model=Model 7"));
  EXPECT_TRUE(has("Focal length=50 mm"));
  EXPECT_TRUE(has("Flash mode=No, compulsory"));
  EXPECT_EQ(0, std::count(rows.begin(), rows.end(), "<empty>"));
  EXPECT_EQ("photo.jpg File Info", dialog.windowTitle());

  // A file named relative to the working folder is shown in its folder's whole path.
  const QString working = QDir::currentPath();
  // The working folder is switched so that the bare "photo.jpg" resolves inside the temp folder.
  // It is restored before the comparison so that later tests are not affected.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.Folder())));
  FileInfo relative(Zentor::Proc::ImageMetadata::Create("photo.jpg", nullptr)->GetMetadata(), nullptr);
  QDir::setCurrent(working);
  // The relative name must produce the same Location row as the absolute path.
  EXPECT_EQ(rows[0], Rows(relative).at(0));
}
