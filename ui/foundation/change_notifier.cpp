/*
 * Keeps listeners in order of registration and calls them over a copy of the list. The copy shares
 * its registrations with the list, so the removed flag set by removeListener() or the destructor
 * reaches a notification already running.
 */
#include "ui/foundation/change_notifier.h"

#include <algorithm>

#include "ui/foundation/error_reporter.h"

namespace ui {

ChangeNotifier::~ChangeNotifier() {
  for (const auto& registration : listeners_) registration->removed = true;
}

ListenerId ChangeNotifier::addListener(std::function<void()> listener) {
  const ListenerId id{nextId_++};
  listeners_.push_back(std::make_shared<Registration>(Registration{id, std::move(listener)}));
  return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [id](const auto& registration) { return registration->id == id; });
  if (it == listeners_.end()) return;
  (*it)->removed = true;
  listeners_.erase(it);
}

void ChangeNotifier::notifyListeners() {
  // A local copy: the loop touches no member, so a callback may destroy the notifier.
  const std::vector<std::shared_ptr<Registration>> listeners = listeners_;
  for (const auto& registration : listeners) {
    if (registration->removed || !registration->callback) continue;
    try {
      registration->callback();
    } catch (...) {
      reportError(std::current_exception(), "ChangeNotifier listener");
    }
  }
}

}  // namespace ui
