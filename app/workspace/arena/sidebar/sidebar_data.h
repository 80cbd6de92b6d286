#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/focus_manager.h"
#include "window_commands.h"
#include "workspace/arena/side_panel_width.h"

namespace folivra {

class Workspace;

// One page of the sidebar: its place in the tab bar and the name that the
// saved sidebar stores.
struct SidebarTab {
  int index;
  std::string_view name;
  std::string_view icon;

  // "#1.thumbs"
  std::string toString() const { return "#" + std::to_string(index) + "." + std::string(name); }
  friend bool operator==(const SidebarTab& a, const SidebarTab& b) { return a.index == b.index; }
};

// The three pages, shared by the whole process.
struct SidebarTabs {
  static const SidebarTab outline;
  static const SidebarTab thumbs;
  static const SidebarTab annotations;
  static const std::vector<const SidebarTab*>& all();
  // The tab of that name; thumbs for any other name.
  static const SidebarTab& named(std::string_view name);
};

// The sidebar of one document: whether the user wants it shown, its width
// and its active page, saved with the document's tab.
class SidebarData : public ui::ChangeNotifier {
 public:
  static constexpr double kDefaultWidth = SidePanelWidth::kDefault;
  static constexpr double kMinWidth = SidePanelWidth::kMin;
  static constexpr double kMaxWidth = SidePanelWidth::kMax;
  // Dragged narrower than this, the sidebar closes.
  static constexpr double kCloseWidth = SidePanelWidth::kClose;

  // From the saved sidebar map ("visible", "width", "activeTab"; a missing
  // or mistyped key reads as its default). `workspace` must outlive it.
  SidebarData(const Workspace& workspace, const nlohmann::json& state);

  const Workspace& workspace() const { return workspace_; }
  // Shown: the user wants it and the document has loaded.
  bool visible() const;
  // The user's wish, as saved.
  bool visibleFlag() const { return visible_; }
  void setVisible(bool visible);
  double width() const { return width_; }
  // Outside kMinWidth..kMaxWidth ignored; below kCloseWidth the sidebar
  // closes and the next opening starts at the default width.
  void setWidth(double width);
  const SidebarTab& activeTab() const { return *activeTab_; }
  // Another tab becomes active, the sidebar shows and the keyboard focus
  // moves into the new page; the active one changes nothing.
  void setActiveTab(const SidebarTab& tab);
  // The focus scope of a page ("Sidebar/" + its name), which the page puts
  // its content in. Each document has its own: the pages of two open
  // documents never share a node.
  ui::FocusScopeNode& focusNode(const SidebarTab& tab) const;
  // Flips the user's wish; answers the new one.
  bool toggle();
  // The four sidebar commands: none hides; the others show it, on their
  // page for outline, thumbnails and annotations.
  void toggleWithIntent(const Intent& intent);
  // Shows the outline page and raises addOutlineNotifier once the page
  // has had time to appear.
  void addOutlineItemWithCurrentSelection();
  // Raised by each request to add an outline item from the selection.
  ui::ValueNotifier<int>& addOutlineNotifier() { return addOutline_; }

  // {"visible", "width", "activeTab"}
  nlohmann::json state() const;

 private:
  const Workspace& workspace_;
  bool visible_ = false;
  double width_ = kDefaultWidth;
  const SidebarTab* activeTab_ = &SidebarTabs::thumbs;
  ui::ValueNotifier<int> addOutline_{0};
  ui::Timer addOutlineTimer_;
  std::array<std::unique_ptr<ui::FocusScopeNode>, 3> focusNodes_;
};

}  // namespace folivra
