/*
 * Keeps a line annotation's two end points, its outline and its drawn appearance in step. Drawing,
 * moving, dragging a handle, changing the look and undoing all lead to setLinePoints, which builds
 * a new outline and commits points, rectangle and appearance together. The end points are read
 * back from the "L" property, while path_ holds the matching outline for hit tests. A drag
 * remembers the points it began with, both to compute each step and to record the undo.
 */
#include "pdf/src/annotation/annotation_line.h"

#include <cmath>
#include <exception>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "base/src/text_util.h"
#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "pdf/src/movement_bounds.h"

namespace folivra {

using nlohmann::json;

namespace {

// What the engine itself takes for a line without a width.
constexpr double kDefaultThickness = 1;
// Half the side of an end handle's square.
constexpr double kEndHandleRadius = 6;

json linePointsToJson(ui::Offset start, ui::Offset end) {
  return json::array({offsetToJson(start), offsetToJson(end)});
}

// Page y grows downward, so it is measured up from the box's bottom edge. For a box with left 10
// and bottom 50, the point (30, 40) gives 20 * 0.75 = 15 and 10 * 0.75 = 7.5.
std::string pointText(ui::Offset point, const ui::Rect& box) {
  // Points relative to the box's lower-left corner, y upward.
  return formatPDFNumber((point.dx - box.left) * 0.75) + " " + formatPDFNumber((box.bottom - point.dy) * 0.75) + " ";
}

}  // namespace

// The base takes the props first; the outline is then computed from them, as the point and
// thickness getters read what the base holds.
AnnotationLine::AnnotationLine(ElementTypePtr type, AnnotationBucket& bucket, json props)
    : Annotation(std::move(type), bucket, std::move(props)),
      path_(lineStartPoint(), lineEndPoint(), thicknessInPoints() * kUnitsPerPoint) {}

// An item that is not a number counts as 0 so that the others keep their place, but an entry that
// is not a list is dropped. For [[1, 2], "x"] one entry remains, and both end point getters then
// return a default offset.
std::vector<std::vector<double>> AnnotationLine::linePoints() const {
  std::vector<std::vector<double>> points;
  const json value = props().value("L", json());
  if (!value.is_array()) return points;
  for (const json& entry : value) {
    if (!entry.is_array()) continue;
    std::vector<double> numbers;
    for (const json& item : entry) numbers.push_back(item.is_number() ? item.get<double>() : 0.0);
    points.push_back(std::move(numbers));
  }
  return points;
}

ui::Offset AnnotationLine::lineStartPoint() const {
  const auto points = linePoints();
  if (points.size() != 2 || points[0].size() < 2) return {};
  return {points[0][0], points[0][1]};
}

ui::Offset AnnotationLine::lineEndPoint() const {
  const auto points = linePoints();
  if (points.size() != 2 || points[1].size() < 2) return {};
  return {points[1][0], points[1][1]};
}

// In points, as the appearance stream wants it; an outline is built in page units, hence the
// factor kUnitsPerPoint wherever a LinePath is made.
double AnnotationLine::thicknessInPoints() const {
  return attributes().thickness().value_or(kDefaultThickness);
}

// Draws the outline as a filled shape: "m" goes to the first point, "l" runs to each later one,
// "h" closes and "f" fills. Colour channels are scaled from 0..255 to 0..1, so pure red is written
// as 1 0 0. The coordinates are relative to the path's enclosing rectangle, which therefore has to
// be the rectangle committed with the stream.
json AnnotationLine::appearanceStream(const LinePath& path, std::uint32_t color, double thicknessInPoints) {
  const ui::Color c(color);
  std::string data = "/GS0 gs " + formatPDFNumber(c.red() / 255.0) + " " + formatPDFNumber(c.green() / 255.0) + " " +
                     formatPDFNumber(c.blue() / 255.0) + " rg " + formatPDFNumber(thicknessInPoints) + " w ";
  const ui::Rect& box = path.enclosedRect();
  bool first = true;
  for (const ui::Offset& point : path.points()) {
    data += pointText(point, box) + (first ? " m " : " l ");
    first = false;
  }
  data += "h f ";
  // The name GS0 has to match the one the data selects with "gs"; it sets normal blending at full
  // opacity.
  return json{{"@type", "stream"},
              {"@data", std::move(data)},
              {"@usingFormSpace", true},
              {"Resources",
               {{"ExtGState",
                 {{"GS0", {{"AIS", false}, {"BM", "/Normal"}, {"CA", 1}, {"Type", "/ExtGState"}, {"ca", 1}}}}}}}};
}

ui::Future<void> AnnotationLine::setLinePoints(ui::Offset start, ui::Offset end) {
  const std::uint32_t color = attributes().color().value_or(0);
  const double thickness = thicknessInPoints();
  // An ending that does not decode draws no heads.
  const EndingAttribute ending = attributes().ending().value_or(EndingAttribute{});
  // The outline learns only whether an end has a head: any style other than none counts as one.
  LinePath path(start, end, thickness * kUnitsPerPoint, ending.start != EndingStyle::none,
                ending.end != EndingStyle::none);
  json delta;
  // Should building the change throw, the error is logged and nothing is altered: path_ is
  // replaced only afterwards, so outline and properties still belong together.
  try {
    delta = json{{"L", linePointsToJson(start, end)},
                 {"rect", rectToJson(path.enclosedRect())},
                 {"AP", {{"N", appearanceStream(path, color, thickness)}}}};
  } catch (const std::exception&) {
    Logger::captureException(std::current_exception(), currentStackTrace());
    co_return;
  }
  path_ = std::move(path);
  // Copied out before the delta is moved away below.
  const json committedRect = delta["rect"];
  // Holds the annotation through the wait, since listeners are notified on it afterwards.
  std::shared_ptr<PDFElement> self = weak_from_this().lock();
  // The appearance is drawn relative to the enclosing rectangle: a line
  // thinner than the smallest element must reach the engine with exactly
  // that rectangle, or its drawing would move off the points.
  ModifyMessage keepRect = [committedRect](json& message) {
    if (message.contains("props") && message["props"].contains("rect"))
      message["props"]["rect"] = committedRect;
  };
  co_await updateAndCommit(std::move(delta), std::move(keepRect));
  // The answer moved the end handles onto the points: the document view
  // places them anew only when told.
  notifyListeners();
}

// Takes over the preferred ending locally, without a commit, before the first drag step draws the
// line. With no preference stored the ending is left alone.
ui::Future<void> AnnotationLine::onWillInsertByUser(ui::Offset, ui::Offset) {
  json ending = annotationPrefs().getValue(*type(), "@ending");
  if (!ending.is_null()) updateLocal(json{{"@ending", std::move(ending)}});
  return ui::Future<void>::fromValue();
}

ui::Future<void> AnnotationLine::onDragWhenInserting(ui::Offset start, ui::Offset current) {
  return setLinePoints(start, current);
}

void AnnotationLine::onAttributeChanged(Attribute attribute) {
  // These three are what the appearance is built from, so a change to one means drawing it again
  // with the same points. Other attributes need no new drawing.
  if (attribute != Attribute::color && attribute != Attribute::thickness && attribute != Attribute::ending) return;
  ui::unawaited(setLinePoints(lineStartPoint(), lineEndPoint()), "AnnotationLine.onAttributeChanged");
}

void AnnotationLine::onMoved(ui::Offset offset) {
  // Both ends shift by the same limited offset, so the line keeps its length and direction at the
  // edge of the bounds.
  const ui::Offset kept = movementWithin(rect(), offset, movementBounds());
  ui::unawaited(setLinePoints(lineStartPoint() + kept, lineEndPoint() + kept), "AnnotationLine.onMoved");
}

bool AnnotationLine::hitTest(ui::Offset pagePoint) const {
  // The rectangle alone would also accept the empty corners beside a slanting line.
  return path_.contains(pagePoint) && rect().contains(pagePoint);
}

std::shared_ptr<DraggableArea> AnnotationLine::makeDraggableArea(const std::string& name, const ui::Rect& rect,
                                                                 double padding) {
  if (name == "move") return std::make_shared<DraggableArea>(page(), name, "Move", DraggableAreaStyle::none, rect);
  if (name == "lineStart" || name == "lineEnd") {
    const ui::Offset at = name == "lineStart" ? lineStartPoint() : lineEndPoint();
    // An empty rectangle at the end point, grown by 6 on each side: an end at (100, 50) gets a
    // handle from (94, 44) to (106, 56).
    return std::make_shared<DraggableArea>(page(), name, "Pointer", DraggableAreaStyle::circleHandle,
                                           ui::Rect{at.dx, at.dy, at.dx, at.dy}.inflate(kEndHandleRadius));
  }
  return Annotation::makeDraggableArea(name, rect, padding);
}

void AnnotationLine::onDragStart(DragSession&) { dragStartPoints_ = {lineStartPoint(), lineEndPoint()}; }

void AnnotationLine::onDragUpdate(DragSession& session) {
  if (!dragStartPoints_) return;
  // Copies, so the remembered points stay as they were and each update starts from them again, not
  // from the last step. A start x of 10 moved by 5 and then by 8 in total ends at 18, not 23.
  auto [start, end] = *dragStartPoints_;
  const std::string& area = session.area().name();
  if (area == "move") {
    // The session keeps the line's box on the paper.
    const ui::Offset moved = session.rect().topLeft() - session.startRect().topLeft();
    start = start + moved;
    end = end + moved;
  } else if (area == "lineStart") {
    start = pointWithin(start, session.delta(), movementBounds());
  } else if (area == "lineEnd") {
    end = pointWithin(end, session.delta(), movementBounds());
  }
  ui::unawaited(setLinePoints(start, end), "AnnotationLine.onDragUpdate");
}

void AnnotationLine::onDragEnd(DragSession& session) {
  // Cleared whether or not a step follows, which makes later updates do nothing until the next
  // start. A drag that ends where it began leaves no undo step.
  const auto recorded = std::exchange(dragStartPoints_, std::nullopt);
  if (!recorded || session.delta() == ui::Offset{}) return;
  pushModifyStep(*recorded);
}

void AnnotationLine::pushModifyStep(std::pair<ui::Offset, ui::Offset> points) {
  std::weak_ptr<PDFElement> weak = weak_from_this();
  editor().undoManager().push("Modify Line", [weak, points] {
    auto line = std::static_pointer_cast<AnnotationLine>(weak.lock());
    // The step holds the line weakly and may outlive it or its store; it then completes at once
    // without a change.
    if (!line || !line->storeAlive() || line->deleted()) return ui::Future<void>::fromValue();
    // Pushed while undoing, this lands on the redo stack, and the other way round.
    line->pushModifyStep({line->lineStartPoint(), line->lineEndPoint()});
    // The current points are recorded just above, before this call replaces them. After a drag
    // from A to B the step holds A: undoing pushes one holding B and then restores A.
    return line->setLinePoints(points.first, points.second);
  });
}

}  // namespace folivra
