/*
 * Shows a menu of entries as a route and hands back the value of the item chosen. showRaw takes
 * the control's place, theme and text direction at the moment of opening and pushes a
 * PopupMenuRoute; its page rebuilds PopupMenu on the ticks of the transition, while
 * PopupMenuRouteLayout places the result in the window. An item chosen by click or key ends up in
 * handleTap, which runs the item's intent first and then closes the route, passing the value to
 * the navigator for the future showRaw returned. The pointer and the arrow keys both move the
 * focus between items, the latter through moveThroughItems on the route's focus scope.
 */
#include "controls/popup_menu.h"

#include <algorithm>
#include <typeindex>

#include "actions/application_shortcuts.h"
#include "base/src/logger.h"
#include "base/src/shortcut_label.h"
#include "base/src/svg_icon.h"
#include "theme.h"
#include "ui/animation/curves.h"
#include "ui/material/card.h"
#include "ui/material/theme.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/intents.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/scrollable.h"
#include "ui/widgets/shortcuts.h"
#include "window.h"

namespace folivra {

namespace {

using ui::WidgetRef;

constexpr double kMinListWidth = 16;
constexpr double kMaxListWidth = 800;
constexpr double kListWidthStep = 8;
constexpr double kFallbackElevation = 8;
const ui::Interval kFrameFade(0, 1.0 / 3);

// The transition is cut into count + 1.5 units: one before each entry's start, and 1.5 for the
// last entry's fade. Three entries give a unit of 1 / 4.5 = 0.222. The 1.5 also keeps the divisor
// above zero for an empty menu.
double unitOf(int count) { return 1.0 / (count + 1.5); }

double through(const TransitionInterval& interval, double t) {
  return ui::Interval(interval.begin, interval.end).transform(t);
}

class MyPopupMenuDividerState : public ui::State<MyPopupMenuDivider> {
 public:
  WidgetRef build(ui::BuildContext&) override {
    return ui::Divider({.height = MyPopupMenuDivider::kHeight, .indent = 8, .endIndent = 8});
  }
};

// The focus node of an item, told apart from the nodes of other controls an
// entry may hold (a field, a switch), which the arrow keys pass over.
class ItemFocusNode : public ui::FocusNode {
 public:
  ItemFocusNode() : FocusNode({.debugLabel = "MyPopupMenuItem"}) {}
};

// Goes depth first, so items nested below other focus nodes are found too, in tree order.
void collectItems(const ui::FocusNode& node, std::vector<ui::FocusNode*>& items) {
  for (ui::FocusNode* child : node.children()) {
    if (dynamic_cast<ItemFocusNode*>(child) && child->canRequestFocus()) items.push_back(child);
    collectItems(*child, items);
  }
}

// The menu's own keys, on its route's focus scope: they reach it from the
// focused item, from any other control of an entry that leaves them, and
// while nothing in the menu has the focus yet.
ui::KeyEventResult moveThroughItems(ui::FocusNode& menu, const ui::KeyEvent& event) {
  using Key = ui::LogicalKeyboardKey;
  enum class Move { previous, next, first, last };
  std::optional<Move> move;
  if (ui::SingleActivator(Key::arrowUp).accepts(event)) move = Move::previous;
  if (ui::SingleActivator(Key::arrowDown).accepts(event)) move = Move::next;
  if (ui::SingleActivator(Key::home).accepts(event)) move = Move::first;
  if (ui::SingleActivator(Key::end).accepts(event)) move = Move::last;
  if (!move) return ui::KeyEventResult::ignored;
  std::vector<ui::FocusNode*> items;
  collectItems(menu, items);
  if (items.empty()) return ui::KeyEventResult::handled;
  // The order on screen decides, not the order in the tree; items at the same height keep their
  // tree order.
  std::stable_sort(items.begin(), items.end(),
                   [](ui::FocusNode* a, ui::FocusNode* b) { return a->rect().top < b->rect().top; });
  const auto current =
      std::find_if(items.begin(), items.end(), [](ui::FocusNode* n) { return n->hasPrimaryFocus(); });
  const bool onItem = current != items.end();
  ui::FocusNode* target = nullptr;
  switch (*move) {
    case Move::first:
      target = items.front();
      break;
    case Move::last:
      target = items.back();
      break;
    case Move::next:
      // Wraps around: with three items, down on the third gives the first. With no item focused,
      // down starts at the first and up at the last.
      target = onItem && current + 1 != items.end() ? *(current + 1) : items.front();
      break;
    case Move::previous:
      target = onItem && current != items.begin() ? *(current - 1) : items.back();
      break;
  }
  target->requestFocus();
  // In a menu long enough to scroll, an item out of view would otherwise take the focus unseen.
  if (target->context()) ui::Scrollable::ensureVisible(*target->context());
  return ui::KeyEventResult::handled;
}

}  // namespace

std::optional<std::string> shortcutLabelOf(const Intent& intent) {
  // typeid gives the dynamic type of a polymorphic object, so the lookup goes by the intent's
  // class: two intents of one class that carry different data get the same label.
  std::optional<ui::SingleActivator> keys = getApplicationShortcut(std::type_index(typeid(intent)));
  if (!keys) return std::nullopt;
  using Key = ui::LogicalKeyboardKey;
  // The modifiers go in a fixed order with the trigger last: Ctrl+Shift+S gives control, shift, S.
  std::vector<Key> set;
  if (keys->control) set.push_back(Key::control);
  if (keys->alt) set.push_back(Key::alt);
  if (keys->shift) set.push_back(Key::shift);
  set.push_back(keys->trigger);
  return toWindowsLabel(set);
}

// --- Items ---

std::unique_ptr<ui::StateBase> MyPopupMenuItem::createState() const { return std::make_unique<MyPopupMenuItemState>(); }

// ItemFocusNode is local to this source file, so the node has to be made here. It belongs to the
// state and is kept across rebuilds of the widget.
MyPopupMenuItemState::MyPopupMenuItemState() : focusNode_(std::make_unique<ItemFocusNode>()) {}

MyPopupMenuItemState::~MyPopupMenuItemState() = default;

std::unique_ptr<ui::StateBase> MyPopupMenuDivider::createState() const {
  return std::make_unique<MyPopupMenuDividerState>();
}

void MyPopupMenuItemState::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  setState([&] { hovered_ = hovered; });
}

