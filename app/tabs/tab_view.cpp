/*
 * Builds one tab's widget tree from its data and runs what the pointer does to it. The state
 * listens to the tab, so a change there leads to a rebuild that reads title and selection afresh;
 * hovering is the one piece of state kept here. A secondary click builds the native menu and
 * passes it on with handlers for two of its intents. Clicks may outlive the tab, which is why the
 * closing callbacks hold it weakly.
 */
#include "tabs/tab_view.h"

#include <optional>
#include <string>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/app_texts.h"
#include "tabs/tab_model.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text.h"
#include "window.h"

namespace folivra {

namespace {

// The title's padding is derived from this too: 24 + 8 = 32 px on each side, while the button
// reaches 4 + 24 = 28 px in from the edge, which leaves 4 px between them.
constexpr double kCloseButtonSize = 24;

class TabViewState : public ui::State<TabView> {
 public:
  // The listener captures this state, so the id is kept for dispose() to take it off again before
  // the state goes.
  void initState() override { tabListener_ = widget().tab->addListener([this] { setState(); }); }
  void didUpdateWidget(const TabView& old) override {
    // With the same tab the listener still stands; adding another would rebuild twice per change
    // and lose the first id.
    if (old.tab == widget().tab) return;
    // The id belongs to the old tab, so it must be removed there before the new tab's id
    // overwrites it.
    old.tab->removeListener(tabListener_);
    tabListener_ = widget().tab->addListener([this] { setState(); });
  }
  void dispose() override { widget().tab->removeListener(tabListener_); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const TabData& tab = *widget().tab;
    const ThemeEx& colors = ThemeEx::of(context);
    const ui::ThemeData& theme = ui::Theme::of(context);
    const bool selected = tab.selected();
    // Selection wins over hovering: a selected tab under the pointer keeps the title bar's colour.
    const ui::Color color = selected ? colors.titlebarColor : hovered_ ? colors.tabHoverColor : colors.tabbarColor;
    // The separator and the close button sit at the tab's end side, which
    // is its left in a right-to-left strip.
    const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
    // Stays empty in a dark theme. In a light one the last tab gets a transparent side of the same
    // 0.5 width rather than no border, so its box is laid out like its neighbours'.
    std::optional<ui::Border> separator;
    if (theme.brightness == ui::Brightness::light) {
      const ui::BorderSide side{.color = tab.isLast() ? ui::Colors::transparent : theme.dividerColor,
                                .width = 0.5};
      separator = rtl ? ui::Border{.left = side} : ui::Border{.right = side};
    }
    // The room for the button is kept on both sides and whether or not it shows, so the title
    // stays centred and does not shift on hover.
    ui::Widgets layers{ui::Center({.child = ui::Padding({
                                       .padding = ui::EdgeInsets::symmetric(kCloseButtonSize + 8, 0),
                                       .child = ui::Text(tab.title(), {.style = {.fontSize = 12},
                                                                       .textAlign = ui::TextAlign::center,
                                                                       .overflow = ui::TextOverflow::ellipsis,
                                                                       .maxLines = 1}),
                                   })})};
    // Pushed after the title, so the button lies above it in the stack.
    if (hovered_) {
      const double inset = 4;
      // Exactly one of left and right is set, which pins the button to one side without stretching
      // it.
      layers.push_back(ui::Positioned({.left = rtl ? std::optional(inset) : std::nullopt,
                                       .top = inset,
                                       .right = rtl ? std::nullopt : std::optional(inset),
                                       .child = closeButton(theme)}));
    }
    return ui::MouseRegion({
        .onEnter = [this](const ui::PointerEvent&) { setHovered(true); },
        .onExit = [this](const ui::PointerEvent&) { setHovered(false); },
        .child = ui::GestureDetector({
            .onSecondaryTapUp = [this](const ui::TapUpDetails& details) { openContextMenu(details.globalPosition); },
            .child = ui::AnimatedContainer({
                .decoration = ui::BoxDecoration{.color = color, .border = separator},
                .duration = widget().duration,
                .child = ui::Stack({.fit = ui::StackFit::expand, .children = std::move(layers)}),
            }),
        }),
    });
  }

