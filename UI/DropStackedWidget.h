// The workspace's stacked pages, on which image files can be dropped.
#pragma once

#include <QByteArray>
#include <QStackedWidget>

namespace Zentor {
namespace Glimra {

class DropStackedWidget : public QStackedWidget {
  Q_OBJECT

 public:
  explicit DropStackedWidget(QWidget* parent = nullptr);

 signals:
  // The local file to open, its name's bytes as the file system has them; at most once per drop.
  void openFile(QByteArray path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace Glimra
}  // namespace Zentor
