/*
 * Draws a document's sidebar: a tab bar over a page view, in a container whose width animates
 * between 0 and the stored width, with a draggable edge beside it. What it shows comes from
 * SidebarData: taps and drags call its setters, and the resulting notification returns through
 * onDataChanged(), which turns the pages and rebuilds. The widget state adds only local matters,
 * such as the page controller, the page widgets and where a drag began. initState() must come
 * before any build or notification, since it creates the controller they rely on.
 */
#include "workspace/arena/sidebar/sidebar.h"

#include <memory>
#include <optional>
#include <string>

#include "base/src/svg_icon.h"
#include "controls/draggable_vertical_divider.h"
#include "theme.h"
#include "ui/animation/curves.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/page_view.h"
#include "ui/widgets/scroll_view.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/annotation_contents.h"
#include "workspace/arena/sidebar/outline_contents.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/arena/sidebar/sidebar_page.h"
#include "workspace/arena/sidebar/thumb_contents.h"

namespace folivra {

namespace {

constexpr double kTabBarMargin = 8;
constexpr double kTabBarRadius = 8;
constexpr double kTabButtonRadius = 6;
constexpr double kTabButtonElevation = 2;
constexpr double kTabIconSize = 16;

class SidebarWidgetState : public WorkspaceBoundState<Sidebar> {
 public:
  void initState() override {
    WorkspaceBoundState::initState();
    // Both listeners capture this, so dispose() must take them off by the ids kept here; a
    // notifier that outlives the widget would otherwise call into a destroyed state.
    dataListener_ = sidebar().addListener([this] { onDataChanged(); });
    // The edge shows while the find pad does, too.
    searcherListener_ = workspace().searcher().addListener([this] { rebuild(); });
    // The order of the list below must match the tab indexes (outline 0, thumbs 1, annotations 2),
    // because the controller picks a page by activeTab().index.
    auto shared = sharedWorkspace();
    // Each page keeps its state while another one shows.
    pages_ = {
        ui::KeepAlive({.child = OutlineContents(shared, ui::ValueKey("OutlineContents"))}),
        ui::KeepAlive({.child = ThumbContents(shared)}),
        ui::KeepAlive({.child = AnnotationContents(shared, ui::ValueKey("AnnotationContents"))}),
    };
    // pager_ is null until this call, and switchTab() dereferences it without a check.
    updatePageControllerIfNeeded();
  }

  void dispose() override {
    sidebar().removeListener(dataListener_);
    workspace().searcher().removeListener(searcherListener_);
    WorkspaceBoundState::dispose();
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const SidebarData& data = sidebar();
    const ui::ThemeData& theme = ui::Theme::of(context);
    const Brightness brightness =
        theme.brightness == ui::Brightness::dark ? Brightness::dark : Brightness::light;
    // The edge stays beside a closed sidebar while the find pad is open; with neither showing, it
    // remains in the tree at width 0.
    const bool sidePanelShown = data.visible() || workspace().searcher().visible();
    return ui::FocusScope({
        .node = &scope_,
        .autofocus = data.visible(),
        .debugLabel = "Sidebar",
        .child = ui::Row({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children =
                {
                    body(context),
                    DraggableVerticalDivider({
                        .affinity = DraggableVerticalDividerAffinity::left,
                        .width = sidePanelShown ? Findpad::kDividerWidth : 0,
                        .color = MyThemeManager::editorBackgroundColor(brightness),
                        .onDragStart = [this](ui::Offset position) { startResize(position); },
                        .onDragUpdate = [this](ui::Offset position) { resize(position); },
                    }),
                },
        }),
    });
  }

 protected:
  void onWorkspaceChanged() override { rebuild(); }

 private:
  SidebarData& sidebar() const { return workspace().sidebar(); }

  // A notification that arrives while the state is not mounted is dropped, since setState() needs
  // a mounted state; a later build reads the data afresh.
  void rebuild() {
    if (mounted()) setState();
  }

  // The horizontal scroll view lets the content be wider than the container around it, and its
  // physics keep the user from scrolling it. A width changed by a drag passes through the same
  // animated container as opening and closing.
  ui::WidgetRef body(ui::BuildContext& context) {
    const SidebarData& data = sidebar();
    const double width = data.width();
    return ui::AnimatedContainer({
        .key = ui::ValueKey("SidebarBody"),
        .width = data.visible() ? width : 0,
        .clip = ui::Clip::hardEdge,
        .duration = Sidebar::kOpenTime,
        .curve = ui::Curves::easeInOut,
        // The content keeps its width while the sidebar opens or closes,
        // clipped rather than squeezed.
        .child = ui::SingleChildScrollView({
            .scrollDirection = ui::Axis::horizontal,
            .physics = std::make_shared<ui::NeverScrollableScrollPhysics>(),
            .child = ui::SizedBox({
                .width = width,
                .child = ui::ColoredBox({
                    .color = ui::Theme::of(context).primaryColorDark,
                    .child = ui::Column({
                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                        .children = {tabBar(context), ui::Expanded({.child = contents()})},
                    }),
                }),
            }),
        }),
    });
  }

