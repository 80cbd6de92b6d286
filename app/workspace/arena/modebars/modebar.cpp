/*
 * Draws the tool bars of the annotation and content modes. A shared state lays out the bar,
 * listens to its mode and rebuilds on every change, while the derived states supply the mode, the
 * row of tools and the attribute sets. Each tool pairs a toggle button with a popup that can hold
 * a kind panel or list and an attribute inspector. A press dispatches the kind's intent through
 * the window's commands, and the bar then reads the active kind back from the editor, so selection
 * is never stored in the bar. Only the last chosen member of each tool group is remembered here.
 */
#include "workspace/arena/modebars/modebar.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "base/src/svg_icon.h"
#include "controls/attribute_inspector.h"
#include "pdf/src/attribute.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/material/card.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/key.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/tooltip.h"
#include "window.h"
#include "workspace/arena/modebars/kind_choice_panels.h"
#include "workspace/arena/modebars/modebar_dropdown_button.h"
#include "workspace/arena/modebars/signature_list_panel.h"
#include "workspace/arena/modebars/stamp_list_panel.h"

namespace folivra {

namespace {

using namespace std::chrono_literals;

constexpr double kToolIconSize = 14;
constexpr double kInnerButtonWidth = 36;
constexpr double kInspectorWidth = 280;
// A selected tool names itself only when asked to by code.
constexpr ui::Duration kTooltipWait = 500ms;
// About eleven and a half days, so in practice the wait never runs out; it goes together with the
// manual trigger used for a selected tool.
constexpr ui::Duration kSelectedTooltipWait = 999999999ms;

// The inspector over an attribute set that the popup keeps alive while it
// shows it, also once the bar's button has gone.
class HeldAttributeInspector : public ui::StatelessWidget {
 public:
  // Takes a share in the set instead of a plain pointer, because the inspector below only receives
  // a raw pointer and needs someone to keep the set alive.
  HeldAttributeInspector(std::shared_ptr<AttributeSet> attributes, std::optional<std::string> title)
      : attributes_(std::move(attributes)), title_(std::move(title)) {}
  ui::WidgetRef build(ui::BuildContext&) const override {
    return AttributeInspector({.attributes = attributes_.get(), .width = kInspectorWidth, .tag = title_});
  }

