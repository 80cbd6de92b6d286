#include "pdf/src/widgets/document_scroll_view_indicator_layer.h"

#include <chrono>
#include <string>

#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/foundation/timer.h"
#include "ui/material/icon_button.h"
#include "ui/material/theme.h"
#include "ui/services/text_editing_operations.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/text_field.h"

namespace folivra {

namespace {

using std::chrono::milliseconds;

constexpr double kCollapsedWidth = 100;
// Four-digit counts need the room.
constexpr double kWideCollapsedWidth = 120;
constexpr int kWideCountFrom = 1000;
constexpr double kExpandedWidth = 210;
constexpr double kPillHeight = 42;
constexpr double kEdgeInset = 16;
constexpr double kNavSectionWidth = 80;
constexpr double kFieldWidth = 48;
constexpr double kExpandedFieldMargin = 8;
constexpr double kNavIconSize = 12;

constexpr milliseconds kResizeDuration{300};
constexpr milliseconds kFadeInDuration{300};
constexpr milliseconds kFadeOutDuration{1000};
constexpr milliseconds kHideDelay{3000};
constexpr milliseconds kCollapseDelay{300};

constexpr ui::Color kNavHoverColor{0xFF424242};
constexpr ui::Color kNavSplashColor{0xFF757575};

class IndicatorLayerState : public ui::State<DocumentScrollViewIndicatorLayer> {
 public:
  void initState() override {
    pageFieldFocus_.onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) {
      return onFieldKey(event);
    };
    viewport_ = dynamic_cast<PDFViewport*>(widget().editor->viewport());
    if (!viewport_) return;
    pageListener_ = viewport_->mostVisiblePageNotifier().addListener([this] { onMostVisiblePageChanged(); });
    onMostVisiblePageChanged();
  }

  void dispose() override {
    if (viewport_) viewport_->mostVisiblePageNotifier().removeListener(pageListener_);
    hideTimer_.cancel();
    collapseTimer_.cancel();
    refocusTimer_.cancel();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    if (!viewport_) return ui::SizedBox::shrink();
    return ui::Theme({
        .data = MyThemeManager::overlay(),
        .child = ui::Stack({.children = {ui::Positioned({
                                .right = kEdgeInset,
                                .bottom = kEdgeInset,
                                .child = pageIndexIndicator(),
                            })}}),
    });
  }

 private:
  int pageNumber() const { return viewport_->mostVisiblePage() + 1; }
  int pageCount() const { return static_cast<int>(widget().editor->document().pages().size()); }
  double width() const {
    if (!collapsed_) return kExpandedWidth;
    return pageCount() < kWideCountFrom ? kCollapsedWidth : kWideCollapsedWidth;
  }

  // Any change of page shows the pill and restarts the countdown; text the
  // user was typing gives way to the new number.
  void onMostVisiblePageChanged() {
    show();
    startHideTimer();
    pageField_->setText(std::to_string(pageNumber()));
    setState();
  }

  void show() {
    hideTimer_.cancel();
    if (!visible_) setState([this] { visible_ = true; });
  }
  void hide() {
    if (visible_) setState([this] { visible_ = false; });
  }
  // The pill fades out only while nobody is working with it.
  void startHideTimer() {
    hideTimer_.cancel();
    if (collapsed_) hideTimer_ = ui::Timer(kHideDelay, [this] { hide(); });
  }
  void expand() {
    if (collapsed_) setState([this] { collapsed_ = false; });
  }
  // Collapsed, the pill shows where the view stands again: a number typed
  // and refused, or never submitted, gives way to the current page. A field
  // that keeps the focus (Escape) keeps it selected, so that a number typed
  // next replaces it rather than running on from it.
  void collapse() {
    if (collapsed_) return;
    pageField_->setText(std::to_string(pageNumber()));
    if (pageFieldFocus_.hasFocus()) pageField_->setValue(ui::selectAllText(pageField_->value()));
    setState([this] { collapsed_ = true; });
  }
  // The countdown starts once the pill has finished shrinking.
  void onWidthAnimationEnd() {
    if (collapsed_) startHideTimer();
  }

  void onMouseEnter() {
    show();
    pageFieldFocus_.requestFocus();
    pageField_->setValue(ui::selectAllText(pageField_->value()));
    expand();
    collapseTimer_.cancel();
  }
  void onMouseExit() {
    // A submission's pending return of the focus would undo this.
    refocusTimer_.cancel();
    pageFieldFocus_.unfocus();
    collapseTimer_ = ui::Timer(kCollapseDelay, [this] { collapse(); });
  }

  ui::KeyEventResult onFieldKey(const ui::KeyEvent& event) {
    if (event.logicalKey != ui::LogicalKeyboardKey::escape) return ui::KeyEventResult::ignored;
    if (event.type == ui::KeyEventType::down) collapse();
    return ui::KeyEventResult::handled;
  }

  // Only a plain page number moves; the viewport turns away numbers outside
  // the document. Submitting took the focus from the field, so it comes back
  // once the submission is over: after text that moved nothing too, for the
  // user to type the page again. Only while the focus is still where the
  // submission left it: a field the user clicked before the loop came round
  // (input queued behind the Enter) keeps the focus it took.
  void submitPageIndex(const std::string& text) {
    if (std::optional<int> number = parseWholeNumber(text)) viewport_->goToPage(*number - 1);
    refocusTimer_ = ui::Timer(ui::Duration::zero(), [this] {
      const ui::FocusManager* manager = pageFieldFocus_.manager();
      const ui::FocusNode* focused = manager ? manager->primaryFocus() : nullptr;
      if (focused && focused != pageFieldFocus_.enclosingScope()) return;
      pageFieldFocus_.requestFocus();
    });
  }

