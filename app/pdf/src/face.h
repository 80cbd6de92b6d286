#pragma once

#include <memory>
#include <string>

#include "ui/painting/text_style.h"

namespace folivra {

class FaceFamily;

// One font that text can be written in: its full name, the engine's family
// it belongs to and its traits. Its family is the one the face manager
// placed it in; the manager owns both.
class Face {
 public:
  Face(std::string name, std::string familyName, bool bold, bool italic);

  const std::string& name() const { return name_; }
  const std::string& familyName() const { return familyName_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  // Null until the face manager has placed the face.
  std::shared_ptr<const FaceFamily> family() const { return family_.lock(); }
  // "[Arial Bold][B-]".
  std::string toString() const;
  // How the window's text engine finds this face: by its family and its
  // traits. A face's full name ("Helvetica-Bold") names no family there and
  // would be drawn, and measured, in another family's plain face.
  ui::TextStyle textStyle() const;

 private:
  friend class FaceFamilyBuilder;
  std::string name_;
  std::string familyName_;
  bool bold_;
  bool italic_;
  // The manager keeps every family alive; a family holds its faces.
  std::weak_ptr<const FaceFamily> family_;
};

using FacePtr = std::shared_ptr<const Face>;

// The faces of one family for the four combinations of traits, any of
// which may be missing. A single-face family stands for one face only (a
// document's own font, or a plain variant such as a narrow face) and is not
// listed in font menus; only platform families come from the engine's list.
class FaceFamily {
 public:
  FaceFamily(std::string name, bool isSingleFace, bool isPlatform) :
      name_(std::move(name)), isSingleFace_(isSingleFace), isPlatform_(isPlatform) {}

  const std::string& name() const { return name_; }
  bool isSingleFace() const { return isSingleFace_; }
  bool isPlatform() const { return isPlatform_; }
  const FacePtr& regular() const { return regular_; }
  const FacePtr& bold() const { return bold_; }
  const FacePtr& italic() const { return italic_; }
  const FacePtr& boldItalic() const { return boldItalic_; }

  // Families are equal by name.
  bool operator==(const FaceFamily& other) const { return name_ == other.name_; }
  // "[Arial][false] [Arial][--],[Arial Bold][B-],null,null".
  std::string toString() const;

 private:
  friend class FaceFamilyBuilder;
  std::string name_;
  bool isSingleFace_;
  bool isPlatform_;
  FacePtr regular_;
  FacePtr bold_;
  FacePtr italic_;
  FacePtr boldItalic_;
};

using FaceFamilyPtr = std::shared_ptr<const FaceFamily>;

// Places faces into families; only the face manager builds families.
class FaceFamilyBuilder {
 public:
  // A family with `regular` (may be null) as its regular face.
  static std::shared_ptr<FaceFamily> make(std::string name, bool isSingleFace, bool isPlatform,
                                          const std::shared_ptr<Face>& regular);
  // Places `face` in `family`'s slot for its traits: when the slot is empty,
  // or when the face's name begins with the family's name. The face belongs
  // to the family either way.
  static void place(const std::shared_ptr<FaceFamily>& family, const std::shared_ptr<Face>& face);
};

}  // namespace folivra
