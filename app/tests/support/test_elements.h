#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "pdf/src/attribute.h"
#include "pdf/src/bucket.h"
#include "pdf/src/element.h"
#include "pdf/src/insert_session.h"

namespace folivra::testing {

// Attributes over plain keys: "rect" (a JSON rectangle), "C" (the colour),
// "W" (the line width) and "T" (the text style).
class TestAttributes : public AttributeSet {
 public:
  using AttributeSet::AttributeSet;

  AttributeValue getValueImpl(Attribute attribute) const override {
    const nlohmann::json value = source().get(keyOf(attribute));
    if (value.is_null()) return {};
    switch (attribute) {
      case Attribute::rect: return rectFromJson(value);
      case Attribute::color: return value.get<std::uint32_t>();
      case Attribute::thickness: return value.get<double>();
      case Attribute::text: return TextAttribute::fromJSON(value);
      default: return {};
    }
  }
  nlohmann::json setValueImpl(Attribute attribute, const AttributeValue& value) override {
    nlohmann::json written;
    if (const auto* rect = std::get_if<ui::Rect>(&value)) written = rectToJson(*rect);
    if (const auto* color = std::get_if<std::uint32_t>(&value)) written = *color;
    if (const auto* width = std::get_if<double>(&value)) written = *width;
    if (const auto* text = std::get_if<TextAttributePtr>(&value)) written = (*text)->toJSON();
    source().set(keyOf(attribute), written);
    return nlohmann::json{{keyOf(attribute), written}};
  }
  std::vector<Attribute> inspectable() const override { return {Attribute::rect, Attribute::color}; }

  static std::string keyOf(Attribute attribute) {
    switch (attribute) {
      case Attribute::rect: return "rect";
      case Attribute::color: return "C";
      case Attribute::thickness: return "W";
      case Attribute::text: return "T";
      default: return "?";
    }
  }
};

// A kind of the tests: the base element with the attributes above; its
// attribute hook can be scripted.
class TestElement : public PDFElement {
 public:
  TestElement(ElementTypePtr type, BucketBase& store, nlohmann::json props)
      : PDFElement(type, store, std::move(props)), attributes_(type, PropSource(this->props())) {
    ownAttributes(attributes_);
  }
  AttributeSet& attributes() override { return attributes_; }
  void onAttributeChanged(Attribute attribute) override {
    if (hook) hook(attribute);
  }
  ui::Future<void> onEndEdit() override { return endEdit ? endEdit() : ui::Future<void>::fromValue(); }

  std::function<void(Attribute)> hook;
  std::function<ui::Future<void>()> endEdit;

 private:
  TestAttributes attributes_;
};

// A store that reads records whose "type" names a kind; a record holding
// "broken" cannot be decoded.
class TestStore : public Bucket<TestElement> {
 public:
  using Bucket<TestElement>::Bucket;

 protected:
  std::shared_ptr<TestElement> makeElement(const nlohmann::json& record) override {
    if (record.contains("broken")) throw std::runtime_error("malformed record");
    const std::string type = record.value("type", "");
    ElementTypePtr kind = type == "Square" ? AnnotationTypes::square() : type == "Link" ? AnnotationTypes::link() : nullptr;
    if (!kind) return nullptr;
    return std::make_shared<TestElement>(kind, *this, record);
  }
};

// Draws one element, as far as the document model is concerned.
struct TestInsertSession : InsertSession {
  explicit TestInsertSession(PDFElement* element) : InsertSession(element->bucket()), element(element) {}
  PDFElement* insertingElement() const override { return element; }
  PDFElement* element;
};

// A new element of `kind` on `store` over `rect`, not yet in the store.
inline std::shared_ptr<TestElement> makeTestElement(BucketBase& store, const ElementTypePtr& kind, const ui::Rect& rect,
                                                    nlohmann::json props = nlohmann::json::object()) {
  props["rect"] = rectToJson(rect);
  return std::make_shared<TestElement>(kind, store, std::move(props));
}

}  // namespace folivra::testing
