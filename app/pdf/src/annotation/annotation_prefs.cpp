/*
 * Supplies the default values and insertion sizes of new annotations. The constructor hands the
 * tables fallback() and presets() to ElementPrefs, and getCreationValue() returns to the same
 * tables when a stored value fails engineTakes(). The size functions compare kinds by address, so
 * they need the shared AnnotationTypes objects; a copy with the same type string would fall
 * through to the general sizes.
 */
#include "pdf/src/annotation/annotation_prefs.h"

#include <cstdint>
#include <string>

#include "pdf/src/annotation/annotation_attribute_set.h"
#include "pdf/src/page.h"
#include "system.h"

namespace folivra {

using nlohmann::json;

namespace {

// Held by pointer so that resetForTesting() can drop it and the next instance() builds a new one.
// References taken before a reset dangle.
std::unique_ptr<AnnotationPrefs>& thePrefs() {
  static std::unique_ptr<AnnotationPrefs> prefs;
  return prefs;
}

json fallback() {
  return json{{"C", AnnotationPrefs::kRed}, {"@thickness", 3.0}, {"@ending", json::array({"None", "OpenArrow"})}};
}

json presets() {
  return json{
      {AnnotationTypes::highlight()->type, {{"C", AnnotationPrefs::kYellow}}},
      {AnnotationTypes::note()->type, {{"C", AnnotationPrefs::kYellow}}},
      {AnnotationTypes::stamp()->type, {{"Name", "SBDraft"}}},
      {AnnotationTypes::text()->type, {{"@textMetrics", {{"face", "Helvetica"}, {"fontSize", 14.0}, {"align", "left"}}}}},
  };
}

// A note is 18 by 18 points.
constexpr double kNoteSize = 18.0 * 4 / 3;

// The widest line the engine draws, in points.
constexpr double kMaxThickness = 1000;

// Limits are inclusive: 0xFFFFFFFF passes as a colour and 0x100000000 does not, and a thickness of
// 1000 passes. Other keys are let through unchecked, even when the value is null.
bool engineTakes(const std::string& key, const json& value) {
  if (key == "C") {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= 0xFFFFFFFFu;
    return value.is_number_integer() && value.get<std::int64_t>() >= 0;
  }
  if (key == "@thickness") return value.is_number() && value.get<double>() >= 0 && value.get<double>() <= kMaxThickness;
  return true;
}

// The kind's preset wins over the general table. A note's "C" is yellow from its preset, while its
// "@thickness" is 3.0 from fallback(); a key in neither table gives null.
json builtInValue(const ElementType& kind, const std::string& key) {
  const json own = presets().value(kind.type, json::object());
  if (own.contains(key)) return own[key];
  return fallback().value(key, json());
}

}  // namespace

AnnotationPrefs& AnnotationPrefs::instance() {
  auto& prefs = thePrefs();
  if (!prefs) prefs = std::make_unique<AnnotationPrefs>(System::instance().channel());
  return *prefs;
}

void AnnotationPrefs::resetForTesting() { thePrefs().reset(); }

AnnotationPrefs::AnnotationPrefs(Channel& channel) : ElementPrefs(channel, fallback(), "annotationPrefs", presets()) {}

std::unique_ptr<AttributeSet> AnnotationPrefs::getAttributes(const ElementTypePtr& kind) {
  return std::make_unique<AnnotationAttributeSet>(kind, sourceFor(kind));
}

json AnnotationPrefs::getCreationValue(const ElementType& kind, const std::string& key) const {
  json value = getValue(kind, key);
  if (engineTakes(key, value)) return value;
  return builtInValue(kind, key);
}

double AnnotationPrefs::getInsertThreshold(const ElementType& kind) {
  if (&kind == AnnotationTypes::stamp().get() || &kind == AnnotationTypes::signature().get()) return 48;
  if (AnnotationType::isTextMarkup(kind)) return 2;
  if (&kind == AnnotationTypes::line().get()) return 0.1;
  return 8;
}

bool AnnotationPrefs::hasInsertDefaultSize(const ElementType& kind) {
  return !AnnotationType::isTextMarkup(kind) && &kind != AnnotationTypes::ink().get() &&
         &kind != AnnotationTypes::link().get() && AnnotationType::supported(kind);
}

ui::Size AnnotationPrefs::getInsertDefaultSize(const ElementType& kind, const PDFPage& page) {
  if (&kind == AnnotationTypes::stamp().get() || &kind == AnnotationTypes::signature().get()) return {100, 60};
  if (&kind == AnnotationTypes::note().get()) return {kNoteSize, kNoteSize};
  // A quarter of the page's width, so 200 on a page 800 wide.
  // AnnotationText::initRectForNewAnnotation() later replaces the height with the measured one
  // about the same centre.
  if (&kind == AnnotationTypes::text().get()) return {page.rect().width() / 4, 8};
  return {100, 100};
}

}  // namespace folivra