void MyPopupMenuItemState::handleTap() {
  const MyPopupMenuItem::Args& args = widget().args;
  if (!args.enabled) return;
  ui::BuildContext& item = context();
  ui::ModalRoute* route = ui::ModalRoute::of(item);
  ui::NavigatorState* navigator = ui::Navigator::of(item);
  // Copied before the intent runs, as a command may replace the widget that `args` refers to.
  const std::any value = args.value;
  if (args.intent) {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (window && window->commands()) {
      // Runs while the menu is still open, with the item as its context, and so before the menu
      // hands its value back.
      window->commands()->dispatch(args.intent, &item);
    } else {
      Logger::warn("no commands to run " + args.intent->toString(), "MyPopupMenu");
    }
  }
  // The intent may have closed the menu itself; a pop would then take some other route.
  if (!navigator || !route || !route->isActive()) return;
  if (route->isCurrent()) {
    navigator->pop(value);
  } else {
    // The intent opened a route of its own over the menu: the menu goes
    // from under it rather than closing what the intent opened.
    navigator->removeRoute(*route);
  }
}

WidgetRef MyPopupMenuItemState::build(ui::BuildContext& context) {
  const MyPopupMenuItem::Args& args = widget().args;
  const ui::ThemeData& theme = ui::Theme::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  const bool hovered = highlighted();
  const ui::TextStyle& menuStyle = theme.popupMenuTheme.textStyle;

  ui::TextStyle style = menuStyle != ui::TextStyle{} ? menuStyle : theme.textTheme.titleMedium;
  if (!args.enabled) style = style.merge({.color = theme.disabledColor});
  if (hovered) {
    style = style.merge({.color = ui::Colors::white});
  } else if (menuStyle.color) {
    style = style.merge({.color = menuStyle.color});
  }

  ui::Widgets row;
  // Three cases: unset adds no check column at all, true shows the mark, and false leaves a blank
  // of the same size, so that the labels of checked and unchecked items line up.
  if (args.checked) {
    const double iconSize = theme.iconTheme.size;
    row.push_back(*args.checked ? WidgetRef(SVGIcon({.name = "check-1",
                                                     .color = hovered ? std::optional(ui::Colors::white) : std::nullopt,
                                                     .enabled = args.enabled,
                                                     .size = iconSize}))
                                : WidgetRef(ui::SizedBox({.width = iconSize, .height = iconSize})));
    row.push_back(ui::SizedBox({.width = MyPopupMenuItem::kCheckGap}));
  }
  if (args.child) row.push_back(args.child);
  if (args.intent) {
    // The spacer takes the free width and so pushes the label to the right; the 16 px after it
    // remain as the least gap when there is no width to spare. An intent without a shortcut gets
    // the spacing but no text.
    row.push_back(ui::Spacer());
    row.push_back(ui::SizedBox({.width = 16}));
    if (std::optional<std::string> label = shortcutLabelOf(*args.intent)) {
      row.push_back(ui::Text(*label, {.style = {.color = hovered ? ui::Colors::white : ex.faintTextColor}}));
    }
    row.push_back(ui::SizedBox({.width = 4}));
  }

  WidgetRef face = ui::Container({
      .alignment = ui::Alignment::centerLeft(),
      .padding = ui::EdgeInsets::symmetric(MyPopupMenuItem::kHorizontalPadding, 0),
      .decoration = hovered ? std::optional(ui::BoxDecoration{.color = ex.menuHighlightColor,
                                                              .borderRadius = ui::BorderRadius::circular(4)})
                            : std::nullopt,
      .constraints = ui::BoxConstraints{.minHeight = MyPopupMenuItem::kHeight},
      .child = ui::DefaultTextStyle({
          .style = style,
          .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::start, .children = std::move(row)}),
      }),
  });
  WidgetRef item = ui::Padding({.padding = ui::EdgeInsets::symmetric(4, 0), .child = face});
  // A disabled item gets no Actions, Focus or gesture handling around it, so neither click nor key
  // reaches handleTap. ExcludeFocus also keeps controls inside its child from taking the focus.
  if (!args.enabled) return ui::ExcludeFocus({.child = item});
  // One generic function serves both intent types, so the keys take the same path as a click.
  auto choose = [this](const auto&) { handleTap(); };
  return ui::Actions({
      .actions = {ui::onIntent<ui::ActivateIntent>(choose), ui::onIntent<ui::ButtonActivateIntent>(choose)},
      .child = ui::Focus({
          .focusNode = focusNode_.get(),
          .onFocusChange =
              [this](bool focused) {
                if (focused_ != focused) setState([&] { focused_ = focused; });
              },
          .child = ui::MouseRegion({
              // The pointer takes the highlight with it, as the arrow keys
              // do, and gives it up when it leaves the item for no other.
              .onEnter =
                  [this](const ui::PointerEvent&) {
                    setHovered(true);
                    focusNode_->requestFocus();
                  },
              .onExit =
                  [this](const ui::PointerEvent&) {
                    setHovered(false);
                    // Tested first, because another item may have taken the focus by now and must
                    // keep it.
                    if (focusNode_->hasPrimaryFocus()) focusNode_->unfocus();
                  },
              .cursor = ui::MouseCursor::basic,
              .child = ui::GestureDetector({
                  .onTap = [this] { handleTap(); },
                  .behavior = ui::HitTestBehavior::opaque,
                  .child = item,
              }),
          }),
      }),
  });
}

