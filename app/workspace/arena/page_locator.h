#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "pdf/src/uri.h"
#include "ui/foundation/future.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"

namespace ui {
class TextEditingController;
struct PointerEvent;
struct KeyEvent;
enum class KeyEventResult;
}  // namespace ui

namespace folivra {

class Editor;
class PDFViewerController;

// Lets the user pick a place in the open document by clicking on it, in a
// read-only viewer of the document beside the page number and the page
// count. A release over the viewer closes the dialog kCloseDelay later with
// the place clicked, or none beside the pages; presses never reach the
// viewer, while drags, the wheel and the arrow keys scroll it.
class PageLocator : public ui::StatefulWidget {
 public:
  static constexpr std::chrono::milliseconds kCloseDelay{200};
  static constexpr double kPanelWidth = 180;
  static constexpr double kInset = 20;

  PageLocator(std::shared_ptr<Editor> editor, std::optional<Destination> destination, ui::Key key = {})
      : StatefulWidget(std::move(key)), editor(std::move(editor)), destination(std::move(destination)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // The document's own editor.
  std::shared_ptr<Editor> editor;
  // Where the viewer starts; none: where the document's view stands.
  std::optional<Destination> destination;
};

class PageLocatorState : public ui::State<PageLocator> {
 public:
  PDFViewerController& viewerController() const { return *viewerController_; }
  const ui::TextEditingController& pageField() const { return *pageField_; }

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  // The first release starts the close; the later ones of a double click
  // find it started, so the dialog closes once and nothing under it does.
  void onPressed(ui::Offset globalPosition);
  ui::KeyEventResult onKey(const ui::KeyEvent& event);
  void submitPageNumber(const std::string& text);
  void selectPageNumberWhileTyping();
  ui::WidgetRef viewerArea();
  ui::WidgetRef sidePanel(ui::BuildContext& context);

  std::shared_ptr<PDFViewerController> viewerController_;
  std::shared_ptr<ui::TextEditingController> pageField_;
  ui::FocusNode pageFieldFocus_{ui::FocusNode::Args{.debugLabel = "PageLocatorTextFieldFocus"}};
  bool closing_ = false;
  ui::Timer closeTimer_;
};

// Shows the locator as large as the larger of 0.65 × the window and
// 800 × 600; completes with the place picked, or none.
ui::Future<std::optional<Destination>> showPageLocatorDialog(const ui::BuildContext& context,
                                                             std::shared_ptr<Editor> editor,
                                                             std::optional<Destination> destination = std::nullopt);

}  // namespace folivra