  ui::WidgetRef pageIndexIndicator() {
    return ui::AnimatedOpacity({
        .opacity = visible_ ? 1.0 : 0.0,
        .duration = visible_ ? kFadeInDuration : kFadeOutDuration,
        .child = ui::MouseRegion({
            .onEnter = [this](const ui::PointerEvent&) { onMouseEnter(); },
            .onExit = [this](const ui::PointerEvent&) { onMouseExit(); },
            .child = ui::AnimatedContainer({
                .decoration = ui::BoxDecoration{.color = ui::Colors::black,
                                                .borderRadius = ui::BorderRadius::circular(4)},
                .width = width(),
                .height = kPillHeight,
                .clip = ui::Clip::hardEdge,
                .duration = kResizeDuration,
                .onEnd = [this] { onWidthAnimationEnd(); },
                .child = ui::Row({
                    .mainAxisAlignment = ui::MainAxisAlignment::center,
                    .children = {backForwardSection(), pageIndexField(),
                                 ui::Text("/ " + std::to_string(pageCount()),
                                          {.style = {.color = ui::Colors::white.withOpacity(0.54),
                                                     .fontSize = 13}})},
                }),
            }),
        }),
    });
  }

  ui::WidgetRef backForwardSection() {
    ui::ThemeData navTheme = MyThemeManager::overlay();
    navTheme.hoverColor = kNavHoverColor;
    navTheme.highlightColor = kNavHoverColor;
    navTheme.splashColor = kNavSplashColor;
    navTheme.disabledColor = ui::Colors::white.withOpacity(0.38);
    return ui::AnimatedContainer({
        .width = collapsed_ ? 0.0 : kNavSectionWidth,
        .duration = kResizeDuration,
        .child = ui::Theme({
            .data = std::move(navTheme),
            // Sideways scrolling keeps the buttons whole while the section grows.
            .child = ui::SingleChildScrollView({
                .scrollDirection = ui::Axis::horizontal,
                .child = ui::Row({
                    .mainAxisSize = ui::MainAxisSize::min,
                    .children = {navButton(true), navButton(false)},
                }),
            }),
        }),
    });
  }

  ui::WidgetRef navButton(bool back) {
    std::function<void()> onPressed;
    if (back ? viewport_->canGoBack() : viewport_->canGoForward()) {
      onPressed = [this, back] {
        if (back)
          viewport_->goBack();
        else
          viewport_->goForward();
        setState();  // both buttons follow the history
      };
    }
    return ui::IconButton({
        .icon = [back](double size, ui::Color color) -> ui::WidgetRef {
          return SVGIcon({.name = back ? "arrow-left-1" : "arrow-right-1", .color = color, .size = size});
        },
        .onPressed = std::move(onPressed),
        .iconSize = kNavIconSize,
    });
  }

  // The margin goes into an outer box and the border stays in place,
  // transparent while collapsed: a box that gained or lost either would
  // rebuild the field beneath and take its focus away.
  ui::WidgetRef pageIndexField() {
    const ui::Color borderColor = collapsed_ ? ui::Colors::white.withOpacity(0) : ui::Colors::white;
    const double margin = collapsed_ ? 0 : kExpandedFieldMargin;
    return ui::AnimatedContainer({
        .alignment = ui::Alignment::center(),
        .width = kFieldWidth + 2 * margin,
        .duration = kResizeDuration,
        .child = ui::AnimatedContainer({
            .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = borderColor, .width = 0.5}),
                                            .borderRadius = ui::BorderRadius::circular(2)},
            .width = kFieldWidth,
            .duration = kResizeDuration,
            .child = ui::TextField({
                .controller = pageField_,
                .focusNode = &pageFieldFocus_,
                .style = {.color = ui::Colors::white, .fontSize = 18},
                .border = false,
                .contentPadding = ui::EdgeInsets{4, 2, 4, 6},
                .textAlign = ui::TextAlign::center,
                .selectAllOnFocus = true,
                .cursorColor = ui::Colors::white,
                .onSubmitted = [this](const std::string& text) { submitPageIndex(text); },
            }),
        }),
    });
  }

  PDFViewport* viewport_ = nullptr;
  std::shared_ptr<ui::TextEditingController> pageField_ = std::make_shared<ui::TextEditingController>();
  ui::FocusNode pageFieldFocus_{ui::FocusNode::Args{.debugLabel = "page field"}};
  ui::ListenerId pageListener_{};
  bool collapsed_ = true;
  bool visible_ = false;
  ui::Timer hideTimer_;
  ui::Timer collapseTimer_;
  ui::Timer refocusTimer_;
};

}  // namespace

DocumentScrollViewIndicatorLayer::DocumentScrollViewIndicatorLayer(Args args)
    : ui::StatefulWidget(std::move(args.key)), editor(args.editor) {}

std::unique_ptr<ui::StateBase> DocumentScrollViewIndicatorLayer::createState() const {
  return std::make_unique<IndicatorLayerState>();
}

}  // namespace folivra
