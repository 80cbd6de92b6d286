#include "tabs/tab_contents_container.h"

#include <map>
#include <memory>
#include <set>

#include "base/src/logger.h"
#include "home/home_tab_contents_container.h"
#include "tabs/tab_model.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/key.h"
#include "ui/widgets/stack_widgets.h"
#include "workspace/workspace_contents.h"

namespace folivra {

namespace {

// A document tab shows its contents, a Home tab the Home screen.
ui::WidgetRef tabBody(const TabPtr& tab) {
  if (auto workspace = std::dynamic_pointer_cast<EditorWorkspace>(tab)) return WorkspaceContents(workspace);
  if (auto home = std::dynamic_pointer_cast<HomeTab>(tab)) return HomeTabContentsContainer(home);
  return ui::SizedBox({});
}

class TabContentsContainerState : public ui::State<TabContentsContainer> {
 public:
  void initState() override {
    Logger::debug("TabContentsContainer created");
    listen(*widget().model);
    setSelectedTab(widget().model->selectedOrNull());
  }

  void didUpdateWidget(const TabContentsContainer& oldWidget) override {
    if (oldWidget.model == widget().model) return;
    oldWidget.model->removeListener(listener_);
    listen(*widget().model);
  }

  void dispose() override { widget().model->removeListener(listener_); }

  // The open tabs that have a page, stacked: only the selected one is on
  // stage; the others stay built, out of Tab's way, which would otherwise
  // lead into a page the user cannot see. A closed tab leaves the model's
  // list and its page goes with it.
  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    ui::Widgets pages;
    std::set<int> built;
    for (const TabPtr& tab : widget().model->tabs()) {
      if (!tab->pageIndex || tab->closed()) continue;
      built.insert(*tab->pageIndex);
      pages.push_back(ui::Offstage({
          .key = ui::ValueKey(*tab->pageIndex),
          .offstage = tab != selectedTab_,
          .child = ui::Focus({
              .focusNode = &pageFocus(*tab->pageIndex),
              .canRequestFocus = false,
              .skipTraversal = true,
              .descendantsAreTraversable = tab == selectedTab_,
              .child = tabBody(tab),
          }),
      }));
    }
    forgetPagesGone(built);
    return ui::Stack({.fit = ui::StackFit::expand, .children = std::move(pages)});
  }

 private:
  void listen(TabModel& model) {
    listener_ = model.addListener([this] { didChangeTabs(); });
  }

  void didChangeTabs() {
    // A closed tab drops its page even when the selection stays.
    setState([this] { setSelectedTab(widget().model->selectedOrNull()); });
  }

  // A tab gets the next page index on its first selection and keeps it for
  // its whole life; indices are never reused.
  void setSelectedTab(const TabPtr& tab) {
    if (!tab || tab == selectedTab_) return;
    releaseFocusOf(selectedTab_);
    selectedTab_ = tab;
    if (!tab->pageIndex) tab->pageIndex = pageCounter_++;
  }

  // A page that leaves the stage gives the focus back to the window, so that
  // keys never reach a document that is not shown (Delete would remove its
  // selected element unseen). A tab coming on stage has already taken the
  // focus when it wants it: tabs hear of their selection before this does.
  void releaseFocusOf(const TabPtr& tab) {
    if (!tab || !tab->pageIndex) return;
    auto found = pageFocus_.find(*tab->pageIndex);
    if (found != pageFocus_.end() && found->second->hasFocus()) found->second->unfocus(ui::UnfocusDisposition::scope);
  }

  ui::FocusNode& pageFocus(int pageIndex) {
    std::unique_ptr<ui::FocusNode>& node = pageFocus_[pageIndex];
    if (!node) node = std::make_unique<ui::FocusNode>();
    return *node;
  }

  // A page's node goes one build after its page: the page built before
  // still holds it until that build replaces it.
  void forgetPagesGone(std::set<int> built) {
    std::erase_if(pageFocus_, [&](const auto& entry) {
      return !built.contains(entry.first) && !lastBuilt_.contains(entry.first);
    });
    lastBuilt_ = std::move(built);
  }

  ui::ListenerId listener_{};
  TabPtr selectedTab_;
  int pageCounter_ = 0;
  std::map<int, std::unique_ptr<ui::FocusNode>> pageFocus_;
  std::set<int> lastBuilt_;
};

}  // namespace

std::unique_ptr<ui::StateBase> TabContentsContainer::createState() const {
  return std::make_unique<TabContentsContainerState>();
}

}  // namespace folivra
