#pragma once

#include <optional>
#include <string>

#include "pdf/src/face.h"
#include "ui/painting/color.h"

namespace folivra {

// A text style of a document: a face, a size in points and a fill colour.
// The paragraph editor marks as transient the style it keeps at the caret
// after the user picked a face, size or colour with nothing selected; the
// style registry never does.
class PDFTextStyle {
 public:
  PDFTextStyle(FacePtr face, double fontSize, ui::Color color, bool isTransient = false)
      : face_(std::move(face)), fontSize_(fontSize), color_(color), isTransient_(isTransient) {}

  const FacePtr& face() const { return face_; }
  double fontSize() const { return fontSize_; }
  ui::Color color() const { return color_; }
  bool isTransient() const { return isTransient_; }

  // This style with the given values in place of its own; never transient.
  PDFTextStyle copyWith(std::optional<FacePtr> face = std::nullopt, std::optional<double> fontSize = std::nullopt,
                        std::optional<ui::Color> color = std::nullopt) const {
    return PDFTextStyle(face.value_or(face_), fontSize.value_or(fontSize_), color.value_or(color_));
  }

  // "Helvetica/12".
  std::string toString() const;

 private:
  FacePtr face_;
  double fontSize_;
  ui::Color color_;
  bool isTransient_;
};

}  // namespace folivra
