#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_commands.h"

namespace folivra {

// The engine handler names of the two element domains.
inline constexpr std::string_view kAnnotationDomain = "ANNOTATION";
inline constexpr std::string_view kContentDomain = "CONTENT";

// The descriptor of one kind of page element. Each kind is one object for
// the whole run, compared by identity; its label is taken from the language
// in force when the kind is first used.
struct ElementType {
  std::string type;  // the engine's name of the kind, "Highlight"
  std::string label;
  std::string icon;  // "" for kinds without a tool
  std::optional<std::string> activeIcon;
  IntentPtr intent;  // selects the kind as the active tool
  std::string domain;  // kAnnotationDomain or kContentDomain
};
using ElementTypePtr = std::shared_ptr<const ElementType>;

namespace AnnotationTypes {
const ElementTypePtr& highlight();
const ElementTypePtr& underline();
const ElementTypePtr& strikeout();
const ElementTypePtr& square();
const ElementTypePtr& circle();
const ElementTypePtr& line();
const ElementTypePtr& ink();
const ElementTypePtr& text();  // free text
const ElementTypePtr& note();
const ElementTypePtr& link();
const ElementTypePtr& signature();
const ElementTypePtr& stamp();
const ElementTypePtr& popup();
// A tool that makes nothing: it deletes the pen strokes it is pressed or dragged over.
const ElementTypePtr& eraser();
// The twelve kinds that are loaded and made, popup left out; a new list each call.
std::vector<ElementTypePtr> supported();
}  // namespace AnnotationTypes

namespace ContentTypes {
const ElementTypePtr& text();
const ElementTypePtr& image();
const ElementTypePtr& redact();
std::vector<ElementTypePtr> all();
}  // namespace ContentTypes

namespace AnnotationType {
// The supported kind of that engine type (exact match); otherwise a new
// placeholder labelled "UN-SUPPORTED" that is no supported kind.
ElementTypePtr from(std::string_view type);
bool supported(const ElementType& kind);
bool isTextMarkup(const ElementType& kind);
}  // namespace AnnotationType

namespace ContentType {
// The content kind of that engine type; null for any other text.
ElementTypePtr from(std::string_view type);
}  // namespace ContentType

}  // namespace folivra
