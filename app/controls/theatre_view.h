#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "controls/theatre_item.h"
#include "ui/painting/text_style.h"

namespace folivra {

// The animation layer over a theatre's rows. The controller hands it each
// animated change; the stage moves copies of the rows and commits the change
// through the controller's doInsert, doDelete or doReorder, then reports the
// end of the animation through onAnimationEnd. The controller only calls the
// three operations while the phase is none.
template <class X>
class TheatreStage {
 public:
  virtual ~TheatreStage() = default;

  virtual StagePhase phase() const = 0;
  // `position` none means index 0; `items` is one new record.
  virtual void insert(const std::optional<TheatrePosition<X>>& position, std::vector<TheatreItemPtr<X>> items) = 0;
  // `items` are displayed records forming one block.
  virtual void remove(std::vector<TheatreItemPtr<X>> items) = 0;
  // `appendItems` are data items to show right after the moved block (a drop
  // onto a collapsed tree node); the stage makes their records.
  virtual void reorder(const TheatrePosition<X>& position, std::vector<TheatreItemPtr<X>> items,
                       std::optional<std::vector<X>> appendItems) = 0;
  virtual bool isItemAnimated(const TheatreItem<X>& item) const = 0;
};

// What the controller needs of the screen element that shows it: its stage,
// its layout, scrolling, focus and rebuilds. The view attaches itself with
// TheatreController::attach and detaches when it is disposed.
template <class X>
class TheatreView {
 public:
  virtual ~TheatreView() = default;

  // None until the stage has been set up.
  virtual TheatreStage<X>* stage() = 0;
  // Lays out every row so that the stage can read their rectangles, then
  // calls `then` (later; not at all when the view is disposed first).
  virtual void forceToLayoutAllItems(std::function<void()> then) = 0;
  virtual void scrollTo(const TheatreItemPtr<X>& item) = 0;
  // Runs `change` in a rebuild of the view.
  virtual void scheduleFrame(std::function<void()> change) = 0;
  virtual void requestFocus() = 0;
  virtual bool hasFocus() const = 0;
  // A drag of rows is running.
  virtual bool isDragging() const = 0;
  virtual bool isItemDragging(const TheatreItem<X>& item) const = 0;
  // The laid-out row of a record's key, in window and in stage coordinates;
  // none when the row is not mounted.
  virtual std::optional<ui::Rect> globalRectOf(TheatreItemKey key) const = 0;
  virtual std::optional<ui::Rect> localRectOf(TheatreItemKey key) const = 0;
  // The reading direction of the language the view is shown in.
  virtual ui::TextDirection textDirection() const = 0;
};

}  // namespace folivra
