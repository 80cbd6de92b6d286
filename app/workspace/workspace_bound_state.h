#pragma once

#include <memory>
#include <utility>

#include "tabs/tab_bound_state.h"
#include "workspace/workspace.h"

namespace folivra {

// A screen element that belongs to one document tab.
class WorkspaceBoundWidget : public TabBoundWidget {
 public:
  WorkspaceBoundWidget(ui::Key key, std::shared_ptr<EditorWorkspace> workspace)
      : TabBoundWidget(std::move(key), workspace), workspace(workspace.get()) {}
  EditorWorkspace* const workspace;
};

// The state of an element bound to a document tab: besides the selection
// changes of its tab it hears every other change of the workspace (its
// document opened, was renamed, became dirty or locked) as
// onWorkspaceChanged. `W` derives from WorkspaceBoundWidget.
template <class W>
class WorkspaceBoundState : public TabBoundState<W> {
 protected:
  EditorWorkspace& workspace() const { return *this->widget().workspace; }
  // For the elements this one builds for the same tab.
  std::shared_ptr<EditorWorkspace> sharedWorkspace() const {
    return std::static_pointer_cast<EditorWorkspace>(this->tab());
  }
  Editor& editor() const { return workspace().editor(); }

  void onTabUpdated() override {
    TabBoundState<W>::onTabUpdated();
    onWorkspaceChanged();
  }
  virtual void onWorkspaceChanged() {}
};

}  // namespace folivra
