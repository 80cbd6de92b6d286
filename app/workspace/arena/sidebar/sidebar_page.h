#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "ui/painting/color.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace_bound_state.h"

namespace folivra {

// The fill of a sidebar list's selected row while the list is not focused.
constexpr ui::Color kInactiveSelection{0xFF5A5A5A};

// A page of a document's sidebar: its thumbnails, outline or annotation
// list, shown while `sidebarTab` is the sidebar's active tab.
class SidebarBoundWidget : public WorkspaceBoundWidget {
 public:
  SidebarBoundWidget(ui::Key key, std::shared_ptr<EditorWorkspace> workspace, const SidebarTab& tab)
      : WorkspaceBoundWidget(std::move(key), workspace), sidebar(workspace->sidebar()), sidebarTab(tab) {}
  SidebarData& sidebar;
  const SidebarTab& sidebarTab;
};

// The state of a sidebar page. It lives on while another page shows, and
// while its page is the active one it brings the document's current place
// into view at every change of the sidebar (a new tab, showing, a width).
// `W` derives from SidebarBoundWidget.
template <class W>
class SidebarState : public WorkspaceBoundState<W> {
 public:
  void initState() override {
    WorkspaceBoundState<W>::initState();
    sidebarListener_ = sidebar().addListener([this] {
      if (active()) showDocumentPosition();
    });
  }
  void dispose() override {
    if (auto listener = std::exchange(sidebarListener_, std::nullopt)) sidebar().removeListener(*listener);
    WorkspaceBoundState<W>::dispose();
  }

 protected:
  SidebarData& sidebar() const { return this->widget().sidebar; }
  // The scope the page puts its content in.
  ui::FocusScopeNode& focusNode() const { return sidebar().focusNode(this->widget().sidebarTab); }
  bool active() const { return sidebar().activeTab() == this->widget().sidebarTab; }
  // Brings the document's current place into view in the page.
  virtual void showDocumentPosition() = 0;

 private:
  std::optional<ui::ListenerId> sidebarListener_;
};

}  // namespace folivra
