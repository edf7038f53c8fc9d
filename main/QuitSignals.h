// The system's requests to end the program (SIGTERM from a shutdown or `kill`, SIGINT from a
// terminal, SIGHUP when the terminal goes) turned into a signal on the GUI thread, so that the
// program ends as a quit does: the event loop returns and the document's session is written.
#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace Zentor {
namespace Glimra {

// One at a time, on the GUI thread. While it lives, those signals no longer end the process; one
// that the process was started ignoring stays ignored.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  // Puts the earlier handlers back.
  ~QuitSignals() override;

 signals:
  void quitRequested(int signalNumber);

 private:
  void Read();

  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[3];
};

}  // namespace Glimra
}  // namespace Zentor
