/*
 * Gives annotation kinds their common behaviour: reading text, author and date from the JSON
 * props, committing edits and preparing a new annotation for insertion. The readers cache nothing
 * and look into the props on each call. An edit passes through updateAndCommit, which changes most
 * entries locally before it waits for the base class to commit the whole delta.
 */
#include "pdf/src/annotation/annotation.h"

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/page.h"
#include "prefs.h"

namespace folivra {

using nlohmann::json;

// The base has already moved from the parameter when attributes_ is built, so the attribute set
// must read this->props(), the element's own.
Annotation::Annotation(ElementTypePtr type, AnnotationBucket& bucket, json props)
    : PDFElement(type, bucket, std::move(props)), attributes_(type, PropSource(this->props())) {
  ownAttributes(attributes_);
}

Annotation::~Annotation() = default;

// The unchecked cast relies on the constructor, which accepts only an AnnotationBucket.
AnnotationBucket& Annotation::bucket() const { return static_cast<AnnotationBucket&>(PDFElement::bucket()); }

std::optional<std::string> Annotation::contents() const {
  auto found = props().find("Contents");
  if (found == props().end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

ui::Future<void> Annotation::setContents(const std::string& text) {
  // Absent contents differ from empty ones: setting "" where there is no "Contents" still commits.
  if (contents() == text) return ui::Future<void>::fromValue();
  return updateAndCommit(json{{"Contents", text}});
}

std::string Annotation::author() const {
  auto found = props().find("T");
  return found != props().end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<LocalDateTime> Annotation::dateTime() const {
  auto found = props().find("M");
  if (found == props().end() || !found->is_string()) return std::nullopt;
  return tryParsePDFDate(found->get<std::string>());
}

ui::Future<std::optional<std::string>> Annotation::copy() {
  return ui::Future<std::optional<std::string>>::fromValue(contents());
}

ui::Future<void> Annotation::updateAndCommit(json delta, ModifyMessage modifyMessage) {
  if (delta.is_object()) {
    // Only the copy loses the two keys; the commit below still sends the full delta. With {"C": 5,
    // "Contents": "a"}, C changes now and both are sent.
    json local = delta;
    local.erase("rect");
    local.erase("Contents");
    updateLocal(local);
  }
  // Holds the element across the wait, during which its store may drop it. The store can go as
  // well, so storeAlive() is tested before page() is used.
  std::shared_ptr<PDFElement> self = weak_from_this().lock();
  const std::optional<std::string> before = contents();
  co_await PDFElement::updateAndCommit(std::move(delta), std::move(modifyMessage));
  // Contents take effect with the reply, after the edit that typed them has
  // ended and the lists that show them have redrawn: they are told again.
  if (self && storeAlive() && contents() != before) page().document().onAnnotationsChanged(page());
}

ui::Future<void> Annotation::willInsert(InsertSession* session) {
  json stamped{{"T", Prefs::instance().author()}, {"M", toPDFDate(LocalDateTime::now())}};
  // The stamps are applied before the kind's hook runs, so the hook finds them in the props.
  if (setupEmptyAP()) stamped["@setupEmptyAP"] = true;
  updateLocal(stamped);
  if (session) co_await onWillInsertByUser(session->startPosition(), session->currentPosition());
}

ui::Future<void> Annotation::onWillInsertByUser(ui::Offset, ui::Offset) { return ui::Future<void>::fromValue(); }

ui::Future<void> Annotation::onDragWhenInserting(ui::Offset start, ui::Offset current) {
  return setRect(spannedRect(start, current));
}

ui::Future<void> Annotation::dragWhenInserting(ui::Offset start, ui::Offset current) {
  co_await onDragWhenInserting(start, current);
}

ui::Rect Annotation::movementBounds() const { return page().paperRect(); }

std::string Annotation::logText() const {
  return "[Ann][" + type()->type + "][" + std::to_string(id()) + "] rect: " + folivra::toString(rect());
}

}  // namespace folivra
