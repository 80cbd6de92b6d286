/*
 * Describes faces and families as text, gives a face its text style, and links the two. A family
 * holds its faces strongly and a face refers back weakly, so they form no ownership cycle.
 */
#include "pdf/src/face.h"

namespace folivra {

namespace {

std::string textOf(const FacePtr& face) { return face ? face->toString() : "null"; }

}  // namespace

Face::Face(std::string name, std::string familyName, bool bold, bool italic)
    : name_(std::move(name)), familyName_(std::move(familyName)), bold_(bold), italic_(italic) {}

std::string Face::toString() const {
  return "[" + name_ + "][" + (bold_ ? "B" : "-") + (italic_ ? "I" : "-") + "]";
}

ui::TextStyle Face::textStyle() const {
  return ui::TextStyle{.fontFamily = familyName_,
                       .fontWeight = bold_ ? ui::FontWeight::bold : ui::FontWeight::normal,
                       .fontStyle = italic_ ? ui::FontStyle::italic : ui::FontStyle::normal};
}

std::string FaceFamily::toString() const {
  return "[" + name_ + "][" + (isSingleFace_ ? "true" : "false") + "] " + textOf(regular_) + "," + textOf(bold_) +
         "," + textOf(italic_) + "," + textOf(boldItalic_);
}

// The face's link does not keep the family alive, so the caller must hold the returned pointer.
std::shared_ptr<FaceFamily> FaceFamilyBuilder::make(std::string name, bool isSingleFace, bool isPlatform,
                                                    const std::shared_ptr<Face>& regular) {
  auto family = std::make_shared<FaceFamily>(std::move(name), isSingleFace, isPlatform);
  family->regular_ = regular;
  if (regular) regular->family_ = family;
  return family;
}

void FaceFamilyBuilder::place(const std::shared_ptr<FaceFamily>& family, const std::shared_ptr<Face>& face) {
  face->family_ = family;
  FacePtr* slot = face->bold() ? (face->italic() ? &family->boldItalic_ : &family->bold_)
                               : (face->italic() ? &family->italic_ : &family->regular_);
  // A matching name displaces whatever is there: in "Arial", "Arial Bold" replaces "Other Bold"
  // but not the reverse. Between two matching names the one placed last stays.
  if (!*slot || face->name().starts_with(family->name())) *slot = face;
}

}  // namespace folivra
