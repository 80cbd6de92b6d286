#include "host/os/linux/qt_event_loop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace gui {

void QtEventLoop::run() { QCoreApplication::exec(); }

void QtEventLoop::quit() { QCoreApplication::quit(); }

void QtEventLoop::post(Task task, std::chrono::milliseconds delay) {
  auto* application = QCoreApplication::instance();
  if (!application) return;
  // The queued call reaches the loop's thread first; a delayed task then waits
  // there on a one-shot timer, which timers must be started on.
  QMetaObject::invokeMethod(
      application,
      [application, task = std::move(task), delay]() mutable {
        if (delay.count() > 0)
          QTimer::singleShot(delay, application, std::move(task));
        else
          task();
      },
      Qt::QueuedConnection);
}

bool QtEventLoop::isLoopThread() const {
  const auto* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

}  // namespace gui