 private:
  std::shared_ptr<AttributeSet> attributes_;
  std::optional<std::string> title_;
};

// One tool of a bar: it holds the attribute set over the kind's stored
// defaults and follows its changes.
class ModebarTool : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    ElementTypePtr type;
    ModebarToolOptions options;
    bool isSelected = false;
    std::string domain;
    std::function<std::unique_ptr<AttributeSet>()> makeAttributes;
    std::function<void()> onToggle;
  };
  // The base is initialized before the member, so the key is copied out while the parameter is
  // still intact; only then are the arguments moved.
  explicit ModebarTool(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class ModebarToolState : public ui::State<ModebarTool> {
 public:
  void initState() override {
    // The set is made once per state and not again when the widget is updated. A tool that changes
    // its kind therefore needs a new state, which the key given in buildDropdownButton() brings
    // about. The factory may return null, and the code below allows for that.
    attributes_ = std::shared_ptr<AttributeSet>(widget().args.makeAttributes());
    // An edit in the popup's inspector changes this same set, so the rebuild brings the underline
    // to the new colour at once.
    if (attributes_) listener_ = attributes_->addListener([this] {
      if (mounted()) setState([] {});
    });
  }
  void dispose() override {
    // An open popup can keep the set alive after this state has gone, so the listener has to be
    // removed explicitly; the set's end cannot be relied on for that.
    if (attributes_) attributes_->removeListener(listener_);
  }

  // The popup's children are the auxiliary view first, then the inspector unless it is disabled or
  // there is no set. Disabling the inspector does not drop the set, so its colour, if it has one,
  // still underlines the button.
  ui::WidgetRef build(ui::BuildContext&) override {
    const ModebarTool::Args& args = widget().args;
    const ElementType& kind = *args.type;
    ui::Widgets children;
    if (args.options.auxiliaryView) children.push_back(args.options.auxiliaryView);
    if (!args.options.disableInspector && attributes_) {
      children.push_back(std::make_shared<HeldAttributeInspector>(
          attributes_, args.options.disableInspectorTitle ? std::nullopt : std::optional(kind.label)));
    }
    // A kind without an active icon keeps its normal one when selected, and only the accent colour
    // then marks it.
    const std::string icon = args.isSelected && kind.activeIcon ? *kind.activeIcon : kind.icon;
    std::optional<ui::Color> underline;
    if (attributes_) {
      if (std::optional<std::uint32_t> color = attributes_->color()) underline = ui::Color(*color);
    }
    ui::WidgetRef button = ModebarDropdownButton({
        .popupName = args.domain + "_" + kind.label,
        .innerButton = innerButton(kind.label, icon, args.isSelected),
        .popupChildren = std::move(children),
        .isSelected = args.isSelected,
        .underlineColor = underline,
    });
    return ui::Tooltip({
        .message = kind.label,
        .triggerMode = args.isSelected ? ui::TooltipTriggerMode::manual : ui::TooltipTriggerMode::hover,
        .waitDuration = args.isSelected ? kSelectedTooltipWait : kTooltipWait,
        .child = std::move(button),
    });
  }

 private:
  // The tap closure holds copies of the trace name and the toggle rather than this, so it does not
  // depend on the tool's state. ExcludeFocus keeps a press from moving the keyboard focus to the
  // bar.
  ui::WidgetRef innerButton(const std::string& label, const std::string& icon, bool selected) {
    const std::string traced = "modebar_" + widget().args.domain + "_" + label;
    std::function<void()> toggle = widget().args.onToggle;
    return ui::ExcludeFocus({
        .child = ui::InkWell({
            .onTap = [traced, toggle] {
              TRACE_BUTTON(traced);
              if (toggle) toggle();
            },
            .borderRadius = ui::BorderRadius::circular(4),
            .child = ui::SizedBox({
                .width = kInnerButtonWidth,
                .child = ui::Center({.child = SVGIcon({
                                         .name = icon,
                                         .selected = selected,
                                         .selectedColor = MyThemeManager::kAccent,
                                         .size = kToolIconSize,
                                     })}),
            }),
        }),
    });
  }

  std::shared_ptr<AttributeSet> attributes_;
  ui::ListenerId listener_{};
};

std::unique_ptr<ui::StateBase> ModebarTool::createState() const { return std::make_unique<ModebarToolState>(); }

Brightness windowBrightnessOf(ui::BuildContext& context) {
  return ui::Theme::of(context).brightness == ui::Brightness::dark ? Brightness::dark : Brightness::light;
}

// A null type is in no group. That is what lets a group keep its member when no tool is active.
bool isAmong(const ElementTypePtr& type, const std::vector<ElementTypePtr>& kinds) {
  return type && std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

}  // namespace

// Asks the editor's current mode, which need not be the bar's own mode().
ElementTypePtr ModebarState::current() const { return editor().mode().activeType(); }

void ModebarState::toggleMode(const ElementTypePtr& type) {
  if (!mounted() || !type) return;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // The toggle itself is left to the command behind the intent; without a window or its commands
  // nothing is dispatched. The dispatch can change the mode and take the bar down, hence the
  // second mounted check before the rebuild.
  if (window && window->commands()) window->commands()->dispatch(type->intent, &context());
  if (mounted()) setState([] {});
}

// The type must not be null here, as it is dereferenced at once. The key uses the kind's own
// domain and type: when a group's member changes from highlight to underline, the key changes too,
// so the tool gets a fresh state with the attributes of underline. The popup and trace names use
// the domain of the bar's mode instead.
ui::WidgetRef ModebarState::buildDropdownButton(const ElementTypePtr& type, ModebarToolOptions options) {
  const ElementTypePtr active = current();
  return std::make_shared<ModebarTool>(ModebarTool::Args{
      .key = ui::ValueKey(type->domain + "_" + type->type),
      .type = type,
      .options = std::move(options),
      .isSelected = active && active == type,
      .domain = mode().domain(),
      .makeAttributes = [this, type] { return attributesOf(type); },
      .onToggle = [weak = weak_from_this(), this, type] {
        // The weak pointer is tested before this is used, so a toggle that arrives after the
        // state's end does nothing.
        if (!weak.expired()) toggleMode(type);
      },
  });
}

void ModebarState::initState() { listen(); }

void ModebarState::didUpdateWidget(const Modebar&) {
  // The mode comes from the widget's editor, so a new widget can bring another mode. The old one
  // is compared through listened_, since mode() already answers for the new widget.
  if (listened_ != &mode()) {
    unlisten();
    listen();
  }
}

void ModebarState::dispose() { unlisten(); }

// There is room for one registration only. Calling this twice without unlisten() between would
// lose the first listener's id and leave it registered.
void ModebarState::listen() {
  listened_ = &mode();
  listener_ = listened_->addListener([this] {
    if (mounted()) setState([] {});
  });
}

// Removes the listener from the mode it was added to, not from the present mode(), which may
// differ after a widget update. Clearing the pointer makes a second call harmless.
void ModebarState::unlisten() {
  if (listened_) listened_->removeListener(listener_);
  listened_ = nullptr;
}

ui::WidgetRef ModebarState::offButton() {
  return ui::ExcludeFocus({
      .child = ui::InkWell({
          .onTap =
              [this] {
                TRACE_BUTTON("modebar_" + mode().domain() + "_close");
                editor().resetMode();
              },
          .borderRadius = ui::BorderRadius::circular(4),
          .child = ui::SizedBox({
              .key = ui::ValueKey("ModebarClose"),
              .width = Modebar::kCloseButtonWidth,
              .child = ui::Center({.child = SVGIcon({.name = "close", .size = 10})}),
          }),
      }),
  });
}

// The brightness is read from the surrounding theme, then the overlay theme is put in place. The
// Builder is needed because the bar colour must be looked up from a context below that new theme.
ui::WidgetRef ModebarState::build(ui::BuildContext& context) {
  return ui::Theme({
      .data = MyThemeManager::overlay(windowBrightnessOf(context)),
      .child = ui::Builder({.builder = [this](ui::BuildContext& themed) -> ui::WidgetRef {
        return ui::Card({
            .color = MyOverlayTheme::of(themed).barColor,
            .elevation = 4,
            .borderRadius = ui::BorderRadius::circular(4),
            .margin = {},
            .clip = ui::Clip::antiAlias,
            .child = ui::LayoutBuilder({.builder = [this](ui::BuildContext& inner, const ui::BoxConstraints& c) {
              // The tools centred in the room left of the close button, and
              // scrolled sideways when they do not fit.
              const double room = std::max(0.0, c.maxWidth - Modebar::kCloseButtonWidth);
              // With 600 available the room is 600 - 36 = 564, and tools 400 wide are centred in
              // it with the close button at the right edge. Tools 700 wide exceed the minimum, so
              // the row grows to 736 and scrolls, close button included. Below 36 the room is held
              // at 0, since a minimum width cannot be negative.
              return ui::SingleChildScrollView({
                  .scrollDirection = ui::Axis::horizontal,
                  .child = ui::Row({
                      .mainAxisSize = ui::MainAxisSize::min,
                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                      .children = {ui::ConstrainedBox({
                                       .constraints = ui::BoxConstraints{.minWidth = room},
                                       .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                         .children = {onBuild(inner)}}),
                                   }),
                                   offButton()},
                  }),
              });
            }}),
        });
      }}),
  });
}

