// The "ANNOTATION" element store of a document connection: records,
// insertion, changes, deletion and undeletion, and markup snippets.

#include <algorithm>
#include <array>

#include "annotation_records.h"
#include "document_connection.h"

namespace zelk {
namespace {

// The domain that sets annotations apart from other elements in elements_; annotationMessage()
// answers an id from another domain as not found.
constexpr const char* kAnnotations = "ANNOTATION";

// Keys the application keeps on an element for the session; they are not
// written into the PDF.
constexpr std::array<const char*, 4> kSessionKeys = {"@textMetrics", "@paragraph", "beginningStyle", "alignment"};
// Large keys a reply may leave out when they were taken as they came.
constexpr std::array<const char*, 3> kLargeKeys = {"AP", "@paragraph", "InkList"};

// Session values are written last, so where a key is in both the record and the session, the reply
// shows the session's value.
Json recordWithSession(const ElementStore::Element& element) {
  Json record = {{"id", element.id}};
  for (const auto& [key, value] : element.record.items()) record[key] = value;
  for (const auto& [key, value] : element.session.items()) record[key] = value;
  return record;
}

// Touches just the keys that `props` holds: one left out keeps its earlier session value, and one
// given as null is stored as null.
void keepSessionKeys(ElementStore::Element& element, const Json& props) {
  for (const char* key : kSessionKeys) {
    if (props.contains(key)) element.session[key] = props[key];
  }
}

}  // namespace

// Turns the application's page id into a position in pageIds_. With ids 4, 5 and 6, the id 5 gives
// index 1.
std::optional<int> DocumentConnection::pageIndexOf(const Json& body) {
  const auto pageId = numberField(body, "pageId");
  if (!pageId) return std::nullopt;
  const auto it = std::find(pageIds_.begin(), pageIds_.end(), static_cast<int64_t>(*pageId));
  // The cast above cuts off a fraction, so 5.5 finds page 5; comparing the whole id with the
  // number given turns it away.
  if (it == pageIds_.end() || static_cast<double>(*it) != *pageId) return std::nullopt;
  return static_cast<int>(it - pageIds_.begin());
}

// Settles the page first, then the element, then whether it is deleted, so the handlers below
// receive an annotation that belongs to the page named in the message.
void DocumentConnection::annotationMessage(const Message& message) {
  const std::string& name = message.name;
  if (!message.body.contains("pageId") || !numberField(message.body, "pageId")) {
    return fail(message, kMalformed, "\"pageId\" is missing");
  }
  const auto pageIndex = pageIndexOf(message.body);
  if (!pageIndex) return fail(message, kNotFound, "no such page");
  if (name == "/Load") return annotationLoad(message, *pageIndex);
  if (name == "/Insert") return annotationInsert(message, *pageIndex);
  if (name == "/Update" || name == "/Delete" || name == "/Undelete" || name == "/GetContextSnippets") {
    const auto id = numberField(message.body, "id");
    if (!id) return fail(message, kMalformed, "\"id\" is missing");
    ElementStore::Element* element = elements_.find(static_cast<int64_t>(*id));
    if (!element) {
      // The page's annotations may not have their ids yet.
      annotationRecords(*pageIndex);
      element = elements_.find(static_cast<int64_t>(*id));
    }
    // An id must match in domain, page and exact value: 12.7 is looked up as 12 and refused here,
    // as is an annotation of another page.
    if (!element || element->domain != kAnnotations || element->pageIndex != *pageIndex ||
        static_cast<double>(element->id) != *id) {
      return fail(message, kNotFound, "no such annotation");
    }
    // Has to stand before the check for deleted elements, since a deleted one is what it works on.
    if (name == "/Undelete") return annotationUndelete(message, *element);
    if (element->deleted) return fail(message, kNotFound, "the annotation was deleted");
    if (name == "/Update") return annotationUpdate(message, *element);
    if (name == "/Delete") return annotationDelete(message, *element);
    // "/GetContextSnippets" is the one name of the outer condition still left here.
    return contextSnippets(message, *element);
  }
  fail(message, kUnknownMessage, "unknown annotation message: " + name);
}

// Reads the page's annotations from the file and brings their elements in elements_ up to date.
// The file's lock covers the reading alone. The pointers returned are gathered across further
// elementFor() calls, so this relies on the store not moving its elements as it grows.
std::vector<ElementStore::Element*> DocumentConnection::annotationRecords(int pageIndex) {
  std::vector<AnnotationRecord> records;
  {
    auto lock = file_->lock();
    records = readAnnotations(*file_, pageIndex);
  }
  std::vector<ElementStore::Element*> elements;
  for (AnnotationRecord& record : records) {
    ElementStore::Element& element = elements_.elementFor(kAnnotations, record.object, pageIndex);
    // An annotation the page lists is present, whatever mark an earlier deletion left on its
    // element.
    elements_.setDeleted(element, false);
    element.record = std::move(record.props);
    elements.push_back(&element);
  }
  return elements;
}

void DocumentConnection::annotationLoad(const Message& message, int pageIndex) {
  const auto elements = annotationRecords(pageIndex);
  replyRecords(message, elements, "no such annotation");
}

// With an "id" the reply holds that one record, without it the records of the whole list, in an
// array both times. An empty list is a valid answer, but an id that is not in it fails with
// `notFound`.
void DocumentConnection::replyRecords(const Message& message, const std::vector<ElementStore::Element*>& elements,
                                      const char* notFound) {
  Json data = Json::array();
  if (message.body.contains("id")) {
    const auto id = numberField(message.body, "id");
    if (!id) return fail(message, kMalformed, "malformed \"id\"");
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [&](const auto* e) { return static_cast<double>(e->id) == *id; });
    if (found == elements.end()) return fail(message, kNotFound, notFound);
    data.push_back(recordWithSession(**found));
  } else {
    for (const auto* element : elements) data.push_back(recordWithSession(*element));
  }
  reply(message, {{"data", std::move(data)}});
}

