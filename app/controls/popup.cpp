/*
 * Shows a card next to a control as a route over the window, and can hand the click that closed it
 * on to what lies beneath. MyPopup::popup measures the anchor, pushes a MyPopupRoute and waits for
 * it to close; the route's page animates the card, and UIPopupRouteLayout places it. Capturing
 * popups also share one recording: joinCapture must run before the push and leaveCapture after the
 * close, and the last popup to leave stops the recorder and queues the events for replay.
 */
#include "controls/popup.h"

#include <algorithm>
#include <cmath>

#include "base/src/logger.h"
#include "theme.h"
#include "ui/animation/curves.h"
#include "ui/foundation/event_loop.h"
#include "ui/gestures/binding.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/scroll_view.h"
#include "window.h"

namespace folivra {

namespace {

using ui::WidgetRef;

// The card's steps, as fractions of the route's transition.
const ui::Interval kCardFade(0, 1.0 / 3);
// On opening, the card reaches full size at 0.4 of the transition, where its contents begin to
// show, so they are not seen while the growing card still cuts them off.
const ui::Interval kCardGrowth(0, 0.4);
const ui::Interval kContentsFade(0.4, 1);

// The overlay theme of the window, or of a light window while there is none.
ui::ThemeData overlayTheme() {
  const ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return MyThemeManager::overlay(window ? window->brightness() : Brightness::light);
}

void replayLater(std::vector<ui::PointerEvent> events, const std::vector<ui::Rect>& regions) {
  // Filtered before posting, since `regions` is a reference good for this call, while the events
  // move into the task.
  std::erase_if(events, [&regions](const ui::PointerEvent& event) {
    return std::none_of(regions.begin(), regions.end(),
                        [&event](const ui::Rect& region) { return region.contains(event.position); });
  });
  if (events.empty()) return;
  ui::EventLoop::current().post(
      [events = std::move(events)] {
        // The window may have gone in the meantime.
        ui::GestureBinding* gestures = ui::GestureBinding::instance();
        if (!gestures) return;
        // Handling an event can tear down the window and its binding, so the token is checked
        // before each one.
        std::weak_ptr<bool> alive = gestures->aliveToken();
        for (const ui::PointerEvent& event : events) {
          if (alive.expired()) return;
          gestures->handlePointerEvent(event);
        }
      },
      MyPopup::kReplayDelay);
}

// The capturing popups open at the same time share one recording, so that
// every click is recorded once: the click that closes one of them closes
// them all, and comes back once, after the last has gone.
struct Capture {
  std::vector<std::weak_ptr<ui::Route>> popups;
  // The rectangles stay until the last popup leaves, so a click inside the rectangle of a popup
  // that closed earlier still comes back.
  std::vector<ui::Rect> regions;
  ui::GestureBinding* gestures = nullptr;
  std::weak_ptr<bool> gesturesAlive;
  int recorder = 0;
};

Capture& capture() {
  static Capture shared;
  return shared;
}

void stopRecording(Capture& c) {
  // The raw pointer may be used only while the binding's token lives; a binding that has gone is
  // just forgotten.
  if (c.gestures && !c.gesturesAlive.expired()) c.gestures->pointerRouter().removeGlobalRoute(c.recorder);
  c = {};
}

void joinCapture(ui::GestureBinding& gestures, const std::shared_ptr<ui::Route>& popup, ui::Rect region) {
  Capture& c = capture();
  std::erase_if(c.popups, [](const std::weak_ptr<ui::Route>& p) { return p.expired(); });
  if (c.popups.empty()) {
    stopRecording(c);  // left over by popups that went without closing
    MyPopup::capturedPointerEvents().clear();
    c.gestures = &gestures;
    c.gesturesAlive = gestures.aliveToken();
    c.recorder = gestures.pointerRouter().addGlobalRoute([](const ui::PointerEvent& event) {
      if (event.type == ui::PointerEventType::down || event.type == ui::PointerEventType::up) {
        MyPopup::capturedPointerEvents().push_back(event);
      }
    });
  }
  c.popups.push_back(popup);
  c.regions.push_back(region);
}

void leaveCapture(const ui::Route& closed) {
  Capture& c = capture();
  // Expired entries go as well, so that they cannot keep the recording open.
  std::erase_if(c.popups, [&closed](const std::weak_ptr<ui::Route>& p) {
    std::shared_ptr<ui::Route> r = p.lock();
    return !r || r.get() == &closed;
  });
  if (!c.popups.empty()) {
    // Closing may resume the others at once, which changes the list.
    const std::vector<std::weak_ptr<ui::Route>> others = c.popups;
    for (const std::weak_ptr<ui::Route>& weak : others) {
      std::shared_ptr<ui::Route> other = weak.lock();
      if (!other || !other->isActive()) continue;
      // pop() takes the top route, so a popup with another route above it is removed by reference
      // instead. Each popup closed here resumes its own popup() call, which comes back to this
      // function; the last one finds the list empty and goes on to the replay.
      if (other->isCurrent()) {
        other->navigator()->pop();
      } else {
        other->navigator()->removeRoute(*other);
      }
    }
    return;
  }
  // Taken out first, because stopRecording resets the whole struct. The recorder goes before the
  // replay, or it would record the replayed events again.
  std::vector<ui::Rect> regions = std::move(c.regions);
  stopRecording(c);
  std::vector<ui::PointerEvent> captured = std::move(MyPopup::capturedPointerEvents());
  MyPopup::capturedPointerEvents().clear();
  replayLater(std::move(captured), regions);
}

}  // namespace

ui::Rect windowRectOf(const ui::BuildContext& context) {
  auto* box = dynamic_cast<ui::RenderBox*>(context.findRenderObject());
  if (!box || !box->hasSize() || !box->attached()) return {};
  return box->boundsInAncestor();
}

ui::BoxConstraints UIPopupRouteLayout::constraintsForChild(const ui::BoxConstraints& window) const {
  return ui::BoxConstraints::loose(window.biggest());
}

ui::Offset UIPopupRouteLayout::positionForChild(ui::Size window, ui::Size popup) const {
  // Window 800 by 600, anchor from (700, 500) to (740, 524), popup 200 by 120: centring gives x =
  // 620, which the right limit turns into 592; y = 525 would end at 645, so the popup goes above,
  // to y = 379.
  double x = anchor.left - (popup.width - anchor.width()) / 2;
  x = std::max(x, 4.0);
  // Last, so that a popup wider than the window sticks out on the left.
  x = std::min(x, window.width - popup.width - 8);
  double y = anchor.bottom + 1;
  if (y + popup.height > window.height) y = anchor.top - popup.height - 1;
  return {x, y};
}

ui::SingleChildLayoutDelegate UIPopupRouteLayout::delegate() const {
  // The functions hold copies of the layout, as buildPage calls this on a temporary.
  return {
      .constraintsForChild = [layout = *this](const ui::BoxConstraints& c) { return layout.constraintsForChild(c); },
      .positionForChild = [layout = *this](ui::Size window, ui::Size popup) {
        return layout.positionForChild(window, popup);
      },
  };
}

MyPopupRoute::MyPopupRoute(Args args) : PopupRoute({.name = "popup/" + args.name}), args_(std::move(args)) {}

WidgetRef MyPopupRoute::buildPage(ui::BuildContext&, ui::Animation<double>& animation) {
  ui::Animation<double>* transition = &animation;  // the route's own, as long as the page
  ContentsBuilder builder = args_.builder;
  WidgetRef contents = ui::IntrinsicWidth({
      .stepWidth = 8,
      .child = ui::SingleChildScrollView({.child = ui::Builder({.builder = builder})}),
  });
  // The contents are passed as the child rather than made in the builder, so a tick rebuilds just
  // the card around them.
  WidgetRef card = ui::ListenableBuilder({
      .listenables = {transition},
      .builder = [transition](ui::BuildContext& context, const WidgetRef& contents) -> WidgetRef {
        const double t = transition->value();
        const double growth = kCardGrowth.transform(t);
        return ui::Opacity({
            .opacity = kCardFade.transform(t),
            .child = ui::PhysicalModel({
                .color = ui::Theme::of(context).primaryColor,
                .elevation = 8,
                .borderRadius = ui::BorderRadius::circular(8),
                .clip = ui::Clip::antiAlias,
                .child = ui::Align({
                    .alignment = ui::Alignment::topCenter(),
                    .widthFactor = growth,
                    .heightFactor = growth,
                    .child = ui::Opacity({
                        .opacity = kContentsFade.transform(t),
                        // Text on the card starts from the overlay theme's colour.
                        .child = ui::DefaultTextStyle({
                            .style = ui::DefaultTextStyle::of(context).args.style.merge(
                                {.color = ThemeEx::of(context).textColor}),
                            .child = contents,
                        }),
                    }),
                }),
            }),
        });
      },
      .child = contents,
  });
  return ui::Theme({
      .data = args_.theme,
      .child = ui::CustomSingleChildLayout({
          .delegate = UIPopupRouteLayout{.anchor = args_.anchor, .alignment = args_.alignment}.delegate(),
          .child = card,
      }),
  });
}

std::vector<ui::PointerEvent>& MyPopup::capturedPointerEvents() {
  static std::vector<ui::PointerEvent> events;
  return events;
}

ui::Future<void> MyPopup::popup(ContentsBuilder builder, const ui::BuildContext& anchor, std::string name,
                                std::optional<ui::Rect> captureTapRect) {
  ui::NavigatorState* navigator = ui::Navigator::of(anchor, true);
  if (!navigator || !builder) {
    Logger::warn("popup " + name + ": no navigator above the anchor", "MyPopup");
    co_return;
  }
  auto route = std::make_shared<MyPopupRoute>(MyPopupRoute::Args{
      .name = name,
      .builder = std::move(builder),
      .anchor = windowRectOf(anchor),
      .theme = overlayTheme(),
  });

  // Stays null without a rectangle or a gesture binding; the popup then opens without recording.
  ui::GestureBinding* gestures = captureTapRect ? ui::GestureBinding::instance() : nullptr;
  if (gestures) joinCapture(*gestures, route, *captureTapRect);
  // `anchor` is a reference and is not used past this point, so its element may go while the popup
  // is open.
  co_await navigator->pushRoute(route);
  // `gestures` serves as a flag here and is not dereferenced, as the binding may have gone.
  // `route` keeps the popup alive until its entry has left the list.
  if (gestures) leaveCapture(*route);
}

}  // namespace folivra
