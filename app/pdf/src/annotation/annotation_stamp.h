#pragma once

#include <string>

#include "pdf/src/annotation/annotation.h"

namespace folivra {

// A stamp: one of the built-in stamps, whose appearance the application
// writes on every placement and change, or any other (an image stamp, one
// from other software), which keeps the appearance the document has.
class AnnotationStamp : public Annotation {
 public:
  // The name of stamps made from an image file.
  static constexpr const char* kImageStampName = "/FVImageStamp";

  using Annotation::Annotation;

  // "Name"; "SBDraft" when it is missing or no non-empty text.
  std::string iconName() const;
  // Image stamps have the engine set up an empty appearance first.
  bool setupEmptyAP() const override;

  ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current) override;
  ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current) override;
  void onAttributeChanged(Attribute attribute) override;

  // Commits the rectangle, with the built-in appearance when the name is
  // one of the built-in stamps.
  ui::Future<void> updateStamp(const ui::Rect& rect);
};

}  // namespace folivra
