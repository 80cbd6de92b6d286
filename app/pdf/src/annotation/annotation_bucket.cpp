/*
 * Makes a page's annotation objects, from engine records and for new insertions. Records pass
 * through decodeType and doDecodeItem, new annotations through createAndInsert; both paths meet in
 * createInternal, which picks the class from a registry shared by all buckets. Creation first
 * waits for the preferences, then builds the props in layers, later ones overriding earlier, and
 * inserts last. The insert session for a press depends on the editor's active type.
 */
#include "pdf/src/annotation/annotation_bucket.h"

#include <map>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_ink.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_line.h"
#include "pdf/src/annotation/annotation_link.h"
#include "pdf/src/annotation/annotation_note.h"
#include "pdf/src/annotation/annotation_signature.h"
#include "pdf/src/annotation/annotation_stamp.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "pdf/src/page.h"

namespace folivra {

using nlohmann::json;

namespace {

// Wraps a constructor in the factory form the registry holds, without default props. Kind must
// derive from Annotation and accept the same three constructor arguments.
template <class Kind>
AnnotationClass classOf() {
  return {[](ElementTypePtr type, AnnotationBucket& bucket, json props) -> std::shared_ptr<Annotation> {
            return std::make_shared<Kind>(std::move(type), bucket, std::move(props));
          },
          nullptr};
}

// Keyed by the address of the type object, so a lookup succeeds only with the shared instances of
// AnnotationTypes, not with an equal copy. The map does not own the types. Being built at first
// use, it is ready whenever registerClass is called.
std::map<const ElementType*, AnnotationClass>& registry() {
  static std::map<const ElementType*, AnnotationClass> classes{
      {AnnotationTypes::line().get(), classOf<AnnotationLine>()},
      {AnnotationTypes::ink().get(), classOf<AnnotationInk>()},
      {AnnotationTypes::signature().get(), classOf<AnnotationSignature>()},
      {AnnotationTypes::note().get(), classOf<AnnotationNote>()},
      {AnnotationTypes::highlight().get(), classOf<AnnotationTextMarkup>()},
      {AnnotationTypes::underline().get(), classOf<AnnotationTextMarkup>()},
      {AnnotationTypes::strikeout().get(), classOf<AnnotationTextMarkup>()},
      {AnnotationTypes::link().get(), classOf<AnnotationLink>()},
      {AnnotationTypes::stamp().get(), classOf<AnnotationStamp>()},
      {AnnotationTypes::text().get(), {classOf<AnnotationText>().make, &AnnotationText::buildDefaultProps}},
  };
  return classes;
}

// The pointer stays valid when other kinds are registered, as std::map does not move its entries;
// registering the same kind again changes what it points to.
const AnnotationClass* registered(const ElementType& kind) {
  auto found = registry().find(&kind);
  return found == registry().end() ? nullptr : &found->second;
}

bool takesThickness(const ElementTypePtr& kind) {
  return kind == AnnotationTypes::square() || kind == AnnotationTypes::circle() || kind == AnnotationTypes::line() ||
         kind == AnnotationTypes::ink() || kind == AnnotationTypes::signature();
}

}  // namespace

std::string toString(AnnotationCreateEmptyRectAction action) {
  return action == AnnotationCreateEmptyRectAction::onePixel ? "AnnotationCreateEmptyRectAction.onePixel"
                                                             : "AnnotationCreateEmptyRectAction.useDefaultSize";
}

void AnnotationBucket::registerClass(const ElementTypePtr& kind, AnnotationClass annotationClass) {
  // Replaces an earlier entry for the kind and affects only annotations made afterwards. An entry
  // with an empty make falls back to AnnotationSimple.
  registry()[kind.get()] = std::move(annotationClass);
}

AnnotationBucket::AnnotationBucket(PDFPage& page) : Bucket<Annotation>(page, kAnnotationDomain) {}

ElementTypePtr AnnotationBucket::decodeType(const json& props) {
  // value() throws on anything but an object, so other JSON is turned into a null type first. A
  // type that is missing or not a string is looked up as "".
  const json type = props.is_object() ? props.value("type", json()) : json();
  ElementTypePtr kind = AnnotationType::from(type.is_string() ? type.get<std::string>() : std::string());
  if (kind == AnnotationTypes::ink() && props.value("@type", json()) == AnnotationTypes::signature()->type)
    return AnnotationTypes::signature();
  return kind;
}

std::shared_ptr<Annotation> AnnotationBucket::doDecodeItem(const ElementTypePtr& kind, json props) {
  // This filter applies to records only; createAndInsert goes straight to createInternal, which
  // dereferences the kind and so needs one that is not null.
  if (!kind || !AnnotationType::supported(*kind)) return nullptr;
  return createInternal(kind, std::move(props));
}

std::shared_ptr<Annotation> AnnotationBucket::createInternal(const ElementTypePtr& kind, json props) {
  if (const AnnotationClass* own = registered(*kind); own && own->make) return own->make(kind, *this, std::move(props));
  return std::make_shared<AnnotationSimple>(kind, *this, std::move(props));
}

std::shared_ptr<Annotation> AnnotationBucket::makeElement(const json& record) {
  return doDecodeItem(decodeType(record), record);
}

// A rectangle counts as empty when either side is zero. A drag from (50, 40) to (50, 90) has no
// width: onePixel gives a unit square at its centre (50, 65), while a default size of 100 by 60 is
// centred on (50, 40), giving 0, 10, 100, 70. Without a session the start is the zero rectangle,
// so the default size lies around the page origin unless initialProps brings a "rect".
ui::Rect AnnotationBucket::initialRect(const ElementType& kind, const CreateOptions& options) const {
  const ui::Rect rect =
      options.session ? spannedRect(options.session->startPosition(), options.session->currentPosition()) : ui::Rect{};
  if (rect.left < rect.right && rect.top < rect.bottom) return rect;
  if (options.emptyRectAction == AnnotationCreateEmptyRectAction::onePixel) {
    const ui::Offset centre = rect.center();
    return ui::Rect::fromLTWH(centre.dx, centre.dy, 1, 1);
  }
  const ui::Size size = AnnotationPrefs::getInsertDefaultSize(kind, page());
  return ui::Rect::fromCenter(rect.topLeft(), size.width, size.height);
}

ui::Future<std::shared_ptr<Annotation>> AnnotationBucket::createAndInsert(ElementTypePtr kind, CreateOptions options) {
  // Taken before the wait, because the bucket may be destroyed while the preferences load; its
  // members must not be touched until this has been checked. The kind and options are held by
  // value, but options.session is a bare pointer that the caller must keep alive until the
  // insertion ends.
  std::weak_ptr<int> alive = lifetime();
  AnnotationPrefs& prefs = annotationPrefs();
  co_await prefs.ensureLoaded();
  if (alive.expired()) co_return nullptr;

  json props{{"type", kind->type}, {"rect", rectToJson(initialRect(*kind, options))}};
  // Free text starts from its class's own props instead of a stored colour, and a link gets
  // neither.
  if (kind == AnnotationTypes::text()) {
    const AnnotationClass* own = registered(*kind);
    if (own && own->defaultProps) props.update(own->defaultProps());
  } else if (kind != AnnotationTypes::link()) {
    // A null preference leaves the key out altogether, so the props never carry an explicit null
    // from here.
    if (json color = prefs.getCreationValue(*kind, "C"); !color.is_null()) props["C"] = std::move(color);
  }
  if (takesThickness(kind)) {
    if (json thickness = prefs.getCreationValue(*kind, "@thickness"); !thickness.is_null()) props["@thickness"] = std::move(thickness);
  }
  // Comes last so that the caller's entries win over the rectangle and every default above. A
  // "type" given here would change the props but not the class, which follows the kind.
  if (options.initialProps && options.initialProps->is_object()) props.update(*options.initialProps);

  std::shared_ptr<Annotation> annotation = createInternal(kind, std::move(props));
  // A refused insertion leaves no element behind: callers must not go on
  // shaping, selecting or recording one.
  if (!co_await insert(annotation, options.session)) co_return nullptr;
  // Only local variables are used after the second wait, so the bucket's lifetime needs no further
  // test.
  co_return annotation;
}

ui::Future<std::shared_ptr<Annotation>> AnnotationBucket::insertImageStamp(const std::string& imagePath,
                                                                           const ui::Rect& rect) {
  // With no session, creation first computes a default rectangle, which the "rect" here then
  // replaces. The path is copied into the props before this returns, so the caller's string need
  // not outlive the call.
  CreateOptions options;
  options.initialProps = json{{"rect", rectToJson(rect)}, {"@image", imagePath}, {"Name", AnnotationStamp::kImageStampName}};
  return createAndInsert(AnnotationTypes::stamp(), std::move(options));
}

std::shared_ptr<InsertSession> AnnotationBucket::createInsertSession() {
  // The mode is read at the moment of the call, so a session keeps its class if the mode changes
  // later.
  if (editor().mode().activeType() == AnnotationTypes::text()) return std::make_shared<FreeTextInsertSession>(*this);
  return std::make_shared<AnnotationInsertSession>(*this);
}

}  // namespace folivra
