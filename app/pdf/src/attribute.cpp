/*
 * Turns the loose JSON properties of an element, or of a kind's stored defaults, into typed values
 * and back. A read goes from a typed getter through the subclass's getValueImpl, which can draw on
 * the PropSource, and a write goes through setValue, which stores first and then informs the owner
 * and the listeners. The text and colour readers answer mistyped JSON with a default instead of
 * throwing.
 */
#include "pdf/src/attribute.h"

#include <array>
#include <utility>

#include "base/src/geometry_json.h"
#include "pdf/src/attribute_reading.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr double kDefaultFontSize = 12;

// In the order names are matched.
constexpr std::array<std::pair<const char*, ui::TextAlign>, 6> kAlignNames{{
    {"left", ui::TextAlign::left},
    {"right", ui::TextAlign::right},
    {"center", ui::TextAlign::center},
    {"justify", ui::TextAlign::justify},
    {"start", ui::TextAlign::start},
    {"end", ui::TextAlign::end},
}};

// A variant that holds any other alternative, monostate included, gives nullopt. Nothing is
// converted: a thickness stored as std::uint32_t would read as absent, not as a double.
template <class T>
std::optional<T> valueOf(const AttributeValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  return std::nullopt;
}

}  // namespace

std::string toString(Attribute attribute) {
  switch (attribute) {
    case Attribute::rect: return "Attribute.rect";
    case Attribute::color: return "Attribute.color";
    case Attribute::thickness: return "Attribute.thickness";
    case Attribute::ending: return "Attribute.ending";
    case Attribute::text: return "Attribute.text";
  }
  // A new enumerator without a case above would also end here and print as the rectangle.
  return "Attribute.rect";
}

// Even without arguments this makes a new object, which counts as a change because text attributes
// are compared by identity.
TextAttributePtr TextAttribute::copyWith(std::optional<std::string> face, std::optional<double> fontSize,
                                         std::optional<ui::TextAlign> align) const {
  return std::make_shared<const TextAttribute>(face.value_or(face_), fontSize.value_or(fontSize_),
                                               align.value_or(align_));
}

json TextAttribute::toJSON() const {
  std::string alignName = "left";
  for (const auto& [name, value] : kAlignNames)
    if (value == align_) alignName = name;
  return json{{"face", face_}, {"fontSize", fontSize_}, {"align", alignName}};
}

TextAttributePtr TextAttribute::fromJSON(const json& map) {
  // Points into `map` rather than copying. Null stands both for a missing key and for a `map` that
  // is no object, so the checks below need a single test.
  auto field = [&](const char* key) -> const json* {
    if (!map.is_object()) return nullptr;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &*found;
  };
  const json* face = field("face");
  const json* size = field("fontSize");
  const json* align = field("align");
  ui::TextAlign alignment = ui::TextAlign::left;
  if (align && align->is_string()) {
    for (const auto& [name, value] : kAlignNames) {
      if (*align == name) {
        alignment = value;
        break;
      }
    }
  }
  return std::make_shared<const TextAttribute>(face && face->is_string() ? face->get<std::string>() : "",
                                               size && size->is_number() ? size->get<double>() : kDefaultFontSize,
                                               alignment);
}

json PropSource::get(const std::string& key) const {
  if (props_ && props_->is_object()) {
    auto found = props_->find(key);
    // A null in the map counts as unset and falls through to the callback, while `contains` still
    // reports such a key as present.
    if (found != props_->end() && !found->is_null()) return *found;
  }
  if (get_) return get_(key);
  return nullptr;
}

void PropSource::set(const std::string& key, const json& value) {
  // The map takes precedence over the callback. A null map becomes an object on the first write,
  // but another non-object, such as an array, throws a type error. With neither map nor callback
  // the write is dropped.
  if (props_) {
    (*props_)[key] = value;
  } else if (set_) {
    set_(key, value);
  }
}

bool PropSource::contains(const std::string& key) const {
  if (props_) return props_->is_object() && props_->contains(key);
  return has_ && has_(key);
}

std::string PropSource::toString() const { return props_ ? props_->dump() : "{}"; }

std::optional<ui::Rect> AttributeSet::rect() const { return valueOf<ui::Rect>(getValueImpl(Attribute::rect)); }

std::optional<std::uint32_t> AttributeSet::color() const {
  return valueOf<std::uint32_t>(getValueImpl(Attribute::color));
}

std::optional<double> AttributeSet::thickness() const { return valueOf<double>(getValueImpl(Attribute::thickness)); }

std::optional<EndingAttribute> AttributeSet::ending() const {
  return valueOf<EndingAttribute>(getValueImpl(Attribute::ending));
}

TextAttributePtr AttributeSet::text() const {
  // A missing attribute and a held null pointer both come out as null.
  return valueOf<TextAttributePtr>(getValueImpl(Attribute::text)).value_or(nullptr);
}

void AttributeSet::setValue(Attribute attribute, const AttributeValue& value) {
  // The old value has to be read before setValueImpl overwrites it in the source. Equal values are
  // not filtered out, so the owner and the listeners hear of each call.
  AttributeValue old = getValueImpl(attribute);
  json delta = setValueImpl(attribute, value);
  // Stored defaults have no owner: the write itself persisted the value.
  if (onChanged_) onChanged_(attribute, old, value, delta);
  notifyListeners();
}

std::string AttributeSet::toString() const {
  std::string list;
  // The qualifier is needed because the member toString hides the free function.
  for (Attribute attribute : inspectable()) list += (list.empty() ? "" : ", ") + folivra::toString(attribute);
  return "[" + (type_ ? type_->type : std::string()) + "] inspectable: [" + list + "] source: " + source_.toString();
}

ui::Rect readRectAttribute(const PropSource& source) {
  return source.contains("rect") ? rectFromJson(source.get("rect")) : ui::Rect{};
}

std::uint32_t readColorAttribute(const json& value) {
  // Read as 64 bits first, because an opaque colour does not fit a signed 32-bit integer, then cut
  // to the low 32 bits. Both 4278190080 and -16777216 give 0xFF000000, while a floating-point
  // 255.0 gives 0.
  if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
  return 0;
}

}  // namespace folivra