// --- Layout ---

ui::BoxConstraints PopupMenuRouteLayout::constraintsForChild(const ui::BoxConstraints& window) const {
  ui::Size room = window.biggest();
  // The margin comes off both sides; the maximum with 0 keeps a window smaller than the margins
  // from giving a negative size.
  return ui::BoxConstraints::loose({std::max(0.0, room.width - 2 * kWindowMargin),
                                    std::max(0.0, room.height - 2 * kWindowMargin)});
}

ui::Offset PopupMenuRouteLayout::positionForChild(ui::Size window, ui::Size menu) const {
  const double margin = kWindowMargin;
  // Keeps one coordinate of the menu inside the window's margins.
  const auto inside = [margin](double at, double extent, double room) {
    // In a 600 px room with margin m, a 200 px menu at 500 would end at 700, so it moves to 400 -
    // m. That does not push it over the near margin, since constraintsForChild limits the menu to
    // the room between the two.
    if (at < margin) return margin;
    if (at + extent > room - margin) return room - margin - extent;
    return at;
  };
  const ui::Rect& a = settings.anchor;
  if (settings.position) {
    const RelativeRect& p = *settings.position;
    double x = p.left;
    // The nearer side edge decides which way the menu opens, and the text direction breaks a tie.
    // Window 1000 wide, left 700, right 300, menu 200: x = 1000 - 300 - 200 = 500, so the menu
    // ends at 700, where the position begins.
    if (p.right < p.left || (p.right == p.left && textDirection == ui::TextDirection::rtl)) {
      x = window.width - p.right - menu.width;
    }
    // The offset is added after the clamping and so is not limited by it.
    return ui::Offset{inside(x, menu.width, window.width), inside(p.top, menu.height, window.height)} +
           settings.offset;
  }

  double x = a.left;
  double y = a.bottom;
  const bool below = settings.alignment != MyPopupMenuPositionAlignment::rightCenter;
  if (settings.alignment == MyPopupMenuPositionAlignment::bottomRight) {
    x = a.right - menu.width;
  } else if (settings.alignment == MyPopupMenuPositionAlignment::bottomCenter) {
    // Control at 100 and 40 wide, menu 200 wide: x = 100 - 80 = 20, which puts both centres at
    // 120.
    x = a.left - (menu.width - a.width()) / 2;
  } else if (settings.alignment == MyPopupMenuPositionAlignment::rightCenter) {
    x = a.right;
    // A control from 300 to 324 and a menu 100 high give y = 300 - 38 = 262, which puts both
    // centres at 312.
    y = a.top - (menu.height - a.height()) / 2;
  }
  x = std::max(x, 4.0);
  x = std::min(x, window.width - menu.width - margin);
  if (below) {
    // Too short a room below the control: above it when there is room
    // there, else as low as the window lets it stay whole.
    if (y + menu.height > window.height - margin) {
      // In a window 600 high, a 150 px menu under a control from 500 to 524 would end at 674;
      // above the control it starts at 350, which is taken if it clears the top margin.
      y = a.top - menu.height >= margin ? a.top - menu.height : window.height - margin - menu.height;
    }
  } else {
    // Beside the control there is no other side to flip to, so the menu just slides up or down.
    y = inside(y, menu.height, window.height);
  }
  return ui::Offset{x, y} + settings.offset;
}

