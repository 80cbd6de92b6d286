/*
 * Makes the draggable areas around an element's rectangle and keeps them in a list.
 * DraggableArea::create grows the rectangle, then returns the whole of it for the body and for
 * names that are no handle, or a small square centred on its edge or corner for a name in
 * kHandles. placeDraggableArea puts an area into a list, where it is found by its name alone.
 */
#include "pdf/src/draggable_area.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/src/geometry_json.h"
#include "pdf/src/draggable_area_list.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

namespace {

struct HandleShape {
  const char* name;
  const char* cursor;
  // The handle's point on the grown rectangle, as fractions of its width and height.
  double x;
  double y;
};

constexpr std::array<HandleShape, 8> kHandles{{
    {"left", "WestResize", 0, 0.5},
    {"right", "EastResize", 1, 0.5},
    {"top", "NorthResize", 0.5, 0},
    {"bottom", "SouthResize", 0.5, 1},
    {"topLeft", "NorthWestResize", 0, 0},
    {"topRight", "NorthEastResize", 1, 0},
    {"bottomLeft", "SouthWestResize", 0, 1},
    {"bottomRight", "SouthEastResize", 1, 1},
}};

}  // namespace

std::string toString(DraggableAreaStyle style) {
  switch (style) {
    case DraggableAreaStyle::none: return "DraggableAreaStyle.none";
    case DraggableAreaStyle::circleHandle: return "DraggableAreaStyle.circleHandle";
    case DraggableAreaStyle::dashedRectangleBox: return "DraggableAreaStyle.dashedRectangleBox";
  }
  return "DraggableAreaStyle.none";
}

std::shared_ptr<DraggableArea> DraggableArea::create(const std::string& name, const ui::Rect& rect, PDFPage& page,
                                                     double padding, double handleRadius) {
  const ui::Rect grown = rect.inflate(padding);
  if (name == "move")
    return std::make_shared<DraggableArea>(page, name, "Move", DraggableAreaStyle::dashedRectangleBox, grown);
  if (!isHandleName(name)) return std::make_shared<DraggableArea>(page, name, "Pointer", DraggableAreaStyle::none, grown);
  for (const HandleShape& handle : kHandles) {
    if (name != handle.name) continue;
    const ui::Offset point{grown.left + grown.width() * handle.x, grown.top + grown.height() * handle.y};
    // For the rectangle (10, 20) to (110, 70) and padding 5, the grown one is (5, 15) to (115,
    // 75); "right" then has its point at (115, 45), and radius 4 gives (111, 41) to (119, 49).
    const ui::Rect square = ui::Rect::fromLTRB(point.dx, point.dy, point.dx, point.dy).inflate(handleRadius);
    return std::make_shared<DraggableArea>(page, name, handle.cursor, DraggableAreaStyle::circleHandle, square);
  }
  // Reached only by a handle name missing from kHandles; "move" and "none" have returned above.
  throw std::invalid_argument("no draggable area is made for the handle \"" + name + "\"");
}

ui::Rect DraggableArea::screenRect() const {
  auto* viewport = dynamic_cast<PDFViewport*>(page_->document().editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame()) return {};
  return viewport->pageToViewportRect(rect_, *page_);
}

std::string DraggableArea::toString() const { return name_ + "-(" + folivra::toString(rect_) + ")"; }

// Only the rectangle is taken over: a held area keeps its taps and enabled state, and those of the
// made one are dropped. The made area must not be null.
void placeDraggableArea(std::vector<std::shared_ptr<DraggableArea>>& areas, std::shared_ptr<DraggableArea> made) {
  auto held = std::find_if(areas.begin(), areas.end(), [&](const auto& area) { return area->name() == made->name(); });
  if (held != areas.end())
    (*held)->setRect(made->rect());
  else
    areas.push_back(std::move(made));
}

}  // namespace folivra
