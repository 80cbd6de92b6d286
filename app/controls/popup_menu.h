#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/popup.h"
#include "ui/foundation/future.h"
#include "ui/material/theme_data.h"
#include "ui/painting/geometry.h"
#include "ui/painting/text_painter.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/render_object_widget.h"
#include "ui/widgets/routes.h"
#include "window_commands.h"

namespace folivra {

// One line of a popup menu: an item or a divider.
class MyPopupMenuEntry : public ui::StatefulWidget {
 public:
  using StatefulWidget::StatefulWidget;
};
using MyPopupMenuEntries = std::vector<std::shared_ptr<const MyPopupMenuEntry>>;

// A choice of a popup menu, 32 high: an optional check column, the label
// and, for an item with an intent, the intent's shortcut at the right end.
// Choosing it runs its intent, then closes the menu with its value.
class MyPopupMenuItem : public MyPopupMenuEntry {
 public:
  static constexpr double kHeight = 32;
  static constexpr double kHorizontalPadding = 4;
  static constexpr double kCheckGap = 6;

  struct Args {
    ui::Key key;
    ui::WidgetRef child;
    // What the menu completes with when this item is chosen.
    std::any value;
    // Unset: no check column; false keeps the column empty.
    std::optional<bool> checked;
    bool enabled = true;
    IntentPtr intent;
  };
  explicit MyPopupMenuItem(Args args) : MyPopupMenuEntry(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class MyPopupMenuItemState : public ui::State<MyPopupMenuItem> {
 public:
  MyPopupMenuItemState();
  ~MyPopupMenuItemState() override;
  bool hovered() const { return hovered_; }
  // Shown in the highlight colour: the item the keyboard's focus is on. The
  // pointer moves that focus as it enters an item, so that one item is
  // highlighted, and Enter or Space chooses the item that is.
  bool highlighted() const { return focused_ && widget().args.enabled; }
  // Runs the item's intent from the item, then closes the menu with the
  // item's value.
  void handleTap();
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  void setHovered(bool hovered);
  std::unique_ptr<ui::FocusNode> focusNode_;
  bool hovered_ = false;
  bool focused_ = false;
};

// A line between groups of items, in a band 16 high.
class MyPopupMenuDivider : public MyPopupMenuEntry {
 public:
  static constexpr double kHeight = 16;
  explicit MyPopupMenuDivider(ui::Key key = {}) : MyPopupMenuEntry(std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

// Where a menu goes next to its control; unset: below it, left edges
// aligned.
enum class MyPopupMenuPositionAlignment { bottomRight, bottomCenter, rightCenter };

// Distances from the window's edges.
struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RelativeRect&, const RelativeRect&) = default;
};

struct PositionSettings {
  // Given: the menu goes there instead of next to the control.
  std::optional<RelativeRect> position;
  // The control's box in window coordinates.
  ui::Rect anchor;
  std::optional<MyPopupMenuPositionAlignment> alignment;
  ui::Offset offset;  // always zero
};

// The placement rule of a menu. It stays 8 px inside the window; next to a
// control, horizontally 4 px from the left edge and 8 px from the right one,
// and it opens above the control when the room below is too short.
struct PopupMenuRouteLayout {
  static constexpr double kWindowMargin = 8;
  PositionSettings settings;
  ui::TextDirection textDirection = ui::TextDirection::ltr;

  // At most the window less the margins.
  ui::BoxConstraints constraintsForChild(const ui::BoxConstraints& window) const;
  ui::Offset positionForChild(ui::Size window, ui::Size menu) const;
  ui::SingleChildLayoutDelegate delegate() const;
};

// The part of a menu's transition over which something runs.
struct TransitionInterval {
  double begin = 0, end = 1;
  friend bool operator==(const TransitionInterval&, const TransitionInterval&) = default;
};

// The menu frame: the entries, staggered in as the route opens, in a card.
class PopupMenu : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    MyPopupMenuEntries entries;
    ui::Animation<double>* animation = nullptr;
    std::optional<double> elevation;
    std::optional<ui::Color> color;
    // Each entry's laid-out size lands in its slot.
    std::shared_ptr<std::vector<std::optional<ui::Size>>> itemSizes;
  };
  explicit PopupMenu(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  // The share of the transition each of `count` entries fades in over:
  // unit = 1 / (count + 1.5), entry i from (i + 1) units for 1.5 units.
  static TransitionInterval entryInterval(int index, int count);
  // The frame's width and height grow over the first unit and the first
  // `count` units.
  static TransitionInterval widthInterval(int count);
  static TransitionInterval heightInterval(int count);
};

// Reports its child's laid-out size; it takes the child's size (none
// without a child).
class RenderMenuItem : public ui::RenderProxyBox {
 public:
  explicit RenderMenuItem(std::function<void(ui::Size)> onLayout) : onLayout_(std::move(onLayout)) {}
  void setOnLayout(std::function<void(ui::Size)> onLayout) { onLayout_ = std::move(onLayout); }
  const char* debugName() const override { return "RenderMenuItem"; }