// Has to list the same kinds as TextMarkupPanel. A kind offered there but absent here would become
// active without the bar's group button ever showing it.
const std::vector<ElementTypePtr>& AnnotationModebarState::textMarkupTypes() {
  static const std::vector<ElementTypePtr> kinds{AnnotationTypes::highlight(), AnnotationTypes::underline(),
                                                 AnnotationTypes::strikeout()};
  return kinds;
}

// The same rule ties this list to the kinds of ShapePanel.
const std::vector<ElementTypePtr>& AnnotationModebarState::shapeTypes() {
  static const std::vector<ElementTypePtr> kinds{AnnotationTypes::square(), AnnotationTypes::circle()};
  return kinds;
}

Mode& AnnotationModebarState::mode() const { return editor().annotationMode(); }

std::unique_ptr<AttributeSet> AnnotationModebarState::attributesOf(const ElementTypePtr& type) const {
  return editor().annotationMode().getAttributes(type);
}

// The members are updated before the buttons are made, so a new choice shows in the same build.
// With underline active the markup button becomes underline; once the tool is off, the active kind
// is null, neither test holds and the button stays underline.
ui::WidgetRef AnnotationModebarState::onBuild(ui::BuildContext&) {
  const ElementTypePtr& active = mode().activeType();
  if (isAmong(active, textMarkupTypes())) markupMember_ = active;
  if (isAmong(active, shapeTypes())) shapeMember_ = active;
  Editor& owner = editor();
  return ui::Row({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          buildDropdownButton(markupMember_, {.auxiliaryView = std::make_shared<TextMarkupPanel>(owner),
                                              .disableInspectorTitle = true}),
          gap(kSectionGap),
          buildDropdownButton(AnnotationTypes::ink()),
          buildDropdownButton(AnnotationTypes::line()),
          buildDropdownButton(shapeMember_,
                              {.auxiliaryView = std::make_shared<ShapePanel>(owner), .disableInspectorTitle = true}),
          gap(kSectionGap),
          buildDropdownButton(AnnotationTypes::signature(),
                              {.auxiliaryView = std::make_shared<SignatureListPanel>(owner), .disableInspector = true}),
          buildDropdownButton(AnnotationTypes::stamp(), {.auxiliaryView = std::make_shared<StampListPanel>(owner),
                                                         .disableInspectorTitle = true}),
          gap(kSectionGap),
          buildDropdownButton(AnnotationTypes::text()),
          buildDropdownButton(AnnotationTypes::note()),
      },
  });
}