ui::SingleChildLayoutDelegate PopupMenuRouteLayout::delegate() const {
  return {
      .constraintsForChild = [layout = *this](const ui::BoxConstraints& c) { return layout.constraintsForChild(c); },
      .positionForChild = [layout = *this](ui::Size window, ui::Size menu) {
        return layout.positionForChild(window, menu);
      },
  };
}

// --- The frame ---

TransitionInterval PopupMenu::entryInterval(int index, int count) {
  // With three entries the fades run from 0.222 to 0.556, 0.444 to 0.778 and 0.667 to 1. Each
  // starts one unit after the one before and lasts 1.5 units, so neighbours overlap and the last
  // ends with the transition; the clamp takes off rounding errors.
  const double unit = unitOf(count);
  const double begin = (index + 1) * unit;
  return {std::clamp(begin, 0.0, 1.0), std::clamp(begin + 1.5 * unit, 0.0, 1.0)};
}

// The width is complete after one unit, just as the first entry starts to fade in.
TransitionInterval PopupMenu::widthInterval(int count) { return {0, unitOf(count)}; }

// With three entries the height is complete at 0.667, when the last entry starts to fade in.
TransitionInterval PopupMenu::heightInterval(int count) { return {0, unitOf(count) * count}; }

WidgetRef PopupMenu::build(ui::BuildContext& context) const {
  const ui::ThemeData& theme = ui::Theme::of(context);
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  ui::Animation<double>* animation = args.animation;
  const double t = animation ? animation->value() : 1;
  const int count = int(args.entries.size());

  ui::Widgets children;
  for (int i = 0; i < count; ++i) {
    // The callback holds its own share of the list, so a layout report can still be stored once
    // this widget has been replaced.
    auto sizes = args.itemSizes;
    children.push_back(ui::Opacity({
        .opacity = through(entryInterval(i, count), t),
        .child = MenuItem({
            .onLayout = [sizes, i](ui::Size size) {
              if (sizes && size_t(i) < sizes->size()) (*sizes)[size_t(i)] = size;
            },
            .child = args.entries[size_t(i)],
        }),
    }));
  }
  // The list is as wide as its widest entry asks, rounded up to a step of 8 and kept between 16
  // and 800 px. The column stretches the entries to that width, so their highlights and shortcut
  // labels line up.
  WidgetRef list = ui::ConstrainedBox({
      .constraints = ui::BoxConstraints{.minWidth = kMinListWidth, .maxWidth = kMaxListWidth},
      .child = ui::IntrinsicWidth({
          .stepWidth = kListWidthStep,
          .child = ui::SingleChildScrollView({
              .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                   .children = std::move(children)}),
          }),
      }),
  });
  const ui::BorderRadius corners = ui::BorderRadius::circular(8);
  // The inner Align lays its child out in full but takes up just the given share of its size, and
  // the clip cuts off the rest, so the entries do not reflow while the frame grows.
  return ui::Opacity({
      .opacity = kFrameFade.transform(t),
      .child = ui::PhysicalModel({
          .color = args.color.value_or(theme.cardColor),
          .elevation = args.elevation.value_or(theme.popupMenuTheme.elevation > 0 ? theme.popupMenuTheme.elevation
                                                                                   : kFallbackElevation),
          .borderRadius = corners,
          .clip = ui::Clip::antiAlias,
          .child = ui::Align({
              // Grows from its top end corner.
              .alignment = rtl ? ui::Alignment::topLeft() : ui::Alignment::topRight(),
              .widthFactor = through(widthInterval(count), t),
              .heightFactor = through(heightInterval(count), t),
              .child = ui::Container({
                  .padding = ui::EdgeInsets::all(4),
                  .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = theme.dividerColor, .width = 0.5}),
                                                  .borderRadius = corners},
                  .child = list,
              }),
          }),
      }),
  });
}

