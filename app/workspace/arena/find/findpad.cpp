/*
 * Shows a tab's search as a resizable column and keeps its list on the selected hit. The rows, the
 * selection and the width belong to the Searcher; this state reads them anew in each build and
 * holds only what the view needs: the scroll controller, the laid-out positions, the start of a
 * drag and a number for the current search. Notifications from the Searcher, the field's focus
 * node and the sidebar lead to a rebuild, while a change of selection comes by a callback that
 * scrolls. Clicks, buttons and drags go back to the Searcher.
 */
#include "workspace/arena/find/findpad.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/src/logger.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/draggable_vertical_divider.h"
#include "l10n/app_localizations.h"
#include "positioned_list/item_positions_listener.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "theme.h"
#include "ui/animation/curves.h"
#include "ui/material/card.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "ui/widgets/page_storage.h"
#include "ui/widgets/scroll_view.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"

namespace folivra {

namespace {

// Half of this is the buttons' corner radius, which makes them round.
constexpr double kButtonSize = 20;
constexpr double kButtonGap = 8;
constexpr double kPageHeaderFontSize = 12;
constexpr double kResultFontSize = 13;
constexpr double kRowInset = 6;

// Gives null for a page header as well as for an index outside the list, so a caller can ask for
// the rows before and after any row without checking the ends. The pointer leads into `items` and
// holds only until that vector changes.
const FindResultItem* resultAt(const std::vector<SearchItem>& items, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return std::get_if<FindResultItem>(&items[static_cast<std::size_t>(index)]);
}

class FindpadState : public WorkspaceBoundState<Findpad> {
 public:
  void initState() override {
    WorkspaceBoundState::initState();
    Searcher& searcher = this->searcher();
    // The Searcher keeps a single pair of callbacks and a new pair replaces the old, so one pad at
    // a time can be hooked to a Searcher.
    searcher.setFindpadCallbacks([this] { startOver(); }, [this] { onSelectedResultChanged(); });
    searcherListener_ = searcher.addListener([this] { rebuild(); });
    // The focus decides the fill of the selected row, so gaining or losing it needs a redraw
    // although no row has changed.
    focusListener_ = searcher.focusNode().addListener([this] { rebuild(); });
    // The divider has a width while the sidebar shows, even with the pad closed, so the sidebar's
    // changes matter here too.
    sidebarListener_ = workspace().sidebar().addListener([this] { rebuild(); });
  }

  // The callbacks and listeners all capture `this`, and the objects that hold them belong to the
  // workspace and can live on after this state. Each one set in initState() has to be taken back
  // here. The base goes last, after the final use of workspace().
  void dispose() override {
    Searcher& searcher = this->searcher();
    searcher.setFindpadCallbacks({}, {});
    searcher.removeListener(searcherListener_);
    searcher.focusNode().removeListener(focusListener_);
    workspace().sidebar().removeListener(sidebarListener_);
    WorkspaceBoundState::dispose();
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const Searcher& searcher = this->searcher();
    const double width = searcher.width();
    // With only the sidebar open the pad is 0 wide but the divider still takes its 5. With both
    // closed the two widths are 0 and the column takes no room.
    const bool sidePanelShown = workspace().sidebar().visible() || searcher.visible();
    const ui::ThemeData& theme = ui::Theme::of(context);
    // The theme manager takes the application's own Brightness, a different type from the
    // toolkit's, hence the translation.
    const Brightness brightness =
        theme.brightness == ui::Brightness::dark ? Brightness::dark : Brightness::light;
    return ui::Row(
        {
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children =
                {
                    DraggableVerticalDivider({
                        .affinity = DraggableVerticalDividerAffinity::right,
                        .width = sidePanelShown ? Findpad::kDividerWidth : 0,
                        .color = MyThemeManager::editorBackgroundColor(brightness),
                        .onDragStart = [this](ui::Offset position) { startResize(position); },
                        .onDragUpdate = [this](ui::Offset position) { resize(position); },
                    }),
                    ui::AnimatedContainer(
                        {
                            .key = ui::ValueKey("FindpadBody"),
                            .width = searcher.visible() ? width : 0,
                            .clip = ui::Clip::hardEdge,
                            .duration = Findpad::kOpenTime,
                            .curve = ui::Curves::linear,
                            // The content keeps its width while the pad opens or
                            // closes, rather than squeezing its text.
                            .child =
                                ui::SingleChildScrollView(
                                    {
                                        .scrollDirection = ui::Axis::horizontal,
                                        .physics = std::make_shared<ui::NeverScrollableScrollPhysics>(),
                                        .child =
                                            ui::SizedBox(
                                                {
                                                    .width = width,
                                                    .child =
                                                        ui::ColoredBox({
                                                            .color = theme.primaryColorDark,
                                                            .child = ui::Column({
                                                                .crossAxisAlignment =
                                                                    ui::CrossAxisAlignment::stretch,
                                                                .children = {// The title bar's field
                                                                             // keeps the keyboard while
                                                                             // the user works with the
                                                                             // pad.
                                                                             ui::Expanded({.child =
                                                                                               ui::ExcludeFocus({.child =
                                                                                                                     ui::Column(
                                                                                                                         {
                                                                                                                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                                                                             .children = {header(context), ui::Expanded({.child =
                                                                                                                                                                             contents(
                                                                                                                                                                                 context)})},
                                                                                                                         })})})},
                                                            }),
                                                        }),
                                                }),
                                    }),
                        }),
                },
        });
  }

