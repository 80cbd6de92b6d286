/*
 * Drives the loop's queue from a single-shot Qt timer. Scheduling work leads through wake() to
 * rearm(), which sets the timer for the earliest work; its timeout runs one bounded batch and
 * rearms. Calls from other threads are queued to the loop thread first, since the timer may only
 * be touched there.
 */
#include "ui/foundation/qt_event_loop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QTimer>

namespace ui {
namespace {

std::unique_ptr<QCoreApplication> makeApplicationIfMissing() {
  if (QCoreApplication::instance()) return nullptr;
  // Static because QCoreApplication keeps referring to argc and argv after construction.
  static int argc = 1;
  static char name[] = "folivra";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

struct QtEventLoop::Impl {
  // Declared first so that it is destroyed last, after the timer and context.
  std::unique_ptr<QCoreApplication> ownApplication = makeApplicationIfMissing();
  // Queued calls from other threads go through this object, so that Qt
  // drops them when the loop is gone.
  QObject context;
  QTimer timer;
  QEventLoop* running = nullptr;
  bool quitRequested = false;
  std::atomic<bool> wakeQueued{false};
};

QtEventLoop::QtEventLoop() : EventLoop(ClockKind::steady), impl_(std::make_unique<Impl>()) {
  impl_->timer.setSingleShot(true);
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, &impl_->context, [this] { processDueTasks(); });
}

// Must run while impl_ still exists, as wake() uses it.
QtEventLoop::~QtEventLoop() { shutDown(); }

void QtEventLoop::run() {
  // A quit() that came before run() is consumed here, so this run returns at once.
  if (impl_->quitRequested) {
    impl_->quitRequested = false;
    return;
  }
  QEventLoop loop;
  impl_->running = &loop;
  rearm();
  loop.exec();
  impl_->running = nullptr;
  impl_->quitRequested = false;
}

void QtEventLoop::quit() {
  if (!isLoopThread()) {
    QMetaObject::invokeMethod(
        &impl_->context, [this] { quit(); }, Qt::QueuedConnection);
    return;
  }
  if (impl_->running) {
    impl_->running->quit();
  } else {
    impl_->quitRequested = true;
  }
}

void QtEventLoop::wake() {
  if (isLoopThread()) {
    rearm();
    return;
  }
  // Many threads may post at once; one queued call is enough.
  if (impl_->wakeQueued.exchange(true)) return;
  QMetaObject::invokeMethod(
      &impl_->context,
      [this] {
        // Cleared before rearming, so that a post arriving meanwhile queues another call.
        impl_->wakeQueued = false;
        rearm();
      },
      Qt::QueuedConnection);
}

void QtEventLoop::rearm() {
  Duration due;
  if (hasPendingMicrotasks()) {
    impl_->timer.start(0);
  } else if (nextDueTime(due)) {
    // Rounded up so the timer does not fire early: 1200 µs becomes 2 ms. Overdue tasks give a
    // negative wait, clamped to zero below.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now());
    impl_->timer.start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
  } else {
    impl_->timer.stop();
  }
}

void QtEventLoop::processDueTasks() {
  const Duration upTo = now();
  // Taken before the microtasks run, so macrotasks they post wait for the next pass.
  const std::uint64_t before = nextSequence();
  runMicrotasks();
  while (runNextDueTask(upTo, before)) {
  }
  rearm();
}

}  // namespace ui
