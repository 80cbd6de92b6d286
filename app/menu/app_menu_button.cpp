#include "menu/app_menu_button.h"

#include <functional>
#include <optional>
#include <typeinfo>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_slot.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu.h"
#include "ui/foundation/future.h"
#include "window.h"

namespace folivra {

namespace {

// The standard editing commands belong to whatever holds the focus, not to
// the window, and take the route their keys take: from the button they would
// find only the window's actions, which are disabled or, for undo and redo,
// step the document's history while a text being edited has its own.
bool actsOnTheFocus(const Intent& intent) {
  const std::type_info& type = typeid(intent);
  return type == typeid(UndoIntent) || type == typeid(RedoIntent) || type == typeid(CutIntent) ||
         type == typeid(CopyIntent) || type == typeid(PasteIntent) || type == typeid(SelectAllIntent);
}

void forEachIntent(const NativeMenuData& menu, const std::function<void(const IntentPtr&)>& visit) {
  for (const NativeMenuItemData& item : menu.items()) {
    if (item.intent) visit(item.intent);
    if (item.submenu) forEachIntent(*item.submenu, visit);
  }
}

class AppMenuButtonState : public ui::State<AppMenuButton> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override {
    return NativeMenuToggle({
        .showMenu = [this] { return popup(); },
        .builder =
            [tooltip = std::string(AppLocalizations::of(context).appMenu())](std::function<void()> onTap) {
              return MyIconButton({
                  .icon = SVGIcon({.name = "navigation-menu", .size = 16}),
                  .onPressed = std::move(onTap),
                  .tooltip = tooltip,
                  .debugLabel = "app_menu",
              });
            },
    });
  }

 private:
  ui::Future<void> popup() {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window || !mounted()) co_return;
    std::optional<ui::Rect> button = globalRectOf(context().findRenderObject());
    if (!button) co_return;
    auto menu = std::make_shared<const NativeMenuData>(buildAppMenu(window->workspace() != nullptr));
    // Every item runs through this map, so that a choice made after the
    // button has gone runs nothing rather than start from a stale element.
    IntentActions actions;
    forEachIntent(*menu, [&](const IntentPtr& intent) {
      actions.emplace(intent->typeName(), [this, window, alive = std::weak_ptr<int>(lifetime_)](const IntentPtr& chosen) {
        if (alive.expired() || !window->commands()) return;
        window->commands()->dispatch(chosen, actsOnTheFocus(*chosen) ? nullptr : &context());
      });
    });
    co_await window->popupNativeMenu(nullptr, ui::Offset{button->left, button->bottom}, std::move(menu), std::move(actions));
  }

  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<ui::StateBase> AppMenuButton::createState() const { return std::make_unique<AppMenuButtonState>(); }

}  // namespace folivra
