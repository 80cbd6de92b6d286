#include "pdf/src/annotation/annotation_ink.h"

namespace folivra {

using nlohmann::json;

AnnotationInk::AnnotationInk(ElementTypePtr type, AnnotationBucket& bucket, json props)
    : Annotation(std::move(type), bucket, std::move(props)) {
  if (auto found = this->props().find("InkList"); found != this->props().end()) unpackPaths(*found);
}

void AnnotationInk::unpackPaths(const json& inkList) {
  if (!inkList.is_array()) return;
  strokes_.clear();
  for (const json& item : inkList) {
    if (!item.is_array()) continue;
    Stroke& stroke = strokes_.emplace_back();
    for (const json& point : item) {
      if (point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number())
        stroke.push_back({point[0].get<double>(), point[1].get<double>()});
    }
  }
}

ui::Future<void> AnnotationInk::onWillInsertByUser(ui::Offset start, ui::Offset current) {
  strokes_ = {Stroke{start}};
  if (current != start) strokes_.back().push_back(current);
  return ui::Future<void>::fromValue();
}

ui::Future<void> AnnotationInk::onDragWhenInserting(ui::Offset, ui::Offset current) {
  if (strokes_.empty()) strokes_.emplace_back();
  strokes_.back().push_back(current);
  return updateInkList();
}

ui::Future<void> AnnotationInk::updateInkList() {
  // Made relative to their box and scaled back into it: the page points,
  // through the one form that signatures are placed with too. The engine
  // derives the rectangle.
  const ui::Rect box = boundingBoxOf(strokes_);
  return updateAndCommit(json{{"InkList", PathList::fromRawPoints(strokes_, box).buildInkList(box)}});
}

}  // namespace folivra
