#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/element_type.h"
#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"

namespace folivra {

// What the inspector and the tool bars edit on an element or a kind's
// stored defaults, instead of engine property keys.
enum class Attribute { rect, color, thickness, ending, text };
// "Attribute.color".
std::string toString(Attribute attribute);

// A line's two endings.
struct EndingAttribute {
  EndingStyle start = EndingStyle::none;
  EndingStyle end = EndingStyle::none;
  friend bool operator==(const EndingAttribute&, const EndingAttribute&) = default;
};

// The text style of an element. Values are compared by identity: a new
// object is a change, even with equal parts.
class TextAttribute {
 public:
  TextAttribute(std::string face, double fontSize, ui::TextAlign align)
      : face_(std::move(face)), fontSize_(fontSize), align_(align) {}

  const std::string& face() const { return face_; }
  double fontSize() const { return fontSize_; }
  ui::TextAlign align() const { return align_; }

  // A new value with the given parts replaced.
  std::shared_ptr<const TextAttribute> copyWith(std::optional<std::string> face = std::nullopt,
                                                std::optional<double> fontSize = std::nullopt,
                                                std::optional<ui::TextAlign> align = std::nullopt) const;

  // {"face", "fontSize", "align": "left"}.
  nlohmann::json toJSON() const;
  // Missing or mistyped parts read as "", 12 and left; "align" names match exactly.
  static std::shared_ptr<const TextAttribute> fromJSON(const nlohmann::json& map);

 private:
  std::string face_;
  double fontSize_;
  ui::TextAlign align_;
};
using TextAttributePtr = std::shared_ptr<const TextAttribute>;

// One attribute's value: none, a rectangle (page space), an ARGB colour, a
// line width, the endings or the text style.
using AttributeValue = std::variant<std::monostate, ui::Rect, std::uint32_t, double, EndingAttribute, TextAttributePtr>;

// Where an attribute set reads and writes properties: an element's own
// props (the very map, not a copy), or callbacks over a kind's stored
// defaults.
class PropSource {
 public:
  using Has = std::function<bool(const std::string& key)>;
  using Get = std::function<nlohmann::json(const std::string& key)>;
  using Set = std::function<void(const std::string& key, const nlohmann::json& value)>;

  // Over an element's props, which must outlive the source.
  explicit PropSource(nlohmann::json& props) : props_(&props) {}
  // Over stored values.
  PropSource(Has has, Get get, Set set) : has_(std::move(has)), get_(std::move(get)), set_(std::move(set)) {}

  // The map's non-null value, else what `get` gives, else null.
  nlohmann::json get(const std::string& key) const;
  void set(const std::string& key, const nlohmann::json& value);
  bool contains(const std::string& key) const;
  // The map's JSON text; "{}" for a source without one.
  std::string toString() const;

 private:
  nlohmann::json* props_ = nullptr;
  Has has_;
  Get get_;
  Set set_;
};

// The typed attributes of one kind over a source. Subclasses map each
// attribute to property keys. Setting a value writes it into the source and
// hands the change to the owner element, which records and commits it.
class AttributeSet : public ui::ChangeNotifier {
 public:
  // (attribute, old value, new value, the props written)
  using OnChanged = std::function<void(Attribute, const AttributeValue&, const AttributeValue&, const nlohmann::json&)>;

  AttributeSet(ElementTypePtr type, PropSource source) : type_(std::move(type)), source_(std::move(source)) {}
  ~AttributeSet() override = default;

  const ElementTypePtr& type() const { return type_; }
  PropSource& source() { return source_; }
  const PropSource& source() const { return source_; }
  void setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }

  std::optional<ui::Rect> rect() const;
  std::optional<std::uint32_t> color() const;
  std::optional<double> thickness() const;
  std::optional<EndingAttribute> ending() const;
  TextAttributePtr text() const;

  void setRect(const ui::Rect& rect) { setValue(Attribute::rect, rect); }
  void setColor(std::uint32_t color) { setValue(Attribute::color, color); }
  void setThickness(double thickness) { setValue(Attribute::thickness, thickness); }
  void setEnding(const EndingAttribute& ending) { setValue(Attribute::ending, ending); }
  void setText(TextAttributePtr text) { setValue(Attribute::text, std::move(text)); }
  // Writes the value, tells the owner, then the listeners.
  void setValue(Attribute attribute, const AttributeValue& value);

  virtual AttributeValue getValueImpl(Attribute attribute) const = 0;
  // Writes the value's properties into the source; returns them.
  virtual nlohmann::json setValueImpl(Attribute attribute, const AttributeValue& value) = 0;
  // The attributes the inspector shows for the kind.
  virtual std::vector<Attribute> inspectable() const = 0;

  // "[Square] inspectable: [Attribute.rect, Attribute.color] source: {...}".
  std::string toString() const;

 private:
  ElementTypePtr type_;
  PropSource source_;
  OnChanged onChanged_;
};

}  // namespace folivra
