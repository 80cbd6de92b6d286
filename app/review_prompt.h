#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "review_prompt_policy.h"

namespace folivra {

// Where the store's write-review pages are: the product identifiers that
// have a store page with their store ids, and the address form of the
// pages, "<scheme>://<host>/app/id<store id>?action=write-review".
struct ReviewStoreSettings {
  std::map<std::string, std::string, std::less<>> storeIds;
  std::string scheme;
  std::string host;
  // Opens a store page's address; nothing is opened without one.
  std::function<void(const std::string& address)> openAddress;
};

// Would ask for a store review after enough successful use; in this program
// it never asks and keeps nothing, and only opens the review page on request.
// One for the process.
class ReviewPrompter {
 public:
  static ReviewPrompter& instance();
  static void resetForTesting();

  explicit ReviewPrompter(ReviewStoreSettings settings = {});

  void start() {}
  // After every document that loaded.
  void documentOpened();
  // A finished piece of work of that kind ("tool", "save"); it would count
  // towards asking, which this program never does.
  void workFinished(std::string_view /*kind*/) {}
  // A load or a save failed: no asking in this run.
  void sessionFailed(std::string_view what);
  // The page of the product that System names.
  void openWriteReviewPage() const;

  const ReviewPromptState& state() const { return state_; }
  bool failedThisRun() const { return failedThisRun_; }

 private:
  static constexpr bool kEnabled = false;

  ReviewStoreSettings settings_;
  ReviewPromptState state_;
  bool failedThisRun_ = false;
};

}  // namespace folivra