// `selection` is either a boolean or an object with "start" and "end". False gives no value, true
// takes the text the user has selected on this page, and the two points mark the text between
// them. `nothingSelected` tells a missing selection apart from false, as both can return no value,
// so callers test the flag first.
std::optional<MarkedText> DocumentConnection::markedText(const Json& selection, int pageIndex, bool& nothingSelected) {
  nothingSelected = false;
  const auto facts = pageFacts(pageIndex);
  if (selection.is_boolean()) {
    if (!selection.get<bool>()) return std::nullopt;
    const auto piece = selection_.pieceOn(pageIndex, pageSource());
    if (!facts || !piece) {
      nothingSelected = true;
      return std::nullopt;
    }
    MarkedText marked{facts->highlight(piece->from, piece->to), piece->from};
    // A selection that touches the page but yields no areas counts as none. With explicit points,
    // empty areas are returned without setting the flag.
    if (marked.areas.empty()) nothingSelected = true;
    return marked;
  }
  // Reading a missing key from a constant Json is undefined, so the form has to be settled before
  // this; both callers run checkAnnotationProps() first.
  const Point start = pointOf(selection["start"]), end = pointOf(selection["end"]);
  MarkedText marked;
  if (!facts) return marked;
  marked.start = facts->fromPageSpace(start);
  marked.areas = facts->highlight(marked.start, facts->fromPageSpace(end));
  return marked;
}

Point DocumentConnection::pointOf(const Json& point) { return {point[0].get<double>(), point[1].get<double>()}; }

// A change went through: the record read back, the document dirty, the
// page drawn anew.
void DocumentConnection::annotationChanged(ElementStore::Element& element) {
  std::optional<Json> record;
  {
    auto lock = file_->lock();
    // The block gives up the lock before setDirty(), which takes it again in readPrivately().
    record = readAnnotation(*file_, element.pageIndex, element.object);
  }
  // If nothing can be read back, the old record stays, and the page is still marked changed and
  // redrawn.
  if (record) element.record = std::move(*record);
  setDirty(true);
  invalidatePage(element.pageIndex);
}

