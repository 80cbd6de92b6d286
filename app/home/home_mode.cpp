/*
 * Holds the table of home modes and the ways to find a row in it. The table is built in the first
 * call of homeModes() and then handed out by reference, so the rows that the lookups return stay
 * valid while the program runs. A row is found by its id, which saved tabs store, or by the
 * command type, which is also how a page gets back to its own row.
 */
#include "home/home_mode.h"

#include <algorithm>

#include "actions/intents.h"
#include "home/compress_contents.h"
#include "home/default_mode_contents.h"
#include "home/home_mode_widget.h"
#include "home/merge_contents.h"
#include "home/security_contents.h"
#include "home/split_contents.h"
#include "l10n/app_localizations.h"
#include "ui/widgets/intents.h"

namespace folivra {

namespace {

HomeMode makeMode(std::string id, std::type_index intentType, std::string labelKey, std::string icon,
                  std::shared_ptr<const HomeModeWidget> page) {
  return HomeMode{std::move(id), intentType, std::move(labelKey), std::move(icon), std::move(page)};
}

// Intent must be the same type that the row gives to makeMode. The page keeps only this type, and
// HomeModeWidget::mode() searches the table with it.
template <class Page, class Intent>
std::shared_ptr<const HomeModeWidget> page() {
  return std::make_shared<Page>(std::type_index(typeid(Intent)));
}

}  // namespace

const std::vector<HomeMode>& homeModes() {
  // Each page is given its row's command, by which it finds its row.
  static const std::vector<HomeMode> modes{
      makeMode("default", typeid(ui::DoNothingIntent), "home", "bird-house",
               page<DefaultModeContents, ui::DoNothingIntent>()),
      makeMode("combine", typeid(ToolMergeIntent), "merge", "diagram-merge-down",
               page<MergeContents, ToolMergeIntent>()),
      makeMode("split", typeid(ToolSplitIntent), "split", "layers", page<SplitContents, ToolSplitIntent>()),
      makeMode("compress", typeid(ToolBatchCompressIntent), "compress", "zip-file-compress",
               page<CompressContents, ToolBatchCompressIntent>()),
      makeMode("password", typeid(ToolBatchChangePasswordIntent), "protect", "lock-1",
               page<SecurityContents, ToolBatchChangePasswordIntent>()),
  };
  return modes;
}

const HomeMode& defaultHomeMode() { return homeModes().front(); }

std::string_view HomeMode::label(const AppLocalizations& texts) const { return texts.getString(labelKey); }

// Compares ids, not addresses, so a copy of a row gets its position too: "split" gives 2. An id
// outside the table gives -1.
int HomeMode::index() const {
  const auto& modes = homeModes();
  auto found = std::ranges::find(modes, id, &HomeMode::id);
  return found == modes.end() ? -1 : static_cast<int>(found - modes.begin());
}

// The do-nothing intent finds the start page here, not null, as that row carries it like any other
// command.
const HomeMode* getHomeModeByIntentType(std::type_index intentType) {
  for (const HomeMode& mode : homeModes()) {
    if (mode.intentType == intentType) return &mode;
  }
  return nullptr;
}

const HomeMode* getHomeModeById(std::string_view id) {
  for (const HomeMode& mode : homeModes()) {
    if (mode.id == id) return &mode;
  }
  return nullptr;
}

}  // namespace folivra
