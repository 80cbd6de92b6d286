#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "tabs/tab_data.h"
#include "ui/widgets/framework.h"

namespace folivra {

// A screen element that belongs to one tab.
class TabBoundWidget : public ui::StatefulWidget {
 public:
  TabBoundWidget(ui::Key key, TabPtr tab) : ui::StatefulWidget(std::move(key)), tab(std::move(tab)) {}
  const TabPtr tab;
};

// The state of a tab-bound element: it follows its tab (also when rebuilt
// for another tab) and turns changes of the tab's selection into
// onTabSelected and onTabUnselected. `W` derives from TabBoundWidget.
template <class W>
class TabBoundState : public ui::State<W> {
 public:
  void initState() override { bind(); }
  void didUpdateWidget(const W& oldWidget) override {
    if (oldWidget.tab != this->widget().tab) {
      unbind(*oldWidget.tab);
      bind();
    }
  }
  void dispose() override {
    if (listener_) unbind(*this->widget().tab);
  }

 protected:
  const TabPtr& tab() const { return this->widget().tab; }
  bool tabSelected() const { return selected_; }

  // Every change of the tab; the default turns selection changes into the
  // two calls below.
  virtual void onTabUpdated() {
    bool selected = tab()->selected();
    if (selected == selected_) return;
    selected_ = selected;
    if (selected) {
      onTabSelected();
    } else {
      onTabUnselected();
    }
  }
  virtual void onTabSelected() {}
  virtual void onTabUnselected() {}

 private:
  void bind() {
    listener_ = tab()->addListener([this] { onTabUpdated(); });
    selected_ = tab()->selected();
  }
  void unbind(TabData& tab) {
    if (auto listener = std::exchange(listener_, std::nullopt)) tab.removeListener(*listener);
  }

  std::optional<ui::ListenerId> listener_;
  bool selected_ = false;
};

}  // namespace folivra
