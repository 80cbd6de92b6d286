#include "tabs/tab_contents_container.h"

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
  // stage; the others stay built. A closed tab leaves the model's list and
  // its page goes with it. A page off stage gives up the focus, so that keys
  // never reach a document that is not shown (Delete would remove its
  // selected element unseen).
  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    ui::Widgets pages;
    for (const TabPtr& tab : widget().model->tabs()) {
      if (!tab->pageIndex || tab->closed()) continue;
      const bool offstage = tab != selectedTab_;
      pages.push_back(ui::Offstage({
          .key = ui::ValueKey(*tab->pageIndex),
          .offstage = offstage,
          .child = ui::ExcludeFocus({.excluding = offstage, .child = tabBody(tab)}),
      }));
    }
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
    selectedTab_ = tab;
    if (!tab->pageIndex) tab->pageIndex = pageCounter_++;
  }

  ui::ListenerId listener_{};
  TabPtr selectedTab_;
  int pageCounter_ = 0;
};

}  // namespace

std::unique_ptr<ui::StateBase> TabContentsContainer::createState() const {
  return std::make_unique<TabContentsContainerState>();
}

}  // namespace folivra
