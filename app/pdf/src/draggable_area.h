#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/painting/geometry.h"

namespace folivra {

class PDFPage;

// How the document view draws an area.
enum class DraggableAreaStyle { none, circleHandle, dashedRectangleBox };
// "DraggableAreaStyle.circleHandle".
std::string toString(DraggableAreaStyle style);

// A part of a selected element that the pointer can drag: its body ("move")
// or one of its handles. The object stays the same while the element's
// rectangle changes, so that the views and drags holding it follow.
class DraggableArea {
 public:
  using Tap = std::function<void(ui::Offset documentPoint)>;

  static constexpr double kHandleRadius = 4;

  DraggableArea(PDFPage& page, std::string name, std::string cursor, DraggableAreaStyle style, ui::Rect rect)
      : page_(&page), name_(std::move(name)), cursor_(std::move(cursor)), style_(style), rect_(rect) {}

  // The area of `name` for an element's rectangle (page space) grown by
  // `padding`: a handle is a square of `handleRadius` around its point of
  // the grown rectangle, "move" and other names that are no handle the grown
  // rectangle itself. Throws std::invalid_argument for a handle name it does
  // not know (kinds with their own handles make their areas themselves).
  static std::shared_ptr<DraggableArea> create(const std::string& name, const ui::Rect& rect, PDFPage& page,
                                               double padding, double handleRadius = kHandleRadius);
  // Neither "none" nor "move".
  static bool isHandleName(std::string_view name) { return name != "none" && name != "move"; }

  PDFPage& page() const { return *page_; }
  const std::string& name() const { return name_; }
  const std::string& cursor() const { return cursor_; }
  DraggableAreaStyle style() const { return style_; }
  bool isHandle() const { return isHandleName(name_); }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const ui::Rect& rect() const { return rect_; }
  void setRect(const ui::Rect& rect) { rect_ = rect; }
  // In view pixels; empty until the page's viewport has a frame.
  ui::Rect screenRect() const;

  const Tap& onTap() const { return onTap_; }
  void setOnTap(Tap tap) { onTap_ = std::move(tap); }
  const Tap& onSecondaryTap() const { return onSecondaryTap_; }
  void setOnSecondaryTap(Tap tap) { onSecondaryTap_ = std::move(tap); }

  // "topLeft-([0, 0, 8, 8])".
  std::string toString() const;

 private:
  PDFPage* page_;
  std::string name_;
  std::string cursor_;
  DraggableAreaStyle style_;
  bool enabled_ = true;
  ui::Rect rect_;
  Tap onTap_;
  Tap onSecondaryTap_;
};

}  // namespace folivra
