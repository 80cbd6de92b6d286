/*
 * Keeps one process-wide set of content defaults, built on first use over the System's channel and
 * handed out as a separate attribute set for each request. The object lives in a function-local
 * static pointer, which the test reset empties.
 */
#include "pdf/src/content/content_prefs.h"

#include "pdf/src/content/content_attribute_set.h"
#include "system.h"

namespace folivra {

using nlohmann::json;

namespace {

std::unique_ptr<ContentPrefs>& thePrefs() {
  static std::unique_ptr<ContentPrefs> prefs;
  return prefs;
}

json presets() {
  return json{{ContentTypes::text()->type,
               {{"color", ContentPrefs::kBlack},
                {"textMetrics", {{"face", "Helvetica"}, {"fontSize", 14.0}, {"align", "left"}}}}}};
}

}  // namespace

ContentPrefs& ContentPrefs::instance() {
  auto& prefs = thePrefs();
  if (!prefs) prefs = std::make_unique<ContentPrefs>(System::instance().channel());
  return *prefs;
}

// References obtained from instance() dangle after this; the next call builds a new object.
void ContentPrefs::resetForTesting() { thePrefs().reset(); }

ContentPrefs::ContentPrefs(Channel& channel) : ElementPrefs(channel, json::object(), "contentPrefs", presets()) {}

std::unique_ptr<AttributeSet> ContentPrefs::getAttributes(const ElementTypePtr& kind) {
  return std::make_unique<ContentAttributeSet>(kind, sourceFor(kind));
}

}  // namespace folivra
