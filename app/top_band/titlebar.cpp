/*
 * Lays out the title bar's row and keeps it in step with the band and its current tab.
 * TitlebarState listens to the TopBand; each notification recomputes the search field's width and
 * rebuilds the row, so the builders read the tab, the enabled flag and the mode afresh instead of
 * caching them. Taps look the tab up again when they fire and act on its editor, sidebar or
 * searcher. The tools menu sends intents through its entries, while the history popup returns a
 * string that the coroutine in showSearchHistoryList handles. That coroutine shares historyShown_
 * and searchWidth_ with the band listener.
 */
#include "top_band/titlebar.h"

#include <any>
#include <optional>
#include <string>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/popup_menu.h"
#include "controls/search_text_field.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu_button.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "search_history.h"
#include "theme.h"
#include "top_band/top_band.h"
#include "top_band/view_options.h"
#include "top_band/window_buttons.h"
#include "trace/tracer.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_editing_controller.h"
#include "window.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra {

namespace {

// Times both the colour change of a MiddleButton and the gap in the bar that opens while the tab
// strip is visible.
constexpr auto kSlide = std::chrono::milliseconds(500);
constexpr double kModeGap = 12;

// A text button of the bar's middle: the two modes and the tools menu.
class MiddleButton : public ui::StatelessWidget {
 public:
  // The handler may be set on a disabled button too: build() drops it when enabled is false. The
  // debugLabel goes to the trace and is not shown.
  struct Args {
    std::string text;
    bool enabled = false;
    bool selected = false;
    std::function<void()> onPressed;
    std::string debugLabel;
  };
  explicit MiddleButton(Args args) : args(std::move(args)) {}
  // Selection wins over the enabled state, so a selected button has white text on the accent
  // background whatever enabled says. An unselected one takes the bar's own colour and shows only
  // its text.
  ui::WidgetRef build(ui::BuildContext& context) const override {
    const ThemeEx& colors = ThemeEx::of(context);
    const ui::ThemeData& theme = ui::Theme::of(context);
    const ui::Color background = args.selected ? theme.toggleableActiveColor() : colors.titlebarColor;
    const ui::Color text = args.selected  ? ui::Color{0xFFFFFFFF}
                           : args.enabled ? colors.textColor
                                          : colors.disabledTextColor;
    // The tap closure copies the handler and the label instead of capturing this, so it does not
    // depend on the lifetime of this widget object, which a rebuild replaces. The trace is written
    // before the handler runs.
    return ui::GestureDetector({
        .onTap = args.enabled ? std::function<void()>([onPressed = args.onPressed, label = args.debugLabel] {
          TRACE_BUTTON(label);
          onPressed();
        })
                              : nullptr,
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::AnimatedContainer({
            .padding = ui::EdgeInsets::symmetric(8, 6),
            .decoration =
                ui::BoxDecoration{.color = background, .borderRadius = ui::BorderRadius::circular(4)},
            .duration = kSlide,
            .child = ui::Text(args.text, {.style = {.color = text, .fontSize = 13}}),
        }),
    });
  }
  Args args;
};

// The entry carries an intent and no value, which is why showTools has no answer to evaluate.
std::shared_ptr<const MyPopupMenuEntry> toolItem(std::string_view text, const char* icon, IntentPtr intent) {
  return std::make_shared<const MyPopupMenuItem>(MyPopupMenuItem::Args{
      .child = ui::Row({.children = {SVGIcon({.name = icon, .size = 14}), ui::SizedBox({.width = 8}),
                                     ui::Text(std::string(text))}}),
      .intent = std::move(intent),
  });
}

class TitlebarState : public ui::State<Titlebar> {
 public:
  // The listener id is kept because dispose() needs it to unregister. The width is assigned
  // without setState, as the first build is still to come.
  void initState() override {
    bandListener_ = band().addListener([this] { onBandChanged(); });
    searchWidth_ = wantedSearchWidth();
  }

