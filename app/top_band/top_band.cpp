/*
 * Tracks the selected tab and decides whether the tab strip shows, animating the strip, the title
 * bar and the "+" button that flies between them. Listeners on the window, the preference and the
 * tab model live as long as the band, while a second set follows the selected workspace and is
 * swapped with it. Visibility changes run through setTabbarVisible into startTabbarTransition,
 * which measures both buttons, fixes the flight's ends and starts the slide. The flag
 * tabbarVisible_ holds the wanted state and the animation value the drawn one; the two may differ
 * until the status listener runs at the end of a slide.
 */
#include "top_band/top_band.h"

#include <algorithm>

#include "controls/buttons.h"
#include "prefs.h"
#include "tabs/tab_model.h"
#include "tabs/workspace.h"
#include "theme.h"
#include "ui/animation/curves.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "window.h"
#include "base/src/svg_icon.h"
#include "workspace/arena/sidebar/sidebar_data.h"

namespace folivra {

namespace {

constexpr double kNewTabIconSize = 24;

// Adds `listener` to `listenable` and answers how to take it off again.
std::function<void()> listen(ui::Listenable& listenable, std::function<void()> listener) {
  // The returned closure keeps a reference to the listenable, so it must be called while that
  // object is still alive.
  const ui::ListenerId id = listenable.addListener(std::move(listener));
  return [&listenable, id] { listenable.removeListener(id); };
}

// Both slides run the same way. A slide replaced by the next one ends
// cancelled, which is no fault.
void slide(ui::AnimationController& animation, double target) {
  ui::Future<void> run = animation.animateTo(target, std::nullopt, ui::Curves::easeInOutCubic);
  run.onComplete([] {});
}

}  // namespace

// Holds pointers and a captured reference to the window without owning it, so the window has to
// outlive the band built from this.
TopBandWindow TopBandWindow::of(ApplicationWindow& window) {
  return {
      .titlebarVisible = &window.titlebarVisible(),
      .fullScreen = &window.fullScreen(),
      .alwaysShowTabs = &Prefs::instance().alwaysShowTabsNotifier(),
      .setTitlebarHeight = [&window](double height) { window.setTitlebarHeight(height); },
  };
}

// stripWanted() is called while members are being initialised and reads tabs_ and window_, so both
// must be declared before tabbar_ and tabbarVisible_. Starting the controllers at 0 or 1 shows the
// first frame in its final state, without a slide.
TopBand::TopBand(TabModel& tabs, TopBandWindow window, ui::TickerProvider* vsync, const ui::GlobalKey& bandKey)
    : tabs_(tabs),
      window_(std::move(window)),
      bandKey_(bandKey),
      tabbar_({.value = stripWanted() ? 1.0 : 0.0, .duration = kAnimationDuration, .vsync = vsync}),
      titlebar_({.value = window_.titlebarVisible->value() ? 1.0 : 0.0,
                 .duration = kAnimationDuration,
                 .vsync = vsync}),
      tabbarVisible_(stripWanted()) {
  windowDetachers_.push_back(listen(*window_.fullScreen, [this] { notifyListeners(); }));
  windowDetachers_.push_back(listen(*window_.titlebarVisible, [this] { onTitlebarVisibleChanged(); }));
  windowDetachers_.push_back(listen(tabs_.animationEndCounter(), [this] { onTabbarAnimationEnd(); }));
  windowDetachers_.push_back(listen(*window_.alwaysShowTabs, [this] { onAlwaysShowTabsChanged(); }));
  windowDetachers_.push_back(listen(tabs_, [this] { onTabModelChanged(); }));
  // The buttons of the bar that now holds the "+" show again once it landed.
  tabbarStatusListener_ = tabbar_.addStatusListener([this](ui::AnimationStatus status) {
    // Only the two resting states matter here; the running ones would notify in the middle of a
    // flight.
    if (status != ui::AnimationStatus::completed && status != ui::AnimationStatus::dismissed) return;
    // The title bar went while the strip was sliding out, so the strip's
    // return was refused: without it the window would have neither bar.
    if (tabbar_.value() == 0 && tabbarVisible_ && !window_.titlebarVisible->value()) {
      startTabbarTransition();
    }
    notifyListeners();
  });
  // The tab selected at construction causes no model change, so it is picked up and attached by
  // hand.
  currentTab_ = tabs_.selectedOrNull();
  if (auto* workspace = dynamic_cast<Workspace*>(currentTab_.get())) attach(*workspace);
}

// The tab's listeners are removed in the body, while currentTab_ still keeps the workspace alive.
TopBand::~TopBand() {
  tabbar_.removeStatusListener(tabbarStatusListener_);
  detach();
  for (const auto& undo : windowDetachers_) undo();
}

// False without a tab too, since the cast of a null pointer gives null. Editing pages also
// disables the band, even for a loaded document.
bool TopBand::enabled() const {
  auto* workspace = dynamic_cast<Workspace*>(currentTab_.get());
  return workspace && workspace->hasLoadedSuccessfully() && !workspace->isEditingPages().value();
}

// The static_cast relies on enabled() having just proved that the current tab is a Workspace; the
// order of the two steps must stay.
bool TopBand::sidebarVisible() const {
  if (!enabled()) return false;
  auto& workspace = static_cast<Workspace&>(*currentTab_);
  return workspace.isLoaded() && workspace.sidebar().visible();
}

// --- Following the selected tab ---

void TopBand::attach(Workspace& workspace) {
  auto changed = [this] { notifyListeners(); };
  detachers_.push_back(listen(workspace, changed));
  detachers_.push_back(listen(workspace.sidebar(), changed));
  detachers_.push_back(listen(workspace.isEditingPages(), changed));
  // Not every workspace has a find field or a mode; the null checks leave those listeners out.
  if (ui::FocusNode* find = workspace.findFieldFocusNode()) detachers_.push_back(listen(*find, changed));
  if (ui::Listenable* mode = workspace.modeListenable()) detachers_.push_back(listen(*mode, changed));
}

void TopBand::detach() {
  for (const auto& undo : detachers_) undo();
  detachers_.clear();
}

// The model also notifies for changes that leave the selection alone; the pointer comparison ends
// those early. For a real change the order counts: detach() must run before currentTab_ is
// reassigned, because that may release the last owner of the old tab, whose parts the undo
// closures refer to.
void TopBand::onTabModelChanged() {
  std::shared_ptr<TabData> selected = tabs_.selectedOrNull();
  if (selected == currentTab_) return;
  if (auto* workspace = dynamic_cast<Workspace*>(currentTab_.get())) {
    if (ui::FocusNode* find = workspace->findFieldFocusNode()) find->unfocus();
  }
  detach();
  currentTab_ = std::move(selected);
  if (auto* workspace = dynamic_cast<Workspace*>(currentTab_.get())) attach(*workspace);
  notifyListeners();
}

// --- The strip's visibility ---

bool TopBand::stripWanted() const {
  return tabs_.length() >= 2 || window_.alwaysShowTabs->value() || !window_.titlebarVisible->value();
}

// A change in the number of tabs takes effect here, after the tabs' own animation. Closing one of
// two tabs leaves length 1: unless tabs are always shown, the strip goes only once the closing tab
// has finished moving. With the title bar hidden the strip has to stay, so nothing is decided.
void TopBand::onTabbarAnimationEnd() {
  if (!window_.titlebarVisible->value()) return;
  if (tabs_.length() < 2 && !window_.alwaysShowTabs->value() && tabbarVisible_) {
    setTabbarVisible(false);
  } else if (stripWanted() && !tabbarVisible_) {
    setTabbarVisible(true);
  }
}

void TopBand::onAlwaysShowTabsChanged() {
  if (window_.titlebarVisible->value()) setTabbarVisible(stripWanted());
}

void TopBand::onTitlebarVisibleChanged() {
  if (window_.titlebarVisible->value()) {
    setTabbarVisible(stripWanted());
    slide(titlebar_, 1);
  } else {
    if (!tabbarVisible_) setTabbarVisible(true);
    slide(titlebar_, 0);
  }
}

// The flag changes even if startTabbarTransition refuses because a slide is running. The status
// listener relies on this to find a strip that is wanted but still at 0.
void TopBand::setTabbarVisible(bool visible) {
  if (visible == tabbarVisible_) return;
  tabbarVisible_ = visible;
  startTabbarTransition();
}

void TopBand::startTabbarTransition() {
  if (tabbar_.isAnimating()) {
    logWarn("Ignored animation starting request, since it is animating now.");
    return;
  }
  // Both places are measured before the slide starts and the listeners rebuild. The source is
  // always the title bar's button and the target the strip's; hiding the strip runs the same path
  // backwards, from 1 to 0.
  const ui::Rect fallback = ui::Rect::fromLTWH(0, 0, kNewTabButtonWidth, kTabbarHeight);
  flightTarget_ = bandRectOf(tabbarButtonKey_).value_or(fallback);
  flightSource_ = bandRectOf(titlebarButtonKey_).value_or(fallback);
  if (tabbarVisible_) {
    // Where the strip's button will be once the strip is in: at the band's
    // right end, right under the title bar.
    const double bandWidth = bandRectOf(bandKey_).value_or(ui::Rect{}).width();
    const ui::Size size = flightTarget_.size();
    // The measured position is replaced and only the size kept. In a band 1000 wide, a button 40
    // wide gets its left edge at 960.
    flightTarget_ = ui::Rect::fromLTWH(bandWidth - size.width, kTitlebarHeight, size.width, size.height);
    slide(tabbar_, 1);
  } else {
    slide(tabbar_, 0);
  }
  notifyListeners();
}

// Converts to the band's own coordinates: a button at (50, 30) in a band starting at (0, 10) gives
// (50, 20). Empty if either key has no rectangle yet.
std::optional<ui::Rect> TopBand::bandRectOf(const ui::GlobalKey& key) const {
  std::optional<ui::Rect> rect = key.rect();
  std::optional<ui::Rect> band = bandKey_.rect();
  if (!rect || !band) return std::nullopt;
  return rect->shift(-band->topLeft());
}

// Mixes each edge separately, so the size changes along with the place. With a source left of 100
// and a target left of 300, t = 0.25 gives 150.
ui::Rect TopBand::flightRect() const {
  const double t = tabbar_.value();
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(flightSource_.left, flightTarget_.left), mix(flightSource_.top, flightTarget_.top),
          mix(flightSource_.right, flightTarget_.right), mix(flightSource_.bottom, flightTarget_.bottom)};
}