 private:
  Searcher& searcher() const { return workspace().searcher(); }

  // The way in for all three listeners. A notification that comes while the state is not mounted
  // is dropped, since setState() needs a mounted state.
  void rebuild() {
    if (mounted()) setState();
  }

  // A new search: its list opens at the top, whatever the last one showed.
  void startOver() {
    // The number is the key of the list's PageStorage, so raising it gives the list a fresh one.
    // Searcher::start() calls this before it empties its rows; a reset that sync() makes by itself
    // does not come through here and keeps the number.
    ++generation_;
    rebuild();
  }

  ui::WidgetRef header(ui::BuildContext& context) {
    // This local hides the method of the same name, which is why the method is called through
    // `this->` here and in the button actions below.
    const Searcher& searcher = this->searcher();
    const bool hasResults = searcher.resultCount() > 0;
    // Without hits both buttons get a null action along with the disabled icon, so they cannot be
    // pressed. The lambda captures by reference and must not be kept beyond this call; the actions
    // it passes on capture only `this`.
    auto button = [&](const char* icon, const char* label, std::function<void()> action) {
      return MyIconButton({
          .icon = SVGIcon({.name = icon, .enabled = hasResults, .size = 14, .matchTextDirection = true}),
          .padding = ui::EdgeInsets::all(0),
          .borderRadius = kButtonSize / 2,
          .onPressed = hasResults ? std::move(action) : nullptr,
          .constraints = ui::BoxConstraints::tight({kButtonSize, kButtonSize}),
          .debugLabel = std::string(label),
      });
    };
    return ui::Padding({
        .padding = ui::EdgeInsets{10, 4, 8, 6},
        .child = ui::Row({
            .children = {ui::Expanded({.child = ui::Text(headerLabel(context),
                                                         {.style = {.color = ThemeEx::of(context).textColor,
                                                                    .fontSize = kResultFontSize},
                                                          .maxLines = 1})}),
                         button("arrow-left-1", "find_prev", [this] { this->searcher().backward(); }),
                         ui::SizedBox({.width = kButtonGap}),
                         button("arrow-right-1", "find_next", [this] { this->searcher().forward(); })},
        }),
    });
  }

  std::string headerLabel(ui::BuildContext& context) {
    const Searcher& searcher = this->searcher();
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Hit numbers count from 0 and the label from 1: the hit with index 4 of 12 reads "5 / 12".
    // With hits found but none selected the index is 0, so the label reads "1 / 12". The count
    // grows while the search goes on.
    if (searcher.resultCount() > 0) {
      return std::to_string(searcher.selectedResultIndex() + 1) + " / " +
             std::to_string(searcher.resultCount());
    }
    // Reached only with no hits, so a running search changes from this text to the numbers as soon
    // as its first hit arrives.
    return std::string(searcher.inProgress() ? texts.searching() : texts.notFound());
  }