 private:
  // The pointer's comings and goings count only while the strip stands
  // still; a drag keeps the dragged tab's look.
  void setHovered(bool hovered) {
    // An event that repeats the present state is dropped as well, which saves a rebuild.
    const UITableViewController<TabPtr>& controller = widget().tabs->controller();
    if (controller.isAnimating() || controller.dragging() || hovered == hovered_) return;
    setState([this, hovered] { hovered_ = hovered; });
  }

  ui::WidgetRef closeButton(const ui::ThemeData& theme) {
    TabModel* tabs = widget().tabs;
    // Held weakly so that the button does not keep a closed tab alive; once the tab is gone,
    // lock() gives null and the click does nothing.
    std::weak_ptr<TabData> tab = widget().tab;
    return ui::Container({
        .decoration = ui::BoxDecoration{.color = theme.canvasColor, .borderRadius = ui::BorderRadius::circular(4)},
        .width = kCloseButtonSize,
        .height = kCloseButtonSize,
        .child = MyIconButton({
            .icon = SVGIcon({.name = "close", .size = 10}),
            .iconSize = 10,
            .padding = ui::EdgeInsets::all(0),
            .borderRadius = 4,
            .onPressed =
                [tabs, tab] {
                  if (TabPtr open = tab.lock()) ui::unawaited(tabs->closeTab(open), "CloseTab");
                },
            .tooltip = "Click to close this tab",
            .debugLabel = "CloseTab",
        }),
    });
  }

  void openContextMenu(ui::Offset position) {
    // Without an application window there is nothing to pop the menu up from, so the click is
    // ignored.
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window) return;
    TabModel* tabs = widget().tabs;
    std::weak_ptr<TabData> tab = widget().tab;
    // Copied when the menu opens: the file shown later is the one the tab had at the click, even
    // if the tab has changed or gone since.
    const std::optional<std::string> url = widget().tab->workspaceDocumentURL();
    // Both act on the clicked tab, which need not be the selected one.
    IntentActions actions{
        {"TabCloseIntent",
         [tabs, tab](const IntentPtr&) {
           if (TabPtr open = tab.lock()) ui::unawaited(tabs->closeTab(open), "TabCloseIntent");
         }},
        {"DocumentShowInFinderIntent",
         [window, url](const IntentPtr&) {
           // A document tab that was never saved has a URL that is present but empty, so both
           // conditions are needed.
           if (url && !url->empty()) window->showFileViewer(*url);
         }},
    };
    ui::unawaited(window->popupNativeMenu(&context(), position, buildTabContextMenu(widget().tab), std::move(actions)),
                  "tab context menu");
  }

  bool hovered_ = false;
  ui::ListenerId tabListener_{};
};

// Copies the label into a string of its own, so the item does not depend on the text passed in.
NativeMenuItemData command(std::string_view label, IntentPtr intent, bool enabled = true) {
  return {.label = std::string(label), .intent = std::move(intent), .enabled = enabled};
}

}  // namespace

std::unique_ptr<ui::StateBase> TabView::createState() const { return std::make_unique<TabViewState>(); }

// The intents for closing the others and those to the right carry the tab as their reference
// point. The plain close intent carries none: it relies on the handler in openContextMenu(), which
// has captured the clicked tab. A tab without a document URL gets its file entry disabled, not
// removed, so the menu keeps its shape.
std::shared_ptr<const NativeMenuData> buildTabContextMenu(const TabPtr& tab) {
  const auto texts = currentAppLocalizations();
  const AppLocalizations& t = *texts;
  const std::optional<std::string> url = tab->workspaceDocumentURL();
  return std::make_shared<const NativeMenuData>(
      "", std::vector<NativeMenuItemData>{
              command(t.showFileInFinder(), std::make_shared<const DocumentShowInFinderIntent>(url),
                      url.has_value()),
              NativeMenuItemData::separator,
              command(t.close(), std::make_shared<const TabCloseIntent>()),
              command(t.closeOtherTabs(), std::make_shared<const TabCloseOtherTabsIntent>(tab)),
              command(t.closeTabsToRight(), std::make_shared<const TabCloseRightTabsIntent>(tab)),
              NativeMenuItemData::separator,
              command(t.newTab(), std::make_shared<const TabNewIntent>()),
          });
}

}  // namespace folivra
