#pragma once

#include "workspace/workspace_bound_state.h"

namespace folivra {

class Editor;

// The document view of an arena: the document scroll view with its four
// layers, bottom to top "RootLayer", "AnnotationLayer", "ContentLayer" and
// "IndicatorLayer". It rebuilds on every new frame, mode and selection, and
// moves its editor to the foreground or background as its tab is selected
// or left.
class EditorWidget : public WorkspaceBoundWidget {
 public:
  explicit EditorWidget(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

// The editor view's layers over the document, bottom to top, keyed
// "RootLayer", "AnnotationLayer", "ContentLayer" and "IndicatorLayer".
ui::Widgets documentViewLayers(Editor& editor);

}  // namespace folivra
