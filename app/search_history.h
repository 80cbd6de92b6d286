#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/src/storage.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

class Channel;

// The texts searched for, most recent first and each once, kept in the
// store "searchHistory". The store loads when first needed; changes wait
// for that load, so that a search made before it cannot replace what was
// stored.
class SearchHistoryManager : public ui::ChangeNotifier {
 public:
  // The process's manager, on the window channel that System was set up with.
  static SearchHistoryManager& instance();
  static void resetForTesting();

  // `channel` must outlive the manager.
  explicit SearchHistoryManager(Channel& channel);
  ~SearchHistoryManager() override;

  // Loads the stored texts once (texts that are not strings are dropped)
  // and notifies; later calls wait for that same load.
  ui::Future<void> ensureLoaded();
  std::span<const std::string> items() const { return data_; }

  // `text`: the trimmed, non-empty search text. Moves it to the front.
  ui::Future<void> add(std::string text);
  ui::Future<void> clear();

 private:
  ui::Future<void> load();
  void store();

  Storage store_;
  std::vector<std::string> data_;
  ui::Future<void> loading_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
