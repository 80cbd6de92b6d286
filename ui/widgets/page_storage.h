#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "ui/widgets/framework.h"

namespace ui {

// Values that widgets below a PageStorage keep by key while they come and
// go (a list remembers where it was scrolled when it is built again).
class PageStorageBucket {
 public:
  void writeState(const std::string& key, std::any value) { values_[key] = std::move(value); }
  // The value stored under `key`; empty when there is none.
  std::any readState(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::any() : it->second;
  }

 private:
  std::map<std::string, std::any> values_;
};

// Keeps a bucket for the subtree for as long as this widget stays in the
// tree; widgets below find it with PageStorage::of.
class PageStorage : public StatefulWidget {
 public:
  struct Args {
    Key key;
    WidgetRef child;
  };
  explicit PageStorage(Args args) : StatefulWidget(args.key), child(std::move(args.child)) {}
  std::unique_ptr<StateBase> createState() const override;

  // The bucket of the nearest storage around `context`; null when none.
  static PageStorageBucket* of(const BuildContext& context);

  WidgetRef child;
};

}  // namespace ui
