#pragma once

#include <optional>
#include <string>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/uri.h"

namespace folivra {

// A rectangle with an action ("A"): a place in this document (type 1,
// "dest") or a web address (type 2, "uri"). Setting either replaces the
// whole action.
class AnnotationLink : public Annotation {
 public:
  using Annotation::Annotation;

  // The "dest" of the action, when all five of its fields read. A damaged
  // action (one that is no object, a page that is no integer, a "fit" that
  // is no boolean) is reported and reads as none: the store around it must
  // still load.
  std::optional<Destination> destination() const;
  ui::Future<void> setDestination(const Destination& destination);
  // The action's "uri"; none when it has none.
  std::optional<std::string> uri() const;
  ui::Future<void> setUri(const std::string& uri);
  bool isWebLink() const { return actionType() == 2; }
  // The action's "type"; 0 when absent.
  int actionType() const;

 private:
  // The props' "A"; an empty object without one.
  nlohmann::json actionDict() const;
  // Replaces the action as one undo step.
  ui::Future<void> changeAction(nlohmann::json action);
  // An undo step that gives the link `action` back.
  void pushActionStep(nlohmann::json action);
};

}  // namespace folivra
