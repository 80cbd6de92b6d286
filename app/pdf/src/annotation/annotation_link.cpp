/*
 * Reads and writes the action a link carries under "A" in its props. The readers go through
 * actionDict() and check the JSON type of each part before using it, so a damaged record gives
 * none or 0 where nlohmann would throw. Both setters return early when the link already has the
 * value. Otherwise changeAction() pushes an undo step holding the old action and then commits the
 * new one.
 */
#include "pdf/src/annotation/annotation_link.h"

#include <cstdint>
#include <limits>

namespace folivra {

using nlohmann::json;

namespace {

// A JSON integer an int holds; a wider one is no such number, rather than
// one cut down to fit.
std::optional<int> intOf(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // Unsigned values need their own check: read as int64_t, 18446744073709551615 would turn into -1
  // and pass the range test below.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(number);
  }
  const std::int64_t number = value.get<std::int64_t>();
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

json AnnotationLink::actionDict() const {
  const auto found = props().find("A");
  return found == props().end() ? json::object() : *found;
}

int AnnotationLink::actionType() const {
  const json action = actionDict();
  if (!action.is_object()) return 0;
  return intOf(action.value("type", json())).value_or(0);
}

std::optional<Destination> AnnotationLink::destination() const {
  const json action = actionDict();
  if (!action.is_object()) {
    logWarn("[link] \"A\" is no object, no destination: " + action.dump());
    return std::nullopt;
  }
  const auto dest = action.find("dest");
  if (dest == action.end()) return std::nullopt;
  const std::optional<int> page = intOf(dest->is_object() ? dest->value("page", json()) : json());
  const json fit = dest->is_object() ? dest->value("fit", json()) : json();
  // A "dest" that is no object has left page and fit null, so it ends here. The value() calls
  // below throw on anything but an object and rely on this.
  if (!page || *page < 0 || !fit.is_boolean()) {
    logWarn("[link] malformed \"dest\", no destination: " + dest->dump());
    return std::nullopt;
  }
  const json x = dest->value("x", json());
  const json y = dest->value("y", json());
  const json zoom = dest->value("zoom", json());
  if (!x.is_number() || !y.is_number() || !zoom.is_number()) return std::nullopt;
  return Destination{*page, {x.get<double>(), y.get<double>()}, zoom.get<double>(), fit.get<bool>()};
}

ui::Future<void> AnnotationLink::setDestination(const Destination& destination) {
  // An absent destination equals no Destination, so a link without one goes on to commit.
  if (this->destination() == destination) return ui::Future<void>::fromValue();
  return changeAction({{"type", 1},
                       {"dest",
                        {{"page", destination.page},
                         {"fit", destination.fit},
                         {"x", destination.offset.dx},
                         {"y", destination.offset.dy},
                         {"zoom", destination.zoom}}}});
}

std::optional<std::string> AnnotationLink::uri() const {
  const json action = actionDict();
  const json uri = action.is_object() ? action.value("uri", json()) : json();
  return uri.is_string() ? std::optional(uri.get<std::string>()) : std::nullopt;
}

ui::Future<void> AnnotationLink::setUri(const std::string& uri) {
  // The type is compared too: an action of another type that happens to hold the same "uri" is
  // still rewritten as type 2.
  if (isWebLink() && this->uri() == uri) return ui::Future<void>::fromValue();
  return changeAction({{"type", 2}, {"uri", uri}});
}

ui::Future<void> AnnotationLink::changeAction(json action) {
  // The old action has to be read before the commit replaces "A", or the undo step would restore
  // the new one.
  pushActionStep(actionDict());
  return updateAndCommit(json{{"A", std::move(action)}});
}

void AnnotationLink::pushActionStep(json action) {
  // A link without an action cannot be given "none" back; its first
  // action goes with the link's own insertion step.
  const int type = action.is_object() ? intOf(action.value("type", json())).value_or(0) : 0;
  if (!storeAlive() || (type != 1 && type != 2)) return;
  std::weak_ptr<PDFElement> weak = weak_from_this();
  // The step holds the link weakly, so the undo history does not keep it alive, and a step whose
  // link has gone or been deleted completes without doing anything.
  editor().undoManager().push("Change " + logTag(), [weak, action = std::move(action)] {
    auto link = std::static_pointer_cast<AnnotationLink>(weak.lock());
    if (!link || !link->storeAlive() || link->deleted()) return ui::Future<void>::fromValue();
    // Pushed while undoing, this lands on the redo stack, and the other way round.
    link->pushActionStep(link->actionDict());
    return link->updateAndCommit(json{{"A", action}});
  });
}

}  // namespace folivra
