#include "menu/app_menu_button.h"

#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_slot.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu.h"
#include "ui/foundation/future.h"
#include "ui/widgets/gesture_detector.h"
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
  // A press that closes the open menu reaches the button before the menu
  // has gone: that click only closes it, as the menu toggles.
  ui::WidgetRef build(ui::BuildContext& context) override {
    return ui::Listener({
        .onPointerDown = [this](const ui::PointerEvent&) { pressClosesMenu_ = menuOpen_; },
        .child = MyIconButton({
            .icon = SVGIcon({.name = "navigation-menu", .size = 16}),
            .onPressed =
                [this] {
                  if (!std::exchange(pressClosesMenu_, false)) ui::unawaited(popup());
                },
            .tooltip = std::string(AppLocalizations::of(context).appMenu()),
            .debugLabel = "app_menu",
        }),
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
    const MenuOpen open(*this);
    co_await window->popupNativeMenu(nullptr, ui::Offset{button->left, button->bottom}, std::move(menu), std::move(actions));
  }

  // Marks the menu open for as long as the request lasts, however it ends.
  class MenuOpen {
   public:
    explicit MenuOpen(AppMenuButtonState& state) : state_(state), alive_(state.lifetime_) {
      state.menuOpen_ = true;
    }
    ~MenuOpen() {
      if (!alive_.expired()) state_.menuOpen_ = false;
    }
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;

   private:
    AppMenuButtonState& state_;
    std::weak_ptr<int> alive_;
  };

  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool menuOpen_ = false;
  bool pressClosesMenu_ = false;
};

}  // namespace

std::unique_ptr<ui::StateBase> AppMenuButton::createState() const { return std::make_unique<AppMenuButtonState>(); }

}  // namespace folivra
