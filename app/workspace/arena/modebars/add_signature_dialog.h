#pragma once

#include <vector>

#include "pdf/src/annotation/path_list.h"
#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// A pad to draw a new signature sample on with a pen colour and width; DONE
// adds what was drawn to the samples, CANCEL leaves them as they are.
class AddSignatureDialog : public ui::StatefulWidget {
 public:
  static constexpr ui::Color kInitialColor{0xFF000000};
  static constexpr double kInitialThickness = 2;

  explicit AddSignatureDialog(Editor& editor, ui::Key key = {}) : StatefulWidget(std::move(key)), editor_(&editor) {}
  Editor& editor() const { return *editor_; }
  std::unique_ptr<ui::StateBase> createState() const override;

 private:
  Editor* editor_;
};

class AddSignatureDialogState : public ui::State<AddSignatureDialog> {
 public:
  ui::Color color() const { return color_; }
  double thickness() const { return thickness_; }
  // In the pad's coordinates; a press starts an empty one.
  const std::vector<Stroke>& strokes() const { return strokes_; }

  void setColor(ui::Color color);
  void setThickness(double thickness);
  void reset();
  // Adds a sample when anything was started on the pad, then closes.
  void submit();

  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::WidgetRef pad(ui::BuildContext& context);
  ui::WidgetRef toolButtons(ui::BuildContext& context);
  void showColorMenu(ui::BuildContext& anchor);
  void showThicknessMenu(ui::BuildContext& anchor);

  ui::Color color_ = AddSignatureDialog::kInitialColor;
  double thickness_ = AddSignatureDialog::kInitialThickness;
  std::vector<Stroke> strokes_;
};

}  // namespace folivra
