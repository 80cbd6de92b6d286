#pragma once

#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

class Editor;
struct StampIconData;

// The built-in stamps, the one new stamps carry marked; tapping another
// stores it as the choice for every document. The popup stays open.
class StampListPanel : public ui::StatefulWidget {
 public:
  static constexpr double kChosenElevation = 10;
  static constexpr double kElevation = 6;

  explicit StampListPanel(Editor& editor, ui::Key key = {}) : StatefulWidget(std::move(key)), editor_(&editor) {}
  Editor& editor() const { return *editor_; }
  std::unique_ptr<ui::StateBase> createState() const override;

 private:
  Editor* editor_;
};

class StampListPanelState : public ui::State<StampListPanel> {
 public:
  // Whether the stamp is the stored choice.
  bool isChosen(const StampIconData& stamp) const;
  // As a tap on the stamp.
  void choose(const StampIconData& stamp);
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::WidgetRef item(const StampIconData& stamp, ui::Color card);
};

}  // namespace folivra
