#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

// Names one registration of a listener; adding the same callback twice gives
// two registrations, each removed by its own id.
enum class ListenerId : std::uint64_t {};

// Something that tells its listeners when it changed.
class Listenable {
 public:
  virtual ~Listenable() = default;
  virtual ListenerId addListener(std::function<void()> listener) = 0;
  // Removing an id that is not registered does nothing.
  virtual void removeListener(ListenerId id) = 0;
};

// A Listenable whose owner calls notifyListeners(). Listeners are called in
// the order they were added, over a copy of the list: one added during a
// notification is first called by the next one, and one that removes itself
// does not disturb the others. A listener removed during a notification is
// not called any more, not even later in the same one, since its owner may
// be gone. A listener that throws is reported (error_reporter.h) and the
// others still run. Loop thread only.
class ChangeNotifier : public virtual Listenable {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  // Listeners still to be called by a running notification are skipped.
  ~ChangeNotifier() override;

  ListenerId addListener(std::function<void()> listener) override;
  void removeListener(ListenerId id) override;
  bool hasListeners() const { return !listeners_.empty(); }

  // The notifier may be destroyed by one of its listeners meanwhile.
  void notifyListeners();

 private:
  struct Registration {
    ListenerId id;
    std::function<void()> callback;
    bool removed = false;
  };
  // Shared so that a listener stays alive while it runs, even if removed.
  std::vector<std::shared_ptr<Registration>> listeners_;
  std::uint64_t nextId_ = 1;
};

// A Listenable that holds a current value.
template <class T>
class ValueListenable : public virtual Listenable {
 public:
  virtual const T& value() const = 0;
};

// Holds one value and notifies its listeners when it is set to a different
// one (compared with ==).
template <class T>
class ValueNotifier : public ChangeNotifier, public ValueListenable<T> {
 public:
  explicit ValueNotifier(T value = T{}) : value_(std::move(value)) {}

  const T& value() const override { return value_; }
  void setValue(T value) {
    if (value_ == value) return;
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace ui
