#pragma once

#include <memory>

#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace ui {
class TextEditingController;
}

namespace folivra {

class Editor;

// Takes a page number and moves the document view to the top of that page.
// Numbers outside the document reach the viewport, which refuses them and
// leaves the view; the dialog closes all the same. Text that is no number
// keeps it open.
class GotoPageDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 380;
  static constexpr double kHeight = 300;

  // Shared: the tab may close while the dialog shows.
  explicit GotoPageDialog(std::shared_ptr<Editor> editor, ui::Key key = {})
      : StatefulWidget(std::move(key)), editor(std::move(editor)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<Editor> editor;
};

class GotoPageDialogState : public ui::State<GotoPageDialog> {
 public:
  const ui::TextEditingController& pageField() const { return *pageField_; }
  // Goes to the page typed and closes; nothing when the text is no number.
  void submitPageIndex();

  void initState() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  int pageCount() const;
  ui::WidgetRef header(ui::BuildContext& context);
  ui::WidgetRef editField(ui::BuildContext& context);
  ui::WidgetRef buttonArea(ui::BuildContext& context);

  std::shared_ptr<ui::TextEditingController> pageField_;
};

// Opens the dialog over `context`'s navigator; a click outside closes it.
// Completes when it closes.
ui::Future<void> showGotoPageDialogDialog(const ui::BuildContext& context, std::shared_ptr<Editor> editor);

}  // namespace folivra
