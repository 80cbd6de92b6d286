#pragma once

#include <vector>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/path_list.h"

namespace folivra {

// Freehand drawing: strokes of page points, which the engine draws in the
// annotation's colour and width. While it is drawn, every pointer move adds
// a point and commits the whole ink list.
class AnnotationInk : public Annotation {
 public:
  // Reads the strokes of "InkList" when the props hold one.
  AnnotationInk(ElementTypePtr type, AnnotationBucket& bucket, nlohmann::json props);

  const std::vector<Stroke>& strokes() const { return strokes_; }

  ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current) override;
  ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current) override;

 private:
  // Every list item of "InkList" starts a stroke; its items that are two
  // numbers are its points. Anything but a list changes nothing.
  void unpackPaths(const nlohmann::json& inkList);
  ui::Future<void> updateInkList();

  std::vector<Stroke> strokes_;
};

}  // namespace folivra