std::unique_ptr<ui::StateBase> AnnotationModebar::createState() const {
  return std::make_unique<AnnotationModebarState>();
}

Mode& ContentModebarState::mode() const { return editor().contentMode(); }

std::unique_ptr<AttributeSet> ContentModebarState::attributesOf(const ElementTypePtr& type) const {
  return editor().contentMode().getAttributes(type);
}

// The link kind comes from the annotation types but is served by the content mode here, so its
// attributes are asked of that mode. Image and link disable the inspector and give no auxiliary
// view, which leaves their popups without children.
ui::WidgetRef ContentModebarState::onBuild(ui::BuildContext&) {
  return ui::Row({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          buildDropdownButton(ContentTypes::text()),
          gap(kToolGap),
          buildDropdownButton(ContentTypes::image(), {.disableInspector = true}),
          gap(kToolGap),
          buildDropdownButton(AnnotationTypes::link(), {.disableInspector = true}),
      },
  });
}

std::unique_ptr<ui::StateBase> ContentModebar::createState() const { return std::make_unique<ContentModebarState>(); }

// Inside the bars only the width matters: the height defaults to 0 and the rows stretch their
// children across.
ui::WidgetRef gap(double width, double height) { return ui::SizedBox({.width = width, .height = height}); }

}  // namespace folivra
