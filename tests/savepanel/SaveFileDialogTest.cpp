// The save panel's real widgets: where it opens, the name it returns, the replace question and
// its modal run.
#include "support/ProgramTestSupport.h"

#include "Platform/AppShell/SettingsManager.h"
#include "UI/SaveFileDialog.h"
#include "UI/SaveFilePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using Zentor::Glimra::SaveFileDialog;

// Lets googletest print a QString in a failure message as quoted text instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

class SaveFileDialogTest : public testing::Test {
 protected:
  // Drops any stored save folder so each test opens on the current file's folder unless the test
  // stores one itself.
  void SetUp() override { Zentor::App::AppSettings().Remove("SavePath"); }
  // Removes the scripted alert answer so one test's answers cannot reach the next test's
  // questions.
  void TearDown() override { TestSupport::AnswerAlerts(nullptr); }

  // Full path of a name inside this test's own temporary folder.
  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
  // Expects the dialog to hold a QFileDialog child; the pointer is dereferenced without a check.
  static QFileDialog& Browser(QDialog& dialog) { return *dialog.findChild<QFileDialog*>(); }
  // Typed as a user would: selectFile leaves a focused name field alone.
  static void Accept(QDialog& dialog, const QString& name) {
    Browser(dialog).findChild<QLineEdit*>("fileNameEdit")->setText(name);
    static_cast<QDialog&>(Browser(dialog)).accept();  // protected in QFileDialog
  }

  // A fresh empty folder for each test, removed together with the fixture.
  QTemporaryDir folder;
  // Left default-constructed and passed to every dialog the tests build.
  Zentor::Core::Property options;
};

// Opened on anim.gif, the embedded browser starts in that file's folder with the name shown
// without its extension. Typing "x" returns x.jpg, so the extension comes from the selected type
// and not from the file the dialog opened on.
TEST_F(SaveFileDialogTest, OpensOnTheCurrentFileAndReturnsTheNameWithItsExtension) {
  SaveFileDialog dialog("Save File", "File Types:", "Options", Path("anim.gif"), options);
  // The browser sits inside the dialog as a child widget, not as a window of its own.
  EXPECT_FALSE(Browser(dialog).isWindow());
  EXPECT_EQ(Browser(dialog).directory().absolutePath(), folder.path());
  EXPECT_EQ(Browser(dialog).selectedFiles().value(0), Path("anim"));
  // The third entry of the type list is the one selected; its extension is the .jpg added to "x"
  // below.
  EXPECT_EQ(dialog.findChild<QComboBox*>("fileTypesComboBox")->currentIndex(), 2);
  Accept(dialog, "x");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPath(), Path("x.jpg"));

  // A stored folder wins while it exists.
  QTemporaryDir stored;
  Zentor::App::AppSettings().SetString("SavePath", stored.path().toStdString());
  SaveFileDialog inStored("Save File", "File Types:", "Options", Path("holiday.PNG"), options);
  EXPECT_EQ(Browser(inStored).directory().absolutePath(), stored.path());
  // The stored folder no longer exists, so the dialog falls back to the current file's folder.
  Zentor::App::AppSettings().SetString("SavePath", Path("gone").toStdString());
  SaveFileDialog fallback("Save File", "File Types:", "Options", Path("holiday.PNG"), options);
  EXPECT_EQ(Browser(fallback).directory().absolutePath(), folder.path());
}

// A 120000-byte file and a subfolder give the list two rows with real size and type values to
// measure.
TEST_F(SaveFileDialogTest, TheFileListShowsItsHeadersAndValuesWhole) {
  QFile photo(Path("photo.jpg"));
  ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
  photo.write(QByteArray(120000, 'x'));
  photo.close();
  ASSERT_TRUE(QDir(folder.path()).mkdir("a folder"));
  SaveFileDialog dialog("Save File", "File Types:", "Options", Path("photo.jpg"), options);
  dialog.show();
  auto* list = Browser(dialog).findChild<QTreeView*>("treeView");
  ASSERT_TRUE(list);
  // The file list fills in after the dialog shows, so this waits for both rows before any widths
  // are read.
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 2; }));
  // Lets the column resizing that follows the new rows run before the widths are checked.
  TestSupport::Drain();
  const QHeaderView* header = list->header();
  for (int column = 0; column < header->count(); ++column) {
    // A hidden column has no width worth checking.
    if (header->isSectionHidden(column)) continue;
    // Streaming the column number names the failing column in the message.
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    // The name column keeps the room the browser gives it; the others fit their values.
    const QAbstractItemView* view = list;  // the tree view's own override is protected
    if (column > 0) {
      EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << column;
    }
  }
}

// An empty x.jpg already exists, so accepting "x" must ask whether to replace that file.
TEST_F(SaveFileDialogTest, ReplaceQuestionNamesTheFileThatWouldBeWritten) {
  QFile existing(Path("x.jpg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  SaveFileDialog dialog("Save File", "File Types:", "Options", Path("photo.jpg"), options);
  // Forgets any alerts recorded before the accept, so the count below covers only the replace
  // question.
  TestSupport::Alerts().clear();
  TestSupport::AnswerAlerts([](Zentor::App::AlertBox&) { return int(QMessageBox::No); });
  // The extension is added before the existence check, which is why the question names x.jpg and
  // not x.
  Accept(dialog, "x");
  ASSERT_EQ(TestSupport::Alerts().size(), 1u);
  EXPECT_TRUE(TestSupport::Alerts()[0].text.contains("x.jpg"));
  // Answering No leaves the dialog open for another name.
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // The same dialog is accepted again; Yes lets the replace go ahead and the chosen path is
  // returned.
  TestSupport::AnswerAlerts([](Zentor::App::AlertBox&) { return int(QMessageBox::Yes); });
  Accept(dialog, "x");
  EXPECT_EQ(dialog.ChosenPath(), Path("x.jpg"));
}

// Browse blocks in its own modal loop, so a timer polling every 5 ms answers the dialog from
// inside that loop.
TEST_F(SaveFileDialogTest, PanelRunsModallyAndCancelGivesNothing) {
  bool accept = true;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* dialog = qobject_cast<SaveFileDialog*>(QApplication::activeModalWidget());
    // Ticks that come before the dialog is up do nothing, and the timer keeps polling.
    if (!dialog) return;
    // Stops at once so each Browse call gets exactly one answer.
    answer.stop();
    // Rejecting the embedded browser is the cancel path.
    accept ? Accept(*dialog, "x") : Browser(*dialog).reject();
  });
  Zentor::Glimra::SaveFilePanel panel;
  answer.start();
  EXPECT_EQ(panel.Browse("Save File", "File Types:", "Options", Path("anim.gif"), options, nullptr), Path("x.jpg"));
  accept = false;
  // Restarted for the second run, which cancels.
  answer.start();
  // A cancelled run returns an empty path.
  EXPECT_EQ(panel.Browse("Save File", "File Types:", "Options", Path("anim.gif"), options, nullptr), "");
}

}  // namespace
