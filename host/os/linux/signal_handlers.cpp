#include "host/os/linux/signal_handlers.h"

#include <fcntl.h>
#include <unistd.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <map>

namespace gui {
namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the loop picks the signal's number up.
// The interrupted code may be about to read errno: it is left as it was.
void onSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

void handleSignals(std::vector<std::pair<int, std::function<void()>>> handlers) {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::map<int, std::function<void()>> bySignal(handlers.begin(), handlers.end());
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [bySignal] {
    unsigned char byte;
    while (::read(signalPipe[0], &byte, 1) > 0) {
      if (auto found = bySignal.find(byte); found != bySignal.end() && found->second) found->second();
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const auto& [signal, handler] : bySignal) sigaction(signal, &action, nullptr);
}

}  // namespace gui