// --- Size reports ---

void RenderMenuItem::performLayout() {
  // The size is known only after the base layout. The callback runs in the middle of layout, so it
  // should do no more than PopupMenu's does, which stores the size.
  RenderProxyBox::performLayout();
  if (onLayout_) onLayout_(size());
}

MenuItem::MenuItem(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), onLayout(std::move(a.onLayout)) {}

std::unique_ptr<ui::RenderObject> MenuItem::createRenderObject(ui::BuildContext&) const {
  return std::make_unique<RenderMenuItem>(onLayout);
}

void MenuItem::updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const {
  // A rebuild brings a new callback; without this the render object would go on calling its first
  // one. The cast relies on createRenderObject making a RenderMenuItem.
  static_cast<RenderMenuItem&>(renderObject).setOnLayout(onLayout);
}

// --- The route ---

PopupMenuRoute::PopupMenuRoute(Args args)
    : PopupRoute({.name = "popupmenu/" + args.name}),
      args_(std::move(args)),
      itemSizes_(std::make_shared<std::vector<std::optional<ui::Size>>>(args_.entries.size())) {
  focusScopeNode().onKeyEvent = moveThroughItems;
}

WidgetRef PopupMenuRoute::buildPage(ui::BuildContext&, ui::Animation<double>& animation) {
  ui::Animation<double>* transition = &animation;  // the route's own, as long as the page
  auto frame = [entries = args_.entries, elevation = args_.elevation, color = args_.color, sizes = itemSizes_,
                transition](ui::BuildContext&, const WidgetRef&) -> WidgetRef {
    return std::make_shared<PopupMenu>(PopupMenu::Args{
        .entries = entries,
        .animation = transition,
        .elevation = elevation,
        .color = color,
        .itemSizes = sizes,
    });
  };
  // The page is built under the navigator, not under the control, so theme and text direction are
  // set again from what showRaw stored. The layout sits outside the animated part and places the
  // frame by the size it has grown to.
  return ui::Theme({
      .data = args_.theme,
      .child = ui::Directionality({
          .textDirection = args_.textDirection,
          .child = ui::CustomSingleChildLayout({
              .delegate = PopupMenuRouteLayout{.settings = args_.settings, .textDirection = args_.textDirection}
                              .delegate(),
              .child = ui::ListenableBuilder({.listenables = {transition}, .builder = frame}),
          }),
      }),
  });
}

ui::Future<std::any> MyPopupMenu::showRaw(ui::BuildContext& context, MyPopupMenuEntries entries,
                                          std::string name, MyPopupMenuOptions options) {
  ui::NavigatorState* navigator = ui::Navigator::of(context);
  if (!navigator) {
    Logger::warn("popup menu " + name + ": no navigator above the control", "MyPopupMenu");
    // Already completed, with an empty value, so a caller that waits for the choice does not hang.
    return ui::Future<std::any>::fromValue(std::any());
  }
  // The anchor is measured once, here, so an open menu does not follow its control when that
  // moves.
  return navigator->pushRoute(std::make_shared<PopupMenuRoute>(PopupMenuRoute::Args{
      .name = std::move(name),
      .settings = {.position = options.position,
                   .anchor = windowRectOf(context),
                   .alignment = options.positionAlignment},
      .entries = std::move(entries),
      .elevation = options.elevation,
      .color = options.color,
      .theme = ui::Theme::of(context),
      .textDirection = ui::Directionality::of(context),
  }));
}

}  // namespace folivra