// --- The new-tab buttons ---

ui::WidgetRef TopBand::buildNewTabButton(double width, std::optional<ui::Color> background, ui::EdgeInsets padding,
                                         double radius) const {
  // During a flight the button gets no handler and no visible background, so a click cannot open a
  // tab from a moving button. The handler captures the tab model, not the band.
  const bool flying = isTabbarAnimating();
  std::function<void()> openHome;
  if (!flying) openHome = [&tabs = tabs_] { tabs.openHome(); };
  return ui::SizedBox({
      .width = width,
      .child = ui::Container({
          .decoration = ui::BoxDecoration{.color = flying ? std::optional<ui::Color>(ui::Colors::transparent)
                                                          : background,
                                          .borderRadius = ui::BorderRadius::circular(radius)},
          .child = ui::Center({.child = MyIconButton({
                                   .icon = SVGIcon({.name = "add", .size = kNewTabIconSize}),
                                   .iconSize = kNewTabIconSize,
                                   .padding = padding,
                                   .onPressed = std::move(openHome),
                                   .debugLabel = "NewTab",
                               })}),
      }),
  });
}

ui::WidgetRef TopBand::newTabButtonForTabbar() const {
  // Drawn on the strip, which has the band's colour.
  return ui::Opacity({
      .key = tabbarButtonKey_,
      .opacity = isTabbarAnimating() ? 0.0 : 1.0,
      .child = buildNewTabButton(kNewTabButtonWidth, std::nullopt, ui::EdgeInsets::all(4), 0),
  });
}

ui::WidgetRef TopBand::newTabButtonForTitlebar(ui::WidgetRef filler) const {
  // The title bar's button shows only when the strip is wanted away and has come to rest. While
  // the strip slides out, the real button is already built but transparent, and it appears with
  // the notification at the end. While the strip is wanted, the filler takes up a 48 by 48 box
  // instead.
  const bool opaque = !isTabbarAnimating() && !tabbarVisible_;
  ui::WidgetRef content = tabbarVisible_
                              ? ui::WidgetRef(ui::SizedBox({.width = 48, .height = 48, .child = std::move(filler)}))
                              : buildNewTabButton(kNewTabButtonWidth, ui::Colors::transparent, ui::EdgeInsets::all(8), 4);
  return ui::Padding({
      .padding = ui::EdgeInsets::all(4),
      .child = ui::Opacity({.key = titlebarButtonKey_, .opacity = opaque ? 1.0 : 0.0, .child = std::move(content)}),
  });
}

ui::WidgetRef TopBand::newTabButtonForAnimation() const {
  // Takes its width from the flight, so the button grows or shrinks on its way between the two
  // bars.
  return buildNewTabButton(flightRect().width(), std::nullopt, ui::EdgeInsets::all(4), 0);
}

}  // namespace folivra
