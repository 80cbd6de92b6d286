/*
 * Keeps one lazily created prompter that counts opened documents only when enabled, remembers
 * whether a load or save failed, and builds a store page address from the current product
 * identifier, handing it to the opener in its settings.
 */
#include "review_prompt.h"

#include <memory>

#include "base/src/logger.h"
#include "system.h"

namespace folivra {

namespace {

std::unique_ptr<ReviewPrompter>& thePrompter() {
  static std::unique_ptr<ReviewPrompter> prompter;
  return prompter;
}

}  // namespace

ReviewPrompter& ReviewPrompter::instance() {
  auto& prompter = thePrompter();
  if (!prompter) prompter = std::make_unique<ReviewPrompter>();
  return *prompter;
}

void ReviewPrompter::resetForTesting() { thePrompter().reset(); }

ReviewPrompter::ReviewPrompter(ReviewStoreSettings settings) : settings_(std::move(settings)) {}

void ReviewPrompter::documentOpened() {
  if (kEnabled) ++state_.documentsOpened;
}

void ReviewPrompter::sessionFailed(std::string_view what) {
  // Only the first failure is logged; the flag is not cleared again during the prompter's life.
  if (failedThisRun_) return;
  failedThisRun_ = true;
  Logger::debug("[review] not asking this session: " + std::string(what) + " failed");
}

void ReviewPrompter::openWriteReviewPage() const {
  const std::string& productIdentifier = System::instance().productIdentifier();
  auto entry = settings_.storeIds.find(productIdentifier);
  if (entry == settings_.storeIds.end()) {
    Logger::warn("[review] no App Store id for " + productIdentifier);
    return;
  }
  // Calling an empty std::function would throw std::bad_function_call.
  if (!settings_.openAddress) return;
  settings_.openAddress(settings_.scheme + "://" + settings_.host + "/app/id" + entry->second +
                        "?action=write-review");
}

}  // namespace folivra
