#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_menu_data.h"
#include "pdf/src/face.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/framework.h"

namespace folivra {

// Makes the buttons that show a font family's name in its own typeface and
// offer the families in the window's native menu: the recently shown ones
// (oldest first, the shown one checked), a divider, then every family of
// the system, each item labelled and drawn in its family. One builder serves
// the whole process, so the buttons share their recent families; nothing is
// saved. It expects the face list to have loaded before its first build.
class FontFamilyDropdownButtonBuilder {
 public:
  static constexpr std::size_t kMaxRecentFamilies = 10;

  // The recent families start with the default face's family.
  FontFamilyDropdownButtonBuilder();

  // A button for `current`; `onSelected` gets the chosen family's name, or
  // none when the menu is closed without a choice. Each build counts
  // `current` as recently used.
  ui::WidgetRef build(const FaceFamilyPtr& current, std::function<void(std::optional<std::string>)> onSelected,
                      ui::TextAlign align = ui::TextAlign::center);

  // The menu a build for `current` offers, after updating the recent
  // families: those no longer on the system are dropped, and `current`, when
  // new, replaces the oldest of a full list.
  std::shared_ptr<const NativeMenuData> prepareMenu(const FaceFamilyPtr& current);

  const std::vector<FaceFamilyPtr>& recentFamilies() const { return recentFamilies_; }

 private:
  void loadSystemItems();

  std::vector<FaceFamilyPtr> recentFamilies_;
  // Read once: families installed while the program runs show after a restart.
  std::vector<NativeMenuItemData> systemItems_;
};

// The builder of the process, made on first use.
FontFamilyDropdownButtonBuilder& fontFamilyDropdownButtonBuilder();
void resetFontFamilyDropdownButtonBuilderForTesting();

}  // namespace folivra
