/*
 * Carries a signal to the event loop through a pipe: the handler writes a byte, the notifier wakes
 * on the read end, and `quit` runs there as ordinary code.
 */
#include "host/os/linux/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <csignal>

namespace gui {
namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the loop picks the byte up.
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void quitOnTerminationSignals(std::function<void()> quit) {
  // Once the pipe exists, a later call changes nothing and its `quit` is dropped.
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [quit = std::move(quit)] {
    char byte;
    // Empties the pipe, so signals that came together give one `quit`; the non-blocking read ends
    // the loop.
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace gui
