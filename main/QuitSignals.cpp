#include "main/QuitSignals.h"

#include <QSocketNotifier>

#include <glog/logging.h>

#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace Zentor {
namespace Glimra {
namespace {

const int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// A handler may do next to nothing: it hands the number to the GUI thread through the pipe.
volatile sig_atomic_t s_writeEnd = -1;

void Handle(int number) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // Read once: the end may be taken away between a check and the write.
  const int writeEnd = s_writeEnd;
  if (writeEnd >= 0 && ::write(writeEnd, &byte, 1) < 0) {
    // Only a full pipe refuses it, and that already holds a request.
  }
  errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    PLOG(WARNING) << "Ending by a signal cannot be turned into a quit";
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Read);
  s_writeEnd = pipe_[1];
  struct sigaction action = {};
  action.sa_handler = &Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(SIGNALS); ++i) {
    sigaction(SIGNALS[i], nullptr, &previous_[i]);
    // One ignored from the start stays so: a program started by nohup outlives its terminal.
    if (previous_[i].sa_handler != SIG_IGN) sigaction(SIGNALS[i], &action, nullptr);
  }
}

QuitSignals::~QuitSignals() {
  if (pipe_[0] < 0) return;
  for (size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &previous_[i], nullptr);
  s_writeEnd = -1;
  delete notifier_;
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void QuitSignals::Read() {
  unsigned char byte = 0;
  while (::read(pipe_[0], &byte, 1) == 1) emit quitRequested(byte);
}

}  // namespace Glimra
}  // namespace Zentor
