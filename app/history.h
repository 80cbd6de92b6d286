#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/foundation/stream.h"

namespace folivra {

class Channel;
class WindowTabModel;

// One recent document, known by its URL.
class HistoryItem {
 public:
  explicit HistoryItem(std::string url) : url_(std::move(url)) {}

  // An item of the host's list: "visitedAt" must be an integer and "url" a
  // string; otherwise the error is reported and the result is none.
  static std::optional<HistoryItem> fromJSON(const nlohmann::json& map);

  const std::string& url() const { return url_; }
  // The last path segment: the file name with its extension.
  std::string name() const;

  friend bool operator==(const HistoryItem&, const HistoryItem&) = default;

 private:
  std::string url_;
};

// The recent documents, most recent first, each at most once. The host
// keeps them in its store "history"; this side keeps the same order.
class HistoryManager : public ui::ChangeNotifier, public Logging {
 public:
  using Items = std::vector<HistoryItem>;

  // Adds the document of every inserted document tab of `tabs`, which must
  // outlive the manager; `channel` too.
  HistoryManager(Channel& channel, WindowTabModel& tabs);
  ~HistoryManager() override;

  // Moves the url to the front and tells the host.
  void add(const std::string& url);
  // The manager's own live list, once the host's list has been read the
  // first time; callers read it and do not change it.
  ui::Future<const Items*> all();
  // Empties the list, here and in the host's store; the listeners hear of
  // it when the list held anything.
  void clear();
  // Takes the url out of the list, here and in the host's store; the
  // listeners hear of it when the list held it.
  void remove(const std::string& url);
  bool loaded() const { return loaded_; }

 private:
  bool contains(const std::string& url) const;

  Channel& channel_;
  Items items_;
  bool loaded_ = false;
  ui::StreamSubscription tabEvents_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