  ui::WidgetRef contents(ui::BuildContext& context) {
    ui::Widgets children{ui::Divider({.height = 1, .thickness = 1})};
    // The bar is a child only while the search runs. The list below it is expanded and takes up
    // the 2 px once the bar is gone.
    if (searcher().inProgress()) {
      children.push_back(ui::LinearProgressIndicator({.value = searcher().progress(), .minHeight = 2}));
    }
    children.push_back(ui::Expanded({.child = listView(context)}));
    return ui::Column(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  ui::WidgetRef listView(ui::BuildContext&) {
    const std::vector<SearchItem>& items = searcher().items();
    // Without rows no list is made, so the scroll controller has nothing to attach to.
    // onSelectedResultChanged() checks for that before it scrolls.
    if (items.empty()) return ui::SizedBox::shrink();
    // A storage of its own per search: a list of a new search never opens
    // where the one of the last search was left.
    return ui::PageStorage({
        .key = ui::ValueKey(generation_),
        .child = ScrollablePositionedList({
            .itemCount = static_cast<int>(items.size()),
            .itemBuilder = [this](ui::BuildContext& context, int index) { return item(context, index); },
            .itemScrollController = &scrollController_,
            .itemPositionsNotifier = positions_.get(),
            .storageKey = "Findpad",
        }),
    });
  }

  // The list calls this when it needs a row, which can be after the Searcher has emptied or
  // refilled its rows. The rows are therefore read anew, and an index that was valid when the list
  // was built but no longer is gets an empty box.
  ui::WidgetRef item(ui::BuildContext& context, int index) {
    const std::vector<SearchItem>& items = searcher().items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return ui::SizedBox::shrink();
    // An int in the variant is a page's index and makes a header; what is left is a hit, which
    // resultItem() relies on.
    if (const int* page = std::get_if<int>(&items[static_cast<std::size_t>(index)])) {
      return pageHeader(context, index, *page);
    }
    return resultItem(context, index);
  }

  // `index` is the row in the list and `pageIndex` the page, counted from 0, so page 0 is labelled
  // 1. The first row sits close to the divider with 6 above it; later headers get 16 to set the
  // pages apart.
  ui::WidgetRef pageHeader(ui::BuildContext& context, int index, int pageIndex) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    return ui::Padding({
        .padding = ui::EdgeInsets{10, index == 0 ? 6.0 : 16.0, 10, 4},
        .child = ui::Text(
            upperCase(texts.page(), texts.localeName()) + " " + std::to_string(pageIndex + 1),
            {.style = {.color = ThemeEx::of(context).secondaryTextColor, .fontSize = kPageHeaderFontSize}}),
    });
  }

  // The row must hold a hit: std::get throws on a page header. item() has ruled that out before it
  // calls this.
  ui::WidgetRef resultItem(ui::BuildContext& context, int index) {
    const Searcher& searcher = this->searcher();
    const std::vector<SearchItem>& items = searcher.items();
    const FindResultItem& result = std::get<FindResultItem>(items[static_cast<std::size_t>(index)]);
    const ui::ThemeData& theme = ui::Theme::of(context);
    const ThemeEx& colors = ThemeEx::of(context);
    // `result.index` is the hit's number among all hits, not its row. In the rows page 0, hit 0,
    // hit 1, page 3, hit 2, the last one is row 4 but has index 2.
    const bool selected = result.index == searcher.selectedResultIndex();
    const FindResultItem* before = resultAt(items, index - 1);
    const FindResultItem* after = resultAt(items, index + 1);
    // A page header or the end of the list beside the hit gives null and closes the group on that
    // side. The pages are compared as well because a page gets one header only: if hits of page 0
    // come again after those of page 3, no header stands between them, yet a new group has to
    // begin.
    const bool firstOfPage = !before || before->pageIndex != result.pageIndex;
    const bool lastOfPage = !after || after->pageIndex != result.pageIndex;

    // Left unset, the colour comes from the style of the whole text. Only the words around the
    // match turn white on a selected row; the match keeps the normal text colour on its highlight.
    std::optional<ui::Color> contextColor;
    if (selected) contextColor = ui::Colors::white;
    const ui::TextStyle contextStyle{.color = contextColor};
    ui::WidgetRef text = ui::Text::rich(
        ui::TextSpan{
            .children = {{.text = result.pre, .style = contextStyle},
                         {.text = result.text, .style = {.backgroundColor = colors.findHighlightColor}},
                         {.text = result.post, .style = contextStyle}}},
        {.style = {
             .color = colors.textColor, .fontSize = kResultFontSize, .fontWeight = ui::FontWeight::w400}});

    const ui::BorderSide line{.color = theme.dividerColor, .width = 1};
    // No fill unless the hit is selected. The accent marks that the search field has the keyboard,
    // so the arrow keys step through the hits; without the focus the row is only toned.
    std::optional<ui::Color> fill;
    if (selected) {
      fill = searcher.focusNode().hasFocus() ? MyThemeManager::kAccent : theme.unselectedWidgetColor;
    }
    ui::Widgets rows{ui::Container({
        .padding = ui::EdgeInsets::symmetric(10, 6),
        .decoration =
            ui::BoxDecoration{
                .color = fill,
                .border = ui::Border{.top = firstOfPage ? std::optional(line) : std::nullopt,
                                     .bottom = lastOfPage ? std::optional(line) : std::nullopt}},
        .child = std::move(text),
    })};
    // Hits within a page are parted by an inset line, while the first and last hit of the page
    // carry a full-width border. Leaving the inset line out after the last hit avoids two lines on
    // top of each other.
    if (!lastOfPage) {
      rows.push_back(ui::Divider({.height = 1, .thickness = 1, .indent = kRowInset, .endIndent = kRowInset}));
    }
    // The handler captures a copy of the hit, because the reference leads into the Searcher's
    // vector, which may grow or be emptied before the tap.
    return ui::GestureDetector({
        .onTap = [this, result] { onResultTapped(result); },
        .behavior = ui::HitTestBehavior::opaque,
        .child =
            ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}),
    });
  }

