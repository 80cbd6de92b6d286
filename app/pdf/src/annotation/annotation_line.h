#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/line_path.h"

namespace folivra {

// A straight line with optional open arrow heads. The line draws itself:
// every change of its points, colour, thickness or endings commits the
// points ("L"), the rectangle enclosing its outline and an appearance that
// fills that outline, together.
class AnnotationLine : public Annotation {
 public:
  // A record without a thickness reads as 1 pt, and an "L" entry of fewer
  // than two numbers as (0, 0): a damaged record still loads.
  AnnotationLine(ElementTypePtr type, AnnotationBucket& bucket, nlohmann::json props);

  const LinePath& path() const { return path_; }
  // The two entries of "L" as points; both (0, 0) unless it holds exactly two.
  ui::Offset lineStartPoint() const;
  ui::Offset lineEndPoint() const;

  // Rebuilds the outline for the points with the current colour, thickness
  // and endings, and commits "L", "rect" and "AP" as one update. A NaN
  // point is reported and nothing is sent.
  ui::Future<void> setLinePoints(ui::Offset start, ui::Offset end);

  // The normal appearance that fills `path` in the colour (its alpha is the
  // annotation's own "C" business), the thickness given in points.
  static nlohmann::json appearanceStream(const LinePath& path, std::uint32_t color, double thicknessInPoints);

  ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current) override;
  ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current) override;
  void onAttributeChanged(Attribute attribute) override;
  void onMoved(ui::Offset offset) override;
  bool hitTest(ui::Offset pagePoint) const override;

  std::vector<std::string> draggableHandleNames() const override { return {"lineStart", "lineEnd"}; }
  std::shared_ptr<DraggableArea> makeDraggableArea(const std::string& name, const ui::Rect& rect,
                                                   double padding) override;
  void onDragStart(DragSession& session) override;
  void onDragUpdate(DragSession& session) override;
  void onDragEnd(DragSession& session) override;

 private:
  // The points "L" holds; an entry's items that are no numbers read as 0.
  std::vector<std::vector<double>> linePoints() const;
  double thicknessInPoints() const;
  // A "Modify Line" step that sets `points` back and pushes its own inverse.
  void pushModifyStep(std::pair<ui::Offset, ui::Offset> points);

  LinePath path_;
  // Where the points were when the current drag began.
  std::optional<std::pair<ui::Offset, ui::Offset>> dragStartPoints_;
};

}  // namespace folivra