// Checks everything that can be checked before the file is touched, so a refused request changes
// nothing. The element gets its session keys before the reply is built, since recordWithSession()
// reads them from there.
void DocumentConnection::annotationInsert(const Message& message, int pageIndex) {
  const auto props = message.body.find("props");
  if (props == message.body.end() || !props->is_object()) return fail(message, kMalformed, "\"props\" is missing");
  // The type in "props" wins, then "_activeType" of the message; with neither it is empty and goes
  // to the check as such.
  std::string type = textField(*props, "type").value_or(textField(message.body, "_activeType").value_or(""));
  // From here on it is handled as ink; `props` itself still holds the type that was sent.
  if (type == "FVSignature") type = "Ink";
  const int pageCount = static_cast<int>(pageIds_.size());
  if (auto check = checkAnnotationProps(type, *props, pageCount, true); !check.ok()) {
    return fail(message, check.code, check.error);
  }
  std::optional<MarkedText> marked;
  if (isMarkup(type)) {
    bool nothingSelected = false;
    // A missing "@selection" counts as true, that is, the user's own selection.
    marked = markedText(props->value("@selection", Json(true)), pageIndex, nothingSelected);
    if (nothingSelected) return fail(message, kWrongState, "no text is selected on the page");
    // Reached for a "@selection" of false: a markup is passed on with an empty MarkedText, whereas
    // other types are passed on with none.
    if (!marked) marked = MarkedText{};
  }
  AnnotationOutcome outcome;
  int object;
  {
    auto lock = file_->lock();
    object = insertAnnotation(*file_, pageIndex, type, *props, marked, outcome);
  }
  // An object number of 0 means that nothing was inserted, and `outcome` then holds the reason.
  if (!object) return fail(message, outcome.code, outcome.error);
  ElementStore::Element& element = elements_.elementFor(kAnnotations, object, pageIndex);
  keepSessionKeys(element, *props);
  annotationChanged(element);
  reply(message, {{"data", {{"props", recordWithSession(element)}}}});
}

// The type comes from the stored record, so the checks follow what the annotation is, and a
// message may repeat that type but not change it.
void DocumentConnection::annotationUpdate(const Message& message, ElementStore::Element& element) {
  const auto props = message.body.find("props");
  if (props == message.body.end() || !props->is_object()) return fail(message, kMalformed, "\"props\" is missing");
  const std::string type = element.record.value("type", "");
  if (auto given = textField(*props, "type"); given && *given != type) {
    return fail(message, kMalformed, "an annotation keeps its type");
  }
  if (auto check = checkAnnotationProps(type, *props, static_cast<int>(pageIds_.size()), false); !check.ok()) {
    return fail(message, check.code, check.error);
  }
  std::optional<MarkedText> marked;
  // Unlike on insertion, a missing "@selection" does not fall back to the user's selection:
  // `marked` stays unset, as it does for false.
  if (isMarkup(type) && props->contains("@selection")) {
    bool nothingSelected = false;
    marked = markedText((*props)["@selection"], element.pageIndex, nothingSelected);
    if (nothingSelected) return fail(message, kWrongState, "no text is selected on the page");
  }
  AnnotationOutcome outcome;
  {
    auto lock = file_->lock();
    outcome = updateAnnotation(*file_, element.pageIndex, element.object, *props, marked);
  }
  if (!outcome.ok()) return fail(message, outcome.code, outcome.error);
  keepSessionKeys(element, *props);
  annotationChanged(element);
  // Every key taken, with the value now in effect, and what the kind derives.
  Json echo = Json::object();
  for (const auto& [key, value] : props->items()) {
    if (std::find(kLargeKeys.begin(), kLargeKeys.end(), key) != kLargeKeys.end()) continue;
    // annotationChanged() has just read the record back, so the echo can differ from what was
    // sent. A key found in neither place is left out.
    if (element.record.contains(key)) echo[key] = element.record[key];
    else if (element.session.contains(key)) echo[key] = element.session[key];
  }
  echo["rect"] = element.record["rect"];
  if (isMarkup(type)) echo["@rects"] = element.record["@rects"];
  reply(message, {{"data", {{"props", std::move(echo)}}}});
}