 protected:
  void performLayout() override;

 private:
  std::function<void(ui::Size)> onLayout_;
};

class MenuItem : public ui::SingleChildRenderObjectWidget {
 public:
  struct Args {
    ui::Key key;
    std::function<void(ui::Size)> onLayout;
    ui::WidgetRef child;
  };
  explicit MenuItem(Args args);
  std::unique_ptr<ui::RenderObject> createRenderObject(ui::BuildContext&) const override;
  void updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const override;
  std::function<void(ui::Size)> onLayout;
};

// A popup menu named "popupmenu/" + name; a click outside or Escape closes
// it without a value. Up and Down move the keyboard's focus to the enabled
// item above or below, round the ends, Home and End to the first and the
// last one; a text field in an entry keeps these keys for itself.
class PopupMenuRoute : public ui::PopupRoute {
 public:
  struct Args {
    std::string name;
    PositionSettings settings;
    MyPopupMenuEntries entries;
    std::optional<double> elevation;
    std::optional<ui::Color> color;
    // The calling control's theme and text direction.
    ui::ThemeData theme;
    ui::TextDirection textDirection = ui::TextDirection::ltr;
  };
  explicit PopupMenuRoute(Args args);
  ui::Duration transitionDuration() const override { return kFloatingRouteTransitionDuration; }
  std::optional<ui::Color> barrierColor() const override { return kFloatingRouteBarrierColor; }
  ui::WidgetRef buildPage(ui::BuildContext& context, ui::Animation<double>& animation) override;
  // One slot per entry; empty until the entry was laid out.
  const std::vector<std::optional<ui::Size>>& itemSizes() const { return *itemSizes_; }

 private:
  Args args_;
  std::shared_ptr<std::vector<std::optional<ui::Size>>> itemSizes_;
};

struct MyPopupMenuOptions {
  std::optional<ui::Color> color;
  std::optional<double> elevation;
  std::optional<RelativeRect> position;
  std::optional<MyPopupMenuPositionAlignment> positionAlignment;
};

class MyPopupMenu {
 public:
  // Shows the entries next to the control at `context` over its nearest
  // navigator; completes with the chosen item's value, or empty when the
  // menu is dismissed.
  static ui::Future<std::any> showRaw(ui::BuildContext& context, MyPopupMenuEntries entries, std::string name,
                                      MyPopupMenuOptions options = {});

  template <class T>
  static ui::Future<std::optional<T>> show(ui::BuildContext& context, MyPopupMenuEntries entries,
                                           std::string name, MyPopupMenuOptions options = {}) {
    return ui::routeResult<T>(showRaw(context, std::move(entries), std::move(name), std::move(options)));
  }
};

// The label of the keys the application's shortcut table binds to the
// intent's class ("Ctrl+Shift+S"); none when it binds none.
std::optional<std::string> shortcutLabelOf(const Intent& intent);

}  // namespace folivra
