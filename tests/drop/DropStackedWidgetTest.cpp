// Drops on the workspace's pages: which file is opened, whether the drop is taken, and when.
#include "UI/DropStackedWidget.h"
#include "UI/WorkspaceWidget.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

using Zentor::Glimra::DropStackedWidget;
using Zentor::Glimra::WorkspaceWidget;

namespace {

struct Drop {
  bool entered;
  bool accepted;
  QStringList opened;
  // The same names' bytes as sent.
  QList<QByteArray> openedBytes;
};

// As a real drag: the entry first, then the drop, which reaches only the widget that took the entry.
// Whether each was taken.
std::pair<bool, bool> DragAndDrop(QWidget& target, const QMimeData& data) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

Drop DropOn(const QMimeData& data) {
  DropStackedWidget widget;
  QSignalSpy opened(&widget, &DropStackedWidget::openFile);
  const std::pair<bool, bool> taken = DragAndDrop(widget, data);
  Drop result{taken.first, taken.second, {}, {}};
  for (const QList<QVariant>& call : opened) {
    result.opened << call.at(0).toString();
    result.openedBytes << call.at(0).toByteArray();
  }
  return result;
}

Drop DropUrls(const QStringList& names) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& name : names) urls << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(name));
  data.setUrls(urls);
  return DropOn(data);
}

TEST(DropStackedWidget, OpensTheFirstImageElseTheFirstFileUnaccepted) {
  Drop drop = DropUrls({"/p/a.txt", "/p/b.doc", "/p/c.JPG", "/p/d.png"});
  EXPECT_EQ(drop.opened, QStringList{"/p/c.JPG"});
  EXPECT_TRUE(drop.accepted);

  drop = DropUrls({"/p/x.abc"});
  EXPECT_TRUE(drop.entered);
  EXPECT_EQ(drop.opened, QStringList{"/p/x.abc"});
  EXPECT_FALSE(drop.accepted);
}

TEST(DropStackedWidget, ANameThatIsNoValidUtf8IsOpenedByteForByte) {
  const QByteArray latin1("/p/caf\xe9 \xff.jpg");
  QMimeData data;
  data.setUrls({QUrl::fromEncoded("file://" + latin1.toPercentEncoding("/"))});
  EXPECT_EQ(DropOn(data).openedBytes, QList<QByteArray>{latin1});
}

// The drag source (a file manager) waits until the drop returns: the page opens the file, with
// any question or alert that brings, only afterwards.
TEST(DropStackedWidget, ThePageOpensTheDroppedFileOnlyOnceTheDropHasReturned) {
  WorkspaceWidget page;
  auto* pages = page.findChild<DropStackedWidget*>();
  ASSERT_NE(pages, nullptr);
  QSignalSpy opened(&page, &WorkspaceWidget::openFile);
  const QByteArray latin1("/p/caf\xe9.jpg");
  QMimeData data;
  data.setUrls({QUrl::fromEncoded("file://" + latin1.toPercentEncoding("/"))});
  EXPECT_TRUE(DragAndDrop(*pages, data).second);
  EXPECT_TRUE(opened.isEmpty());
  QCoreApplication::processEvents();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.at(0).at(0).toByteArray(), latin1);
}

TEST(DropStackedWidget, LinksAndTextOpenNothing) {
  EXPECT_TRUE(DropUrls({"http://example.com/photo.jpg"}).opened.isEmpty());
  EXPECT_EQ(DropUrls({"https://example.com/a.png", "/p/b.abc"}).opened, QStringList{"/p/b.abc"});

  QMimeData text;
  text.setText("/p/c.jpg");
  const Drop drop = DropOn(text);
  EXPECT_FALSE(drop.entered);
  EXPECT_FALSE(drop.accepted);
  EXPECT_TRUE(drop.opened.isEmpty());
}

}  // namespace
