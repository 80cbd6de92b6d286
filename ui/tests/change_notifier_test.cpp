/*
 * Checks how listeners are called, above all when a callback changes the notifier that is calling
 * it. Listeners append to a local list or raise a counter, and the tests compare that record after
 * notifying. The value notifier at the end adds a stored value and stays quiet when it is set to
 * an equal one.
 */
#include "ui/foundation/change_notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

TEST(ChangeNotifier, CallsListenersInRegistrationOrderOncePerRegistration) {
  ChangeNotifier notifier;
  std::vector<std::string> calls;
  // The returned listener copies the name, because the parameter is gone by the time it runs; the
  // list is shared by reference.
  auto record = [&](std::string name) { return [&calls, name] { calls.push_back(name); }; };
  notifier.addListener(record("a"));
  ListenerId b = notifier.addListener(record("b"));
  notifier.addListener(record("a"));
  notifier.notifyListeners();
  notifier.removeListener(b);
  notifier.removeListener(b);  // a second removal does nothing
  notifier.notifyListeners();
  // The first round gives a, b, a and the second a, a: the same callback registered twice is
  // called twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "a", "a"}));
}

TEST(ChangeNotifier, ChangesDuringANotificationFollowTheCopyOfTheList) {
  ChangeNotifier notifier;
  std::vector<std::string> calls;
  // Captured by reference, since the ids are known only after registration; the first listener
  // reads both when it runs.
  ListenerId self{}, victim{};
  self = notifier.addListener([&] {
    calls.push_back("self");
    notifier.removeListener(self);
    notifier.removeListener(victim);
    notifier.addListener([&] { calls.push_back("added"); });
  });
  notifier.addListener([&] { calls.push_back("after self"); });
  victim = notifier.addListener([&] { calls.push_back("victim"); });
  notifier.notifyListeners();
  // The self-removing listener does not disturb the next one; a removed one
  // is not called; an added one waits for the next notification.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "after self"}));
  calls.clear();
  notifier.notifyListeners();
  EXPECT_EQ(calls, (std::vector<std::string>{"after self", "added"}));
}

TEST(ChangeNotifier, AListenerMayDestroyTheNotifier) {
  auto notifier = std::make_unique<ChangeNotifier>();
  int later = 0;
  // Destroys the notifier while its notifyListeners() is still running, so that function must not
  // touch its members afterwards. The counter shows that the remaining listener is skipped.
  notifier->addListener([&] { notifier.reset(); });
  notifier->addListener([&] { ++later; });
  notifier->notifyListeners();
  EXPECT_EQ(notifier, nullptr);
  EXPECT_EQ(later, 0);
}

TEST(ValueNotifier, NotifiesOnlyWhenTheValueChanges) {
  ValueNotifier<std::string> name("a");
  std::vector<std::string> seen;
  // Reads the value back from the notifier, which shows that the new value is stored before
  // listeners are called.
  name.addListener([&] { seen.push_back(name.value()); });
  name.setValue("a");
  name.setValue("b");
  name.setValue("b");
  name.setValue("c");
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));

  const ValueListenable<std::string>& listenable = name;
  EXPECT_EQ(listenable.value(), "c");
}

}  // namespace
}  // namespace ui
