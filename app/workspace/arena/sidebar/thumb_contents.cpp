#include "workspace/arena/sidebar/thumb_contents.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/src/logger.h"
#include "controls/thumbnail.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_position_listener.h"
#include "positioned_list/item_positions_listener.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "ui/animation/curves.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"

namespace folivra {

namespace {

class ThumbContentsState : public SidebarState<ThumbContents> {
 public:
  void initState() override {
    SidebarState::initState();
    positionsListener_ = positions_->positions.addListener([this] { requestThumbsInView(); });
    // A row in view may show another thumbnail now: of a page moved, or of
    // the file as just saved.
    pagesListener_ = document().pagesVersion().addListener([this] { rebuild(); });
    savesListener_ = document().savesVersion().addListener([this] { rebuild(); });
    if (PDFViewport* viewport = workspace().viewport()) {
      // Held back while the page does not show; its own moves are skipped.
      follower_ = std::make_unique<PDFViewportPositionListener>(
          *viewport, "Thumbs", [this] { return active() && sidebar().visible(); },
          [this] {
            if (!catchingUp_) ensureMostVisiblePageIsDisplayed();
          },
          PDFViewportPositionListenType::mostVisiblePage);
    }
  }

  void dispose() override {
    document().pagesVersion().removeListener(pagesListener_);
    document().savesVersion().removeListener(savesListener_);
    if (follower_) follower_->dispose();
    positions_->positions.removeListener(positionsListener_);
    SidebarState::dispose();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::FocusScope({
        .node = &focusNode(),
        .autofocus = true,
        .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKeyEvent(event); },
        .debugLabel = focusNode().debugLabel(),
        .child = ScrollablePositionedList({
            .itemCount = count(),
            .itemBuilder = [this](ui::BuildContext&, int index) { return item(index); },
            .itemScrollController = &scroller_,
            .itemPositionsNotifier = positions_.get(),
            .initialScrollIndex = std::clamp(currentIndex(), 0, std::max(count() - 1, 0)),
            .storageKey = "Thumbs",
        }),
    });
  }

 protected:
  void showDocumentPosition() override {
    // A move held back while the page was hidden is taken now, once.
    catchingUp_ = true;
    if (follower_) follower_->applyPendingChanges();
    catchingUp_ = false;
    ensureMostVisiblePageIsDisplayed();
  }

 private:
  Document& document() const { return editor().document(); }
  int count() const { return static_cast<int>(document().pages().size()); }
  int currentIndex() const {
    PDFViewport* viewport = workspace().viewport();
    return viewport ? viewport->mostVisiblePage() : 0;
  }

  // The rows laid out in the list's viewport, partly shown ones too.
  std::vector<int> visibleIndexes() const {
    std::vector<int> indexes;
    for (const ItemPosition& position : positions_->itemPositions().value()) {
      if (position.itemTrailingEdge > 0 && position.itemLeadingEdge < 1) indexes.push_back(position.index);
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
  }

  // Every rebuild takes each row's thumbnail anew: one of a file changed
  // since (saved, or rewritten by another program) is a new thumbnail that
  // renders only once asked for, and the list need not move to ask.
  void rebuild() {
    if (!mounted()) return;
    setState();
    requestThumbsInView();
  }

  ui::WidgetRef item(int index) {
    const Document::PageList& pages = document().pages();
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) return ui::SizedBox::shrink();
    return ui::SizedBox({
        .height = ThumbContents::kRowHeight,
        .child = Thumbnail({
            .thumb = pages[static_cast<std::size_t>(index)]->thumb(),
            .index = index,
            .selected = index == currentIndex(),
            .onTap =
                [this, index] {
                  focusNode().requestFocus();
                  gotoPage(index);
                },
            .showPageNumber = true,
        }),
    });
  }

  void gotoPage(int index) {
    PDFViewport* viewport = workspace().viewport();
    // A page outside the document moves nothing; a skip mark set for it
    // would swallow the next move of the document instead.
    if (!viewport || index < 0 || index >= count()) return;
    follower_->skipNext();
    viewport->goToPage(index);
    ensureMostVisiblePageIsDisplayed();
  }

  void ensureMostVisiblePageIsDisplayed() {
    rebuild();
    const int current = currentIndex();
    const std::vector<int> shown = visibleIndexes();
    if (std::find(shown.begin(), shown.end(), current) != shown.end()) return;
    if (!scroller_.isAttached() || current < 0 || current >= count()) return;
    ui::unawaited(scroller_.scrollTo(current, ThumbContents::kScrollTime, ui::Curves::linear), "Thumbs");
  }

  void requestThumbsInView() {
    const Document::PageList& pages = document().pages();
    std::vector<std::shared_ptr<ThumbData>> thumbs;
    for (int index : visibleIndexes()) {
      if (static_cast<std::size_t>(index) < pages.size()) {
        thumbs.push_back(pages[static_cast<std::size_t>(index)]->thumb());
      }
    }
    if (!thumbs.empty()) thumbService().request(thumbs);
  }

  ui::KeyEventResult onKeyEvent(const ui::KeyEvent& event) {
    // A held key's repeats do not run through the pages.
    if (event.type != ui::KeyEventType::down) return ui::KeyEventResult::ignored;
    const ui::LogicalKeyboardKey& key = event.logicalKey;
    if (key == ui::LogicalKeyboardKey::arrowDown || key == ui::LogicalKeyboardKey::arrowUp) {
      gotoPage(currentIndex() + (key == ui::LogicalKeyboardKey::arrowDown ? 1 : -1));
      return ui::KeyEventResult::handled;
    }
    if (key == ui::LogicalKeyboardKey::escape) {
      editor().requestFocus();
      return ui::KeyEventResult::handled;
    }
    return ui::KeyEventResult::ignored;
  }

  ItemScrollController scroller_;
  std::unique_ptr<ItemPositionsNotifier> positions_ = ItemPositionsListener::create();
  std::unique_ptr<PDFViewportPositionListener> follower_;
  bool catchingUp_ = false;
  ui::ListenerId positionsListener_{};
  ui::ListenerId pagesListener_{};
  ui::ListenerId savesListener_{};
};

}  // namespace

ThumbContents::ThumbContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key)
    : SidebarBoundWidget(std::move(key), std::move(workspace), SidebarTabs::thumbs) {}

std::unique_ptr<ui::StateBase> ThumbContents::createState() const { return std::make_unique<ThumbContentsState>(); }

}  // namespace folivra
