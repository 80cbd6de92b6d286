#pragma once

#include <functional>
#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class DragSession;
class DraggableArea;
class Editor;

// One draggable area of an element on screen: the selected element's body
// or a handle, or a crop handle of an image. It draws the area, shows the
// area's cursor while the pointer is over it and hands every pointer event
// that lands on it to a drag session of the editor; nothing beneath it sees
// them. Wheel events still scroll the document. The placing layer puts it
// exactly on the area's screen rectangle.
class DraggableAreaWidget : public ui::StatelessWidget {
 public:
  // Makes the drag session of a press; the session becomes the editor's
  // current one.
  using SessionMaker = std::function<std::shared_ptr<DragSession>(std::shared_ptr<DraggableArea>)>;

  struct Args {
    ui::Key key;
    std::shared_ptr<DraggableArea> area;
    Editor* editor = nullptr;
    SessionMaker sessionMaker;
    // Drawn fully transparent, still taking the pointer.
    bool hidden = false;
  };
  explicit DraggableAreaWidget(Args args) : ui::StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  Args args;
};

}  // namespace folivra