  // The listener captures this, so it has to be gone before the state is: a later band
  // notification would otherwise call into a destroyed object.
  void dispose() override { band().removeListener(bandListener_); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const ThemeEx& colors = ThemeEx::of(context);
    const ui::ThemeData& theme = ui::Theme::of(context);
    // Only the light theme draws the hairline at the bottom; in the dark theme the optional stays
    // empty.
    std::optional<ui::Border> border;
    if (theme.brightness == ui::Brightness::light) {
      border = ui::Border{.bottom = ui::BorderSide{.color = theme.dividerColor, .width = 0.5}};
    }
    const bool enabled = band().enabled();
    const AppLocalizations& texts = AppLocalizations::of(context);
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    // Without an application window the bar counts as not full screen. The value is read anew in
    // each build, and the band notifies when full screen changes, so the 4 px of leading room
    // follow the window.
    const bool fullScreen = window && window->isFullScreen();
    // The caption buttons keep their room at any width: in a narrow window
    // the rest gives up its free stretches first, then is cut off at the
    // buttons' edge.
    ui::WidgetRef rest =
        ui::Row({.children = {
                     drag_.buildDraggableSpacer(fullScreen ? 4.0 : 0.0),
                     AppMenuButton(),
                     ui::SizedBox({.width = 8}),
                     sidebarToggle(enabled),
                     ui::SizedBox({.width = 12}),
                     ViewOptionsButton(band()),
                     drag_.buildDraggableSpacer(),
                     ui::AnimatedContainer({
                         .width = band().isTabbarVisible() ? TopBand::kNewTabButtonWidth : 0.0,
                         .duration = kSlide,
                         .child = ui::Row({.children = {drag_.buildDraggableSpacer()}}),
                     }),
                     modeButton(ModeLabels::annotation(), std::string(texts.annotate())),
                     ui::SizedBox({.width = kModeGap}),
                     modeButton(ModeLabels::content(), std::string(texts.edit())),
                     ui::SizedBox({.width = kModeGap}),
                     toolsButton(std::string(texts.tools())),
                     drag_.buildDraggableSpacer(),
                     band().newTabButtonForTitlebar(ui::Row({.children = {drag_.buildDraggableSpacer()}})),
                     searchField(colors, texts),
                     ui::SizedBox({.width = 4}),
                 }});
    return ui::Container({
        .padding = ui::EdgeInsets::symmetric(4, 0),
        .decoration = ui::BoxDecoration{.color = colors.titlebarColor, .border = border},
        .child = ui::Row({.children = {ui::Expanded({.child = ui::ClipRect({.child = std::move(rest)})}),
                                       WindowButtons()}}),
    });
  }

 private:
  TopBand& band() const { return *widget().band; }

  // Null when no tab is selected or when the tab is not an EditorWorkspace. Callers must check it
  // on each use, since the current tab can change between a build and the tap that follows.
  EditorWorkspace* document() const { return dynamic_cast<EditorWorkspace*>(band().currentTab()); }
  Searcher* searcher() const {
    EditorWorkspace* document = this->document();
    return document ? &document->searcher() : nullptr;
  }

  // Gives the width the field should slide to. The field is narrow, 82, when the band is disabled
  // or the tab has no searcher, even if the history is open. Otherwise any one of three conditions
  // makes it 200: the history popup is shown, the field has the focus, or the searcher is visible.
  double wantedSearchWidth() const {
    Searcher* searcher = this->searcher();
    if (!band().enabled() || !searcher) return Titlebar::kSearchFieldWidth;
    const bool wide = historyShown_ || searcher->focusNode().hasFocus() || searcher->visible();
    return wide ? Titlebar::kWideSearchFieldWidth : Titlebar::kSearchFieldWidth;
  }

  // The setState is needed even when the width stays the same, because it also rebuilds the
  // buttons from the band's new state.
  void onBandChanged() {
    setState([&] { searchWidth_ = wantedSearchWidth(); });
  }

  // Casts to Workspace, not to EditorWorkspace as document() does, so the toggle works for any
  // workspace tab. The cast is repeated at the tap because the tab may have changed since the
  // build.
  ui::WidgetRef sidebarToggle(bool enabled) {
    return MyIconButton({
        .icon = SVGIcon(
            {.name = "sidebar-left", .enabled = enabled, .selected = band().sidebarVisible(), .size = 24}),
        .padding = TopBand::buttonPadding(),
        .onPressed = enabled ? std::function<void()>([this] {
          if (auto* workspace = dynamic_cast<Workspace*>(band().currentTab())) workspace->sidebar().toggle();
        })
                             : nullptr,
        .debugLabel = "ToggleSidebar",
    });
  }