  // Center keeps the bar at its own width although the column stretches its children. The three
  // buttons take 3 * 56 = 168 of the bar's 196, which leaves 14 at each end; with the margins the
  // bar is 36 + 2 * 8 = 52 high.
  ui::WidgetRef tabBar(ui::BuildContext& context) {
    ui::Widgets buttons;
    for (const SidebarTab* tab : SidebarTabs::all()) buttons.push_back(tabButton(context, *tab));
    return ui::Padding({
        .padding = ui::EdgeInsets::all(kTabBarMargin),
        .child = ui::Center({
            .child = ui::Container({
                .decoration = ui::BoxDecoration{.color = ui::Theme::of(context).colorScheme.background,
                                                .borderRadius = ui::BorderRadius::circular(kTabBarRadius)},
                .width = Sidebar::kTabBarWidth,
                .height = Sidebar::kTabBarHeight,
                .child = ui::Row({
                    .mainAxisAlignment = ui::MainAxisAlignment::center,
                    .crossAxisAlignment = ui::CrossAxisAlignment::center,
                    .children = std::move(buttons),
                }),
            }),
        }),
    });
  }

  // The tap handler keeps a reference to the tab, so the tab must outlive the button; those from
  // SidebarTabs::all() are static objects and do.
  ui::WidgetRef tabButton(ui::BuildContext& context, const SidebarTab& tab) {
    const bool active = sidebar().activeTab() == tab;
    const ui::ThemeData& theme = ui::Theme::of(context);
    return ui::GestureDetector({
        .key = ui::ValueKey("SidebarTab/" + std::string(tab.name)),
        // The active tab's button changes nothing: the setter sees to it.
        .onTap = [this, &tab] { sidebar().setActiveTab(tab); },
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::AnimatedPhysicalModel({
            .color = active ? theme.toggleableActiveColor() : ui::Colors::transparent,
            .shadowColor = active ? ui::Colors::black : ui::Colors::transparent,
            .elevation = active ? kTabButtonElevation : 0,
            .borderRadius = ui::BorderRadius::circular(kTabButtonRadius),
            .duration = Sidebar::kButtonRaiseTime,
            .curve = ui::Curves::linear,
            .child = ui::SizedBox({
                .width = Sidebar::kTabButtonWidth,
                .height = Sidebar::kTabButtonHeight,
                .child = ui::Center({.child = SVGIcon({
                                         .name = std::string(tab.icon),
                                         .duration = Sidebar::kIconTintTime,
                                         .selected = active,
                                         .selectedColor = ui::Colors::white,
                                         .size = kTabIconSize,
                                     })}),
            }),
        }),
    });
  }

  // A sidebar never shown builds none of its pages.
  ui::WidgetRef contents() {
    // The count matters only as zero or not. Once the pages have been built, the page view stays
    // in the tree even when the sidebar is hidden, so the pages are not thrown away on closing.
    if (pageViewBuilds_ == 0 && !sidebar().visible()) return ui::SizedBox::shrink();
    ++pageViewBuilds_;
    return ui::PageView({
        .key = ui::ValueKey("SidebarPages"),
        .controller = pager_.get(),
        // Only the tab bar turns the pages.
        .userScrollable = false,
        .children = pages_,
    });
  }

  // switchTab() goes first because it may replace the controller, and the rebuild must hand the
  // new one to the page view.
  void onDataChanged() {
    switchTab();
    rebuild();
  }

  // Runs for every SidebarData notification, not just a change of tab, so a width drag also comes
  // through here with the page unchanged.
  void switchTab() {
    // A hidden sidebar leaves the keyboard where it is.
    if (sidebar().visible()) scope_.requestFocus();
    // Clients are attached once the page view is built. A sidebar hidden again after that still
    // takes this branch, so its pages follow the active tab unseen.
    if (pager_->hasClients()) {
      ui::unawaited(pager_->animateToPage(sidebar().activeTab().index, Sidebar::kPageTurnTime,
                                          ui::Curves::easeInOut));
    } else {
      // The pages are not built yet: they start at the active one.
      updatePageControllerIfNeeded();
    }
  }

  // A controller gets its initial page at creation, so a different tab needs a new controller.
  // With thumbs saved (page 1) and annotations made active before the pages are built, the
  // controller for page 1 gives way to one for page 2.
  void updatePageControllerIfNeeded() {
    const int page = sidebar().activeTab().index;
    if (pager_ && pager_->initialPage() == page) return;
    pager_ = std::make_unique<ui::PageController>(ui::PageController::Args{.initialPage = page});
  }

  // Widths are measured from the start of the drag, not added up step by step, so a refused width
  // leaves no drift. A drag begun at x 300 with width 250 asks for 250 + (340 - 300) = 290 at x
  // 340.
  void startResize(ui::Offset position) {
    dragStartX_ = position.dx;
    dragStartWidth_ = sidebar().width();
  }

  // The setter refuses widths out of range and closes a narrow sidebar.
  void resize(ui::Offset position) { sidebar().setWidth(dragStartWidth_ + (position.dx - dragStartX_)); }

  ui::FocusScopeNode scope_{ui::FocusNode::Args{.debugLabel = "Sidebar"}};
  // Not null after initState(), and replaced only while no page view is attached to it.
  std::unique_ptr<ui::PageController> pager_;
  ui::Widgets pages_;
  int pageViewBuilds_ = 0;
  double dragStartX_ = 0;
  double dragStartWidth_ = 0;
  ui::ListenerId dataListener_{};
  ui::ListenerId searcherListener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> Sidebar::createState() const { return std::make_unique<SidebarWidgetState>(); }

}  // namespace folivra
