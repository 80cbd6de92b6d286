#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace ui {
enum class AxisDirection;
enum class ScrollIncrementType;
struct PointerEvent;
}  // namespace ui

namespace folivra {

class Editor;
class PDFViewport;

// Drives a read-only viewer from the dialog around it: moves and scrolls its
// view, hands it pointer input, turns a screen point into a place in the
// document and reports the page most in view. Its operations act once the
// viewer has started, and do nothing before.
class PDFViewerController {
 public:
  // `onPage` hears the viewer's most visible page on every change, from the
  // moment its document has loaded. The backend is kept: the viewer's own
  // editor is linked to it until it closes.
  PDFViewerController(std::shared_ptr<Editor> backend, std::optional<Destination> initialDestination,
                      std::function<void(int pageIndex)> onPage);

  Editor& backendEditor() const { return *backend_; }
  const std::optional<Destination>& initialDestination() const { return initialDestination_; }
  // The viewer's own read-only editor; null until the viewer starts.
  Editor* editor() const { return editor_; }

  // The view goes to the page's top-left corner; an index outside the
  // document is refused with a warning.
  void goTo(int pageIndex);
  // 40 per line, 400 per page.
  void scroll(ui::AxisDirection direction, ui::ScrollIncrementType increment);
  // To the viewer's editor: the wheel scrolls, the rest goes to the engine.
  void handlePointerEvent(const ui::PointerEvent& event);
  // The page under a window point and the point on it, at zoom 1 and fit on;
  // none beside or between the pages, on a page the open document no longer
  // has, and before the first frame.
  std::optional<Destination> getDestination(ui::Offset globalPosition) const;

 private:
  friend class PDFViewerState;
  PDFViewport* viewport() const;

  std::shared_ptr<Editor> backend_;
  std::optional<Destination> initialDestination_;
  std::function<void(int)> onPage_;
  Editor* editor_ = nullptr;
};

// The open document shown a second time, read-only, on an engine connection
// of its own: the file as last saved, so changes not saved yet, and the free
// texts the document view draws itself, are not in it. Drawn by the document
// scroll view without layers; the backend's document and view stay as they
// are.
class PDFViewer : public ui::StatefulWidget {
 public:
  explicit PDFViewer(std::shared_ptr<PDFViewerController> controller, ui::Key key = {})
      : StatefulWidget(std::move(key)), controller(std::move(controller)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<PDFViewerController> controller;
};

class PDFViewerState : public ui::State<PDFViewer> {
 public:
  Editor& editor() const { return *editor_; }
  Editor& backendEditor() const { return widget().controller->backendEditor(); }

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  // The state the viewer's editor opens with: the backend's zoom, fitted to
  // the width, at the initial destination or else where the backend stands.
  std::string initialViewportState() const;
  void onLoadPhase();

  // Kept past dispose until its connection has closed.
  std::shared_ptr<Editor> editor_;
  ui::ListenerId loadListener_{};
  ui::ListenerId pageListener_{};
  PDFViewport* listenedViewport_ = nullptr;
};

}  // namespace folivra
