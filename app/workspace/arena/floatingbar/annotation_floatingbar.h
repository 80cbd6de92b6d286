#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pdf/src/annotation/annotation.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

// The bar of a selected text markup, stamp, signature, line, ink, square or
// circle annotation: its colour from four dots or the palette, its line's
// thickness and endings where the kind has them, copy and delete. Every
// change goes through the annotation's attribute set, which records the
// undo step and tells the engine.
class AnnotationFloatingbar : public Floatingbar {
 public:
  // Red, yellow, green and blue (ARGB).
  static constexpr std::array<std::uint32_t, 4> kDotColors{0xFFFF5252, 0xFFFDD835, 0xFF4CAF50, 0xFF2196F3};
  // The width of the thickness and ending pads.
  static constexpr double kPadWidth = 220;

  explicit AnnotationFloatingbar(std::shared_ptr<Annotation> annotation);
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<Annotation> annotation;
};

// The row both annotation bars start with: a 4 gap, the four colour dots
// (the one of the annotation's colour checked), an 8 gap, the colour button
// (popup `popupName`), copy and delete. `bar` is the bar's own context.
ui::Widgets annotationBarColorButtons(const std::shared_ptr<Annotation>& annotation, const ui::BuildContext& bar,
                                      const char* popupName);
ui::Widgets annotationBarCopyAndDelete(const std::shared_ptr<Annotation>& annotation);

}  // namespace folivra
