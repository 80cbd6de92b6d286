/*
 * Holds the state of one document's sidebar and tells listeners when it changes. The constructor
 * reads the saved map and state() writes the same three keys. In between, the setters change the
 * fields first and then notify, and a call that changes nothing stays silent.
 */
#include "workspace/arena/sidebar/sidebar_data.h"

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/json_util.h"
#include "tabs/workspace.h"
#include "workspace/arena/side_panel_width.h"

namespace folivra {

namespace {

// Time for a hidden sidebar to open and build its outline page.
constexpr auto kOutlinePageDelay = std::chrono::milliseconds(300);

}  // namespace

// The index is tab order, page number and slot in focusNodes_ at once, so the indexes must run
// from 0 without gaps. The name is what gets saved.
const SidebarTab SidebarTabs::outline{0, "outline", "list-bullets-1"};
const SidebarTab SidebarTabs::thumbs{1, "thumbs", "camera-1"};
const SidebarTab SidebarTabs::annotations{2, "annotations", "annotate"};

const std::vector<const SidebarTab*>& SidebarTabs::all() {
  static const std::vector<const SidebarTab*> tabs{&outline, &thumbs, &annotations};
  return tabs;
}

const SidebarTab& SidebarTabs::named(std::string_view name) {
  for (const SidebarTab* tab : all()) {
    if (tab->name == name) return *tab;
  }
  return thumbs;
}

SidebarData::SidebarData(const Workspace& workspace, const nlohmann::json& state) : workspace_(workspace) {
  visible_ = jsonGet<bool>(state, "visible", false);
  double width = jsonGet<double>(state, "width", kDefaultWidth);
  // A width the setter would refuse (a hand-edited or damaged store) would
  // otherwise stay until the next drag; it reads as the default.
  width_ = width >= kMinWidth && width <= kMaxWidth ? width : kDefaultWidth;
  activeTab_ = &SidebarTabs::named(jsonGet<std::string>(state, "activeTab", std::string(SidebarTabs::thumbs.name)));
  for (const SidebarTab* tab : SidebarTabs::all()) {
    focusNodes_.at(static_cast<std::size_t>(tab->index)) =
        std::make_unique<ui::FocusScopeNode>(ui::FocusNode::Args{.debugLabel = "Sidebar/" + std::string(tab->name)});
  }
}

bool SidebarData::visible() const { return visible_ && workspace_.isLoaded(); }

void SidebarData::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  notifyListeners();
}

void SidebarData::setWidth(double width) {
  if (SidePanelWidth::apply(width, width_, visible_)) notifyListeners();
}

void SidebarData::setActiveTab(const SidebarTab& tab) {
  if (*activeTab_ == tab) return;
  // Points at the shared tab, not at the argument, which may be a caller's short-lived copy.
  activeTab_ = &SidebarTabs::named(tab.name);
  visible_ = true;
  // The sidebar widget requests focus for its own scope while handling this, so the page's request
  // has to come afterwards.
  notifyListeners();
  // A page not built yet takes the focus once it is.
  focusNode(*activeTab_).requestFocus();
}

ui::FocusScopeNode& SidebarData::focusNode(const SidebarTab& tab) const {
  return *focusNodes_.at(static_cast<std::size_t>(SidebarTabs::named(tab.name).index));
}

bool SidebarData::toggle() {
  visible_ = !visible_;
  notifyListeners();
  return visible_;
}

// Compares exact types, so any other intent just shows the sidebar on its current tab.
// setActiveTab() alone would not do, as it returns early for the active tab.
void SidebarData::toggleWithIntent(const Intent& intent) {
  const std::type_info& type = typeid(intent);
  if (type == typeid(SidebarNoneIntent)) {
    setVisible(false);
    return;
  }
  setVisible(true);
  if (type == typeid(SidebarOutlineIntent)) {
    setActiveTab(SidebarTabs::outline);
  } else if (type == typeid(SidebarThumbsIntent)) {
    setActiveTab(SidebarTabs::thumbs);
  } else if (type == typeid(SidebarAnnotationsIntent)) {
    setActiveTab(SidebarTabs::annotations);
  }
}

void SidebarData::addOutlineItemWithCurrentSelection() {
  // Read before setVisible(true) below, which could turn visible() true and so lose the delay a
  // hidden sidebar needs.
  auto delay = visible() ? ui::Duration::zero() : ui::Duration(kOutlinePageDelay);
  addOutlineTimer_ = ui::Timer(delay, [this] { addOutline_.setValue(addOutline_.value() + 1); });
  // Shown also when the outline page was active already.
  setVisible(true);
  setActiveTab(SidebarTabs::outline);
}

nlohmann::json SidebarData::state() const {
  nlohmann::json map = nlohmann::json::object();
  // Stores the wish, not visible(), so saving before the document has loaded does not record the
  // sidebar as hidden.
  map["visible"] = visible_;
  map["width"] = width_;
  map["activeTab"] = std::string(activeTab_->name);
  return map;
}

}  // namespace folivra