// Removes the annotation together with the replies that removeAnnotation() reports, and marks
// their elements deleted too. The elements stay in the store, so their ids remain usable for
// "/Undelete".
void DocumentConnection::annotationDelete(const Message& message, ElementStore::Element& element) {
  bool removed;
  std::vector<int> replies;
  {
    auto lock = file_->lock();
    // annotsPlaces is filled here and handed back to restoreAnnotation() later, so it has to stay
    // with the element in between.
    removed = removeAnnotation(*file_, element.pageIndex, element.object, &replies, &element.annotsPlaces);
  }
  if (!removed) return fail(message, kNotFound, "no such annotation");
  deletedAnnotations_.insert(element.object);
  elements_.setDeleted(element, true);
  for (int reply : replies) elements_.setDeleted(elements_.elementFor(element.domain, reply, element.pageIndex), true);
  // Done directly and not through annotationChanged(), as there is no record left to read back.
  setDirty(true);
  invalidatePage(element.pageIndex);
  reply(message);
}

// Reverses annotationDelete() step by step, replies included. The document stays dirty afterwards,
// because annotationChanged() marks it as changed once more.
void DocumentConnection::annotationUndelete(const Message& message, ElementStore::Element& element) {
  if (!element.deleted) return fail(message, kWrongState, "the annotation is not deleted");
  bool restored;
  std::vector<int> replies;
  {
    auto lock = file_->lock();
    restored = restoreAnnotation(*file_, element.pageIndex, element.object, &replies, element.annotsPlaces);
  }
  if (!restored) return fail(message, kFailed, "the annotation could not be restored");
  deletedAnnotations_.erase(element.object);
  elements_.setDeleted(element, false);
  for (int reply : replies) elements_.setDeleted(elements_.elementFor(element.domain, reply, element.pageIndex), false);
  annotationChanged(element);
  reply(message);
}

void DocumentConnection::contextSnippets(const Message& message, ElementStore::Element& element) {
  const auto contextLength = intField(message.body, "maxContextLength", 0, 100000).value_or(50);
  // Empty strings are a valid answer, given when the page has no facts, the record has no
  // "@rects", or no glyph is covered.
  Json snippets = {{"pre", ""}, {"curr", ""}, {"post", ""}};
  const auto facts = pageFacts(element.pageIndex);
  const auto rects = element.record.find("@rects");
  if (facts && rects != element.record.end() && !rects->empty()) {
    std::vector<Rect> areas;
    for (const Json& r : *rects) {
      // A rectangle is stored as two corners in page space. They are converted one by one and then
      // turned into a size: converted corners (10, 20) and (110, 32) give a width of 100 and a
      // height of 12.
      const Point a = facts->fromPageSpace(pointOf({r[0], r[1]})), b = facts->fromPageSpace(pointOf({r[2], r[3]}));
      areas.push_back({a.x, a.y, b.x - a.x, b.y - a.y});
    }
    // A glyph belongs to the markup when its middle lies in one of its areas.
    auto covered = [&](const Rect& box) {
      const double x = box.x + box.width / 2, y = box.y + box.height / 2;
      // Edges count as inside: a glyph at x 10 with width 6 has its middle at 13 and still belongs
      // to an area that ends at 13.
      return std::any_of(areas.begin(), areas.end(),
                         [&](const Rect& a) { return x >= a.x && x <= a.right() && y >= a.y && y <= a.bottom(); });
    };
    const PageCharacters characters = facts->characters();
    if (auto span = characters.span(covered)) {
      const TextSnippet snippet = characters.snippet(span->first, span->second, static_cast<size_t>(contextLength));
      snippets = {{"pre", snippet.pre}, {"curr", snippet.text}, {"post", snippet.post}};
    }
  }
  reply(message, {{"snippets", std::move(snippets)}});
}

}  // namespace zelk