  // The button is selected when the current mode's label is the very same object as `label`:
  // addresses are compared, not texts. So the label must be passed by reference to one lasting
  // object, which the tap closure also refers to after this method has returned. The displayed
  // text may be translated freely without affecting the comparison.
  ui::WidgetRef modeButton(const ModeLabel& label, std::string text) {
    const bool enabled = band().enabled();
    EditorWorkspace* document = this->document();
    const bool selected = enabled && document && &document->editor().mode().label() == &label;
    return MiddleButton({
        .text = text,
        .enabled = enabled,
        .selected = selected,
        .onPressed =
            [this, &label] {
              // The document is fetched again here instead of capturing the pointer from the
              // build, which could belong to a tab that is no longer current.
              EditorWorkspace* document = this->document();
              if (!document) return;
              Editor& editor = document->editor();
              editor.toggleMode(editor.labelToMode(label));
              document->activeArena();
            },
        .debugLabel = "titlebar_mode_" + text,
    });
  }

  // The Builder supplies a context that belongs to the button itself. showTools passes it on as
  // the popup's anchor; the state's own context would stand for the whole bar.
  ui::WidgetRef toolsButton(std::string text) {
    return ui::Builder({.builder = [this, text = std::move(text)](ui::BuildContext& button) -> ui::WidgetRef {
      return MiddleButton({
          .text = text,
          .enabled = band().enabled(),
          .onPressed = [this, &button] { showTools(button); },
          .debugLabel = "titlebar_tools",
      });
    }});
  }

  void showTools(ui::BuildContext& button) {
    const AppLocalizations& texts = AppLocalizations::of(button);
    MyPopupMenuEntries entries{
        toolItem(texts.toolOrganizer(), "common-file-module-alternate",
                 std::make_shared<ToolToggleOrganizerIntent>()),
        std::make_shared<const MyPopupMenuDivider>(),
        toolItem(texts.toolCompress(), "zip-file-compress", std::make_shared<CompressIntent>()),
        toolItem(texts.toolChangePassword(), "lock-1", std::make_shared<ChangePasswordIntent>()),
        std::make_shared<const MyPopupMenuDivider>(),
        toolItem(texts.toolMerge(), "diagram-merge-down", std::make_shared<ToolMergeIntent>()),
        toolItem(texts.toolSplit(), "layers", std::make_shared<ToolSplitIntent>()),
    };
    // Nothing waits for the popup: the chosen entry acts through its intent, so the result is
    // dropped.
    ui::unawaited(MyPopupMenu::showRaw(button, std::move(entries), "tools", popupOptions(button)));
  }

  // Shared by the tools menu and the search history so that both popups look alike and open
  // centred below their anchor.
  static MyPopupMenuOptions popupOptions(ui::BuildContext& context) {
    return {.color = ui::Theme::of(context).primaryColorDark,
            .elevation = 10,
            .positionAlignment = MyPopupMenuPositionAlignment::bottomCenter};
  }

  // One null check on the searcher switches the whole field. With a searcher, it edits that
  // document's shared text and uses its focus node. Without one, or while the band is disabled, it
  // falls back to the state's own controller and unfocusable node, is disabled, and draws its icon
  // and placeholder in the disabled colour.
  ui::WidgetRef searchField(const ThemeEx& colors, const AppLocalizations& texts) {
    const bool enabled = band().enabled();
    Searcher* searcher = enabled ? this->searcher() : nullptr;
    const ui::Color itemColor = searcher ? colors.textColor : colors.disabledTextColor;
    return ui::AnimatedContainer({
        .width = searchWidth_,
        .height = 30,
        .duration = Titlebar::kSearchFieldDuration,
        .child = MySearchTextField({
            .controller = searcher ? searcher->sharedTextController() : fallbackText_,
            .style = {.color = colors.textColor, .fontSize = 13},
            .placeholder = std::string(texts.search()),
            .placeholderStyle = {.color = itemColor, .fontSize = 13},
            .backgroundColor = colors.searchFieldColor,
            .itemColor = itemColor,
            .itemSize = 16,
            .prefix = ui::Builder({.builder = [this, itemColor](ui::BuildContext& icon) -> ui::WidgetRef {
              // The icon's own context is what the history popup is anchored to, hence the Builder
              // around it.
              return ui::GestureDetector({
                  .onTap = [this, &icon] { ui::unawaited(showSearchHistoryList(icon)); },
                  .behavior = ui::HitTestBehavior::opaque,
                  .child = SVGIcon({.name = "search", .color = itemColor, .size = 16}),
              });
            }}),
            .onSuffixTap = [this] { clearSearch(); },
            .focusNode = searcher ? &searcher->focusNode() : &fallbackFocus_,
            .autofocus = searcher != nullptr,
            .enabled = searcher != nullptr,
            // The searcher selects the whole text whenever the field gains
            // the focus; the focusing click must keep that selection.
            .selectAllOnFocus = true,
        }),
    });
  }

