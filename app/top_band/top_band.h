#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "base/src/logger.h"
#include "ui/animation/animation_controller.h"
#include "ui/foundation/change_notifier.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"

namespace folivra {

class ApplicationWindow;
class TabData;
class TabModel;
class Workspace;

// What the band follows of the window: its title-bar and full-screen flags
// and the "alwaysShowTabs" preference, and where it reports the title
// bar's height.
struct TopBandWindow {
  ui::ValueNotifier<bool>* titlebarVisible = nullptr;
  ui::ValueNotifier<bool>* fullScreen = nullptr;
  ui::ValueNotifier<bool>* alwaysShowTabs = nullptr;
  std::function<void(double height)> setTitlebarHeight;

  // The application's window and preferences.
  static TopBandWindow of(ApplicationWindow& window);
};

// The title band's model: the selected tab as last seen, whether the
// document controls are enabled, when the tab strip shows, and the two
// slides (title bar and tab strip) with the new-tab button's flight between
// its place in the title bar and its place at the strip's end. The bars
// rebuild when it notifies. Loop thread only.
class TopBand : public ui::ChangeNotifier, public Logging {
 public:
  static constexpr double kTitlebarHeight = 52;
  static constexpr double kTabbarHeight = 32;
  static constexpr double kNewTabButtonWidth = 48;
  static constexpr auto kAnimationDuration = std::chrono::milliseconds(500);

  // `vsync` drives both slides; `bandKey` marks the band's element, in
  // whose coordinates the flight is measured. Both outlive the band.
  TopBand(TabModel& tabs, TopBandWindow window, ui::TickerProvider* vsync, const ui::GlobalKey& bandKey);
  ~TopBand() override;

  TabModel& tabModel() const { return tabs_; }
  const TopBandWindow& window() const { return window_; }
  // Null only while the model has no tab selected.
  TabData* currentTab() const { return currentTab_.get(); }
  // The current tab is a document that opened and is not showing the page
  // organizer: the document controls work.
  bool enabled() const;
  bool sidebarVisible() const;
  // Whether the strip should show (it may still be sliding).
  bool isTabbarVisible() const { return tabbarVisible_; }
  bool isTabbarAnimating() const { return tabbar_.isAnimating(); }
  static ui::EdgeInsets buttonPadding() { return ui::EdgeInsets::symmetric(4, 2); }

  // 0 hidden, 1 shown.
  ui::AnimationController& tabbarAnimation() { return tabbar_; }
  ui::AnimationController& titlebarAnimation() { return titlebar_; }

  // The strip's "+" at its right end.
  ui::WidgetRef newTabButtonForTabbar() const;
  // The title bar's slot: `filler` while the strip shows, else the "+".
  ui::WidgetRef newTabButtonForTitlebar(ui::WidgetRef filler) const;
  // The flying "+", for a Positioned at flightRect().
  ui::WidgetRef newTabButtonForAnimation() const;
  // Between the title bar's button (0) and the strip's (1), by the strip's slide.
  ui::Rect flightRect() const;

 private:
  bool stripWanted() const;
  void onTabModelChanged();
  void attach(Workspace& workspace);
  void detach();
  void onTabbarAnimationEnd();
  void onAlwaysShowTabsChanged();
  void onTitlebarVisibleChanged();
  void setTabbarVisible(bool visible);
  void startTabbarTransition();
  std::optional<ui::Rect> bandRectOf(const ui::GlobalKey& key) const;
  ui::WidgetRef buildNewTabButton(double width, std::optional<ui::Color> background, ui::EdgeInsets padding,
                                  double radius) const;

  TabModel& tabs_;
  TopBandWindow window_;
  const ui::GlobalKey& bandKey_;
  ui::GlobalKey tabbarButtonKey_;
  ui::GlobalKey titlebarButtonKey_;
  ui::AnimationController tabbar_;
  ui::AnimationController titlebar_;
  bool tabbarVisible_;
  ui::Rect flightSource_;
  ui::Rect flightTarget_;
  std::shared_ptr<TabData> currentTab_;
  // Undo the listeners on the current document.
  std::vector<std::function<void()>> detachers_;
  std::vector<std::function<void()>> windowDetachers_;
  ui::ListenerId tabbarStatusListener_{};
};

}  // namespace folivra
