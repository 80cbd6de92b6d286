#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/bucket.h"

namespace folivra {

// What creation does with an empty rectangle: the kind's default size
// centred on its left-top point, or one unit square from its centre.
enum class AnnotationCreateEmptyRectAction { useDefaultSize, onePixel };
// "AnnotationCreateEmptyRectAction.onePixel".
std::string toString(AnnotationCreateEmptyRectAction action);

// A kind's own element class, and the props a new one starts with in place
// of the colour (the free text's text style).
struct AnnotationClass {
  std::function<std::shared_ptr<Annotation>(ElementTypePtr, AnnotationBucket&, nlohmann::json)> make;
  std::function<nlohmann::json()> defaultProps;
};

// The annotations of one page: it decodes the engine's records into their
// kinds' classes and makes new annotations with the kinds' stored defaults.
class AnnotationBucket : public Bucket<Annotation> {
 public:
  struct CreateOptions {
    AnnotationCreateEmptyRectAction emptyRectAction = AnnotationCreateEmptyRectAction::useDefaultSize;
    // Laid over what creation puts in ("rect" included).
    std::optional<nlohmann::json> initialProps;
    // The pointer gesture that draws it: its points give the rectangle.
    InsertSession* session = nullptr;
  };

  // The kinds' classes register here; an unregistered kind is made as an
  // AnnotationSimple.
  static void registerClass(const ElementTypePtr& kind, AnnotationClass annotationClass);

  explicit AnnotationBucket(PDFPage& page);

  // The kind of a record: its "type", or the signature for an ink record
  // marked as one by "@type".
  static ElementTypePtr decodeType(const nlohmann::json& props);
  // None when the kind is not one that is loaded and made.
  std::shared_ptr<Annotation> doDecodeItem(const ElementTypePtr& kind, nlohmann::json props);
  std::shared_ptr<Annotation> createInternal(const ElementTypePtr& kind, nlohmann::json props);

  // Makes an annotation of the kind on this store's page with the kind's
  // defaults and inserts it (with the store's undo step); none when the
  // engine refused it, which leaves nothing behind.
  ui::Future<std::shared_ptr<Annotation>> createAndInsert(ElementTypePtr kind, CreateOptions options);
  // A stamp showing the image file over `rect`.
  ui::Future<std::shared_ptr<Annotation>> insertImageStamp(const std::string& imagePath, const ui::Rect& rect);
  // The session for a press on this page in the editor's current mode.
  std::shared_ptr<InsertSession> createInsertSession();

 protected:
  std::shared_ptr<Annotation> makeElement(const nlohmann::json& record) override;

 private:
  ui::Rect initialRect(const ElementType& kind, const CreateOptions& options) const;
};

}  // namespace folivra
