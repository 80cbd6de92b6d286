#pragma once

#include <memory>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/rendering/box_constraints.h"
#include "ui/widgets/framework.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

class Editor;
class PDFElement;
class PDFViewport;

// The layer over the whole work area that floats the bar of the editor's
// selected element beside it. It measures the bar off screen first, shows
// it once measured, and moves it with every frame of the document.
class FloatingbarContainer : public ui::StatefulWidget {
 public:
  // A bar measured this wide or narrower has nothing to show.
  static constexpr double kMinContentWidth = 32;
  static constexpr double kElevation = 10;
  static constexpr double kRadius = 8;
  // What the editor is asked to show over a bar.
  static constexpr const char* kCursor = "Pointer";

  struct Args {
    ui::Key key;
    Editor* editor = nullptr;  // outlives the container
  };
  explicit FloatingbarContainer(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The bar of the element with its padding, on its card: what is measured
  // and what is shown.
  static ui::WidgetRef card(const std::shared_ptr<const Floatingbar>& bar);
};

class FloatingbarContainerState : public ui::State<FloatingbarContainer> {
 public:
  // The element last seen selected, and the width its bar measured (0 until then).
  const std::shared_ptr<PDFElement>& element() const { return element_; }
  double contentWidth() const { return contentWidth_; }

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  Editor& editor() const { return *widget().args.editor; }
  void onSelectionChanged();
  void onFrame();
  void measure();
  ui::Future<void> takeWidth(ui::Future<ui::Size> measuring, int measurement, std::weak_ptr<PDFElement> measured);
  // Follows the viewport once the document has made one.
  void listenToViewport();
  FloatingbarPlacement placement(ui::BuildContext& context, const ui::BoxConstraints& constraints) const;

  std::shared_ptr<PDFElement> element_;
  double contentWidth_ = 0;
  // Only the latest measurement counts: an older one may end later.
  int measurement_ = 0;
  PDFViewport* viewport_ = nullptr;
  ui::ListenerId selectionListener_{}, frameListener_{}, facesListener_{}, loadListener_{};
};

}  // namespace folivra