  // The focus goes to the field first, so the row is drawn with the accent and the arrow keys go
  // on from this hit. The selection callback only scrolls, so the redraw is asked for here.
  void onResultTapped(const FindResultItem& result) {
    searcher().focusNode().requestFocus();
    searcher().select(result);
    rebuild();
  }

  // The list follows a selection made with the keys or the buttons, but
  // leaves a row that shows whole where it is.
  void onSelectedResultChanged() {
    // This is the row, headers included, as the list counts it. It is -1 when nothing is selected
    // and also when the Searcher has not yet taken the selected hit into its rows.
    const int row = searcher().currentItemIndex();
    if (row < 0) return;
    const std::vector<ItemPosition>& laidOut = positions_->itemPositions().value();
    auto position =
        std::find_if(laidOut.begin(), laidOut.end(), [row](const ItemPosition& p) { return p.index == row; });
    // The edges are fractions of the list's height, 0 at its top and 1 at its bottom. A row from
    // 0.40 to 0.46 shows whole and stays; one from 0.97 to 1.03 is cut off and is scrolled to. A
    // row that is not laid out has no position and counts as out of view.
    const bool inView =
        position != laidOut.end() && position->itemLeadingEdge >= 0 && position->itemTrailingEdge <= 1;
    if (inView || !scrollController_.isAttached()) return;
    // The catch covers what scrollTo() throws in the call itself, not what fails later in the
    // unawaited scroll. Such an error is logged and goes no further, so the selection stands.
    try {
      ui::unawaited(scrollController_.scrollTo(row, Findpad::kScrollTime, ui::Curves::easeInOutCubic),
                    "Findpad");
    } catch (...) {
      Logger::captureException(std::current_exception(), "");
    }
  }

  // resize() works from this fixed start, not from the last step, so a width the Searcher refuses
  // does not shift the edge against the pointer. Starting at x 1000 with width 220, a pointer at
  // 960 gives 220 - (960 - 1000) = 260.
  void startResize(ui::Offset position) {
    dragStartX_ = position.dx;
    dragStartWidth_ = searcher().width();
  }

  // Dragging to the left widens the pad.
  void resize(ui::Offset position) { searcher().setWidth(dragStartWidth_ - (position.dx - dragStartX_)); }

  // The list gets the address of this controller and of the notifier below, so both are members
  // and stay the same through every rebuild.
  ItemScrollController scrollController_;
  std::unique_ptr<ItemPositionsNotifier> positions_ = ItemPositionsListener::create();
  int generation_ = 0;
  // Set by startResize() and meaningful only during a drag.
  double dragStartX_ = 0;
  double dragStartWidth_ = 0;
  ui::ListenerId searcherListener_{};
  ui::ListenerId focusListener_{};
  ui::ListenerId sidebarListener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> Findpad::createState() const { return std::make_unique<FindpadState>(); }

}  // namespace folivra