  void clearSearch() {
    if (Searcher* searcher = this->searcher()) searcher->close();
  }

  // Runs in three stages: widen the field, show the popup and act on the answer, then let the
  // width settle again. Each co_await may resume after the bar has gone, so mounted() is checked
  // before the state is touched again.
  ui::Future<void> showSearchHistoryList(ui::BuildContext& icon) {
    // The flag must be set before the width is computed, as wantedSearchWidth() reads it. The
    // field thus starts widening while the history is still loading.
    setState([&] {
      historyShown_ = true;
      searchWidth_ = wantedSearchWidth();
    });
    SearchHistoryManager& history = SearchHistoryManager::instance();
    co_await history.ensureLoaded();
    if (mounted() && icon.mounted()) {
      const AppLocalizations& texts = AppLocalizations::of(icon);
      const ThemeEx& colors = ThemeEx::of(icon);
      MyPopupMenuEntries entries;
      for (const std::string& text : history.items()) {
        entries.push_back(std::make_shared<const MyPopupMenuItem>(
            MyPopupMenuItem::Args{.child = ui::Text(text), .value = text}));
      }
      // An empty history gets a single disabled entry without a value, so the popup still shows
      // something above the divider and the clear entry.
      if (entries.empty()) {
        entries.push_back(std::make_shared<const MyPopupMenuItem>(
            MyPopupMenuItem::Args{.child = ui::Text("( " + std::string(texts.empty()) + " )",
                                                    {.style = {.color = colors.disabledTextColor}}),
                                  .enabled = false}));
      }
      entries.push_back(std::make_shared<const MyPopupMenuDivider>());
      entries.push_back(std::make_shared<const MyPopupMenuItem>(
          MyPopupMenuItem::Args{.child = ui::Text(std::string(texts.clearSearchHistory())),
                                .value = std::string(Titlebar::kClearSearchHistory)}));
      std::optional<std::string> answer = co_await MyPopupMenu::show<std::string>(
          icon, std::move(entries), "search_history", popupOptions(icon));
      // The clear entry's reserved value is tested first, so that it is not handed to the searcher
      // as a search text.
      if (answer && *answer == Titlebar::kClearSearchHistory) {
        co_await history.clear();
      } else if (answer && mounted()) {
        // The searcher is looked up only now, so the search starts in the tab that is current when
        // the popup closes. If that tab has none, the answer is dropped.
        if (Searcher* searcher = this->searcher()) searcher->start(*answer);
      }
    }
    if (!mounted()) co_return;
    // Clearing the flag does not always narrow the field: if the chosen entry has made the
    // searcher visible, the width stays at 200, otherwise it returns to 82 unless the field has
    // the focus.
    setState([&] {
      historyShown_ = false;
      searchWidth_ = wantedSearchWidth();
    });
  }

  WindowDragMixin drag_;
  ui::ListenerId bandListener_{};
  // The width the AnimatedContainer slides to, not the one on screen. It is a stored result of
  // wantedSearchWidth() and must be recomputed whenever one of its inputs changes.
  double searchWidth_ = Titlebar::kSearchFieldWidth;
  bool historyShown_ = false;
  // Stand in for the searcher's controller and focus node while there is none; the node refuses
  // the focus, so an inactive field cannot take the keyboard.
  std::shared_ptr<ui::TextEditingController> fallbackText_ = std::make_shared<ui::TextEditingController>();
  ui::FocusNode fallbackFocus_{ui::FocusNode::Args{.canRequestFocus = false}};
};

}  // namespace

std::unique_ptr<ui::StateBase> Titlebar::createState() const { return std::make_unique<TitlebarState>(); }

}  // namespace folivra
