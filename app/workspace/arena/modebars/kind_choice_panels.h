#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdf/src/element_type.h"
#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// A row of kinds of which the annotation mode inserts one: pressing a kind
// makes it the mode's kind, or switches the tool off when it already is,
// and closes the popup the row is shown in.
class KindChoicePanel : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 280;
  static constexpr double kTopGap = 20;
  static constexpr double kButtonHeight = 60;

  Editor& editor() const { return *editor_; }
  std::unique_ptr<ui::StateBase> createState() const override;

  struct Layout {
    std::vector<ElementTypePtr> kinds;
    double buttonWidth = 0;
    double gap = 0;
    // A press is traced under this followed by the kind's engine type.
    std::optional<std::string> tracePrefix;
  };
  const Layout& layout() const { return layout_; }

 protected:
  KindChoicePanel(Editor& editor, Layout layout, ui::Key key)
      : StatefulWidget(std::move(key)), editor_(&editor), layout_(std::move(layout)) {}

 private:
  Editor* editor_;
  Layout layout_;
};

class KindChoicePanelState : public ui::State<KindChoicePanel> {
 public:
  // As a press of the kind's button.
  void choose(const ElementTypePtr& kind);

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::ListenerId listener_{};
};

// Highlight, underline or strikeout.
class TextMarkupPanel : public KindChoicePanel {
 public:
  explicit TextMarkupPanel(Editor& editor, ui::Key key = {});
};

// Rectangle or oval.
class ShapePanel : public KindChoicePanel {
 public:
  explicit ShapePanel(Editor& editor, ui::Key key = {});
};

}  // namespace folivra
