#include "home/home_mode.h"

#include <algorithm>

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "ui/widgets/intents.h"

namespace folivra {

const std::vector<HomeMode>& homeModes() {
  static const std::vector<HomeMode> modes{
      {"default", typeid(ui::DoNothingIntent), "home", "bird-house"},
      {"combine", typeid(ToolMergeIntent), "merge", "diagram-merge-down"},
      {"split", typeid(ToolSplitIntent), "split", "layers"},
      {"compress", typeid(ToolBatchCompressIntent), "compress", "zip-file-compress"},
      {"password", typeid(ToolBatchChangePasswordIntent), "protect", "lock-1"},
  };
  return modes;
}

const HomeMode& defaultHomeMode() { return homeModes().front(); }

std::string_view HomeMode::label(const AppLocalizations& texts) const { return texts.getString(labelKey); }

int HomeMode::index() const {
  const auto& modes = homeModes();
  auto found = std::ranges::find(modes, id, &HomeMode::id);
  return found == modes.end() ? -1 : static_cast<int>(found - modes.begin());
}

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
