#pragma once

#include <vector>

#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"

namespace folivra::testing {

// What dialogs and drop-downs open over in a test: a navigator whose first
// page is `body` (empty when unset), in `theme`, under the window's keys
// (Enter, Escape, Tab) unless `windowKeys` is off.
struct DialogStage {
  ui::ThemeData theme;
  ui::BuildContext** home;  // set to the first page's context
  ui::WidgetRef body = nullptr;
  std::vector<ui::NavigatorObserver*> observers = {};
  bool windowKeys = true;
};

inline ui::WidgetRef dialogStage(DialogStage stage) {
  ui::BuildContext** home = stage.home;
  ui::WidgetRef body = stage.body;
  ui::WidgetRef navigator = ui::Navigator({
      .onGenerateRoute = [home, body](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
        return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
            .settings = s,
            .pageBuilder = [home, body](ui::BuildContext& c, ui::Animation<double>&) -> ui::WidgetRef {
              *home = &c;
              return body ? body : ui::WidgetRef(ui::SizedBox::expand());
            },
        });
      },
      .observers = std::move(stage.observers),
  });
  if (stage.windowKeys)
    navigator = ui::Shortcuts({.shortcuts = ui::defaultShortcuts(), .child = std::move(navigator)});
  return ui::Theme({.data = std::move(stage.theme), .child = std::move(navigator)});
}

}  // namespace folivra::testing
