#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/src/datetime.h"
#include "pdf/src/annotation/annotation_attribute_set.h"
#include "pdf/src/element.h"

namespace folivra {

class AnnotationBucket;

// Document units per PDF point: the page is laid out at 96 units an inch.
constexpr double kUnitsPerPoint = 4.0 / 3;

// The base of every annotation kind: a page element whose props are the
// engine's annotation record. Kinds override the insertion hooks to take
// their first geometry from the pointer.
class Annotation : public PDFElement {
 public:
  Annotation(ElementTypePtr type, AnnotationBucket& bucket, nlohmann::json props);
  ~Annotation() override;

  AttributeSet& attributes() override { return attributes_; }
  using PDFElement::attributes;
  AnnotationBucket& bucket() const;

  // "Contents"; none when absent.
  std::optional<std::string> contents() const;
  // Commits the text when it differs from the current one.
  ui::Future<void> setContents(const std::string& text);
  // "T"; "" when absent.
  std::string author() const;
  // "M" read as a PDF date; none when absent or unreadable.
  std::optional<LocalDateTime> dateTime() const;
  // The clipboard text: the contents.
  ui::Future<std::optional<std::string>> copy() override;

  // Every entry but "rect" and "Contents" takes effect locally at once;
  // those two only when the engine's reply brings them back.
  ui::Future<void> updateAndCommit(nlohmann::json delta, ModifyMessage modifyMessage = nullptr) override;
  // Stamps the author and the date (and asks for an empty appearance when
  // the kind wants one), locally; with a session, lets the kind take its
  // first geometry from the pointer.
  ui::Future<void> willInsert(InsertSession* session) override;
  virtual bool setupEmptyAP() const { return false; }
  virtual ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current);
  // Follows the pointer while the annotation is being drawn: here its
  // rectangle becomes the one the two points span.
  virtual ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current);
  ui::Future<void> dragWhenInserting(ui::Offset start, ui::Offset current);

  // The paper: an annotation dragged past it would be out of every reader's
  // sight and out of the user's reach.
  ui::Rect movementBounds() const override;

  // "[Ann][Square][101] rect: [10, 20, 110, 120]", for log lines.
  virtual std::string logText() const;

 private:
  AnnotationAttributeSet attributes_;
};

// Square and circle: the base's behaviour as it is. Kinds whose own class
// is not registered are made as this too.
class AnnotationSimple : public Annotation {
 public:
  using Annotation::Annotation;
};

}  // namespace folivra
