/*
 * Gives a tab its default close steps and answers questions about its place by asking the model on
 * each call, so no copy can go stale. The model awaits shouldClose, then willCloseAndNotify, while
 * didFinishDisposing reports back separately through the event loop. Work that resumes later
 * checks lifetime_ before touching the tab.
 */
#include "tabs/tab_data.h"

#include <ostream>

#include "base/src/logger.h"
#include "tabs/tab_model.h"
#include "ui/foundation/event_loop.h"

namespace folivra {

TabData::~TabData() = default;

ui::Future<TabCloseDisposition> TabData::shouldClose() {
  Logger::debug("shouldClose " + toString());
  didFinishDisposing();
  return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
}

ui::Future<bool> TabData::willClose(TabCloseDisposition) { return ui::Future<bool>::fromValue(true); }

std::string TabData::toString() const {
  // A "home" tab described as "Home" that was never shown reads "[home][Home] P#null".
  std::string text = "[" + std::string(kind()) + "][" + describedTitle() + "] P#" +
                     (pageIndex ? std::to_string(*pageIndex) : "null");
  if (closed()) text += " closed";
  return text;
}

bool TabData::selected() const {
  TabModel* owner = model();
  return owner && owner->selectedOrNull().get() == this;
}

bool TabData::closed() const {
  TabModel* owner = model();
  // A tab no model has adopted, or whose model is gone, counts as closed too.
  return !owner || owner->indexOf(*this) < 0;
}

bool TabData::isLast() const {
  TabModel* owner = model();
  TabPtr last = owner ? owner->last() : nullptr;
  return last.get() == this;
}

ui::Future<bool> TabData::willCloseAndNotify(TabCloseDisposition disposition) {
  std::weak_ptr<int> alive = lifetime_;
  bool accepted = co_await willClose(disposition);
  // The tab may be destroyed during the wait; the answer is still returned.
  if (accepted && !alive.expired()) notifyListeners();
  co_return accepted;
}

void TabData::didFinishDisposing() {
  std::weak_ptr<int> alive = lifetime_;
  ui::EventLoop::current().post([this, alive] {
    if (alive.expired()) return;
    // This may release the last reference to the tab, so nothing may use it afterwards.
    if (TabModel* owner = model()) owner->tabDidFinishDisposing(*this);
  });
}

void TabData::didSelect() {
  ui::unawaited(ensureLoaded(), "TabData.ensureLoaded");
  notifyListeners();
}

void TabData::didUnselect() { notifyListeners(); }

std::ostream& operator<<(std::ostream& out, const TabPtr& tab) {
  return out << (tab ? tab->toString() : std::string("null"));
}

}  // namespace folivra
