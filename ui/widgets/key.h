#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "ui/painting/geometry.h"

namespace ui {

class Element;
class BuildContext;
class Widget;

// Identifies a widget among its siblings across rebuilds. An empty key
// matches by position and type only.
class Key {
 public:
  Key() = default;
  explicit operator bool() const { return impl_ != nullptr; }
  friend bool operator==(const Key& a, const Key& b) {
    if (!a.impl_ || !b.impl_) return a.impl_ == b.impl_;
    return a.impl_ == b.impl_ || a.impl_->equals(*b.impl_);
  }
  size_t hash() const { return impl_ ? impl_->hash() : 0; }

  struct Impl {
    virtual ~Impl() = default;
    virtual bool equals(const Impl& other) const = 0;
    virtual size_t hash() const = 0;
  };
  struct GlobalImpl;
  // The global key's registration, when this is one.
  GlobalImpl* global() const;

 protected:
  explicit Key(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// A key equal to every other value key of the same type and value.
template <class T>
class ValueKey : public Key {
 public:
  explicit ValueKey(T value) : Key(std::make_shared<const Value>(std::move(value))) {}

 private:
  struct Value : Impl {
    explicit Value(T v) : value(std::move(v)) {}
    bool equals(const Impl& other) const override {
      auto* o = dynamic_cast<const Value*>(&other);
      return o && o->value == value;
    }
    size_t hash() const override { return std::hash<T>()(value); }
    T value;
  };
};
ValueKey(const char*) -> ValueKey<std::string>;

// A key unique in the whole tree: it finds its element, the element's state
// and its laid-out box from anywhere. Copies are the same key.
class GlobalKey : public Key {
 public:
  GlobalKey();

  Element* currentElement() const;
  BuildContext* currentContext() const;
  const Widget* currentWidget() const;
  // The state of the keyed stateful widget, when it is of type S.
  template <class S>
  S* currentState() const;
  // The keyed widget's box in window coordinates; set once a frame laid it out.
  std::optional<Rect> rect() const;
};

struct Key::GlobalImpl : Key::Impl {
  bool equals(const Impl& other) const override { return this == &other; }
  size_t hash() const override { return std::hash<const void*>()(this); }
  mutable Element* element = nullptr;
};

inline Key::GlobalImpl* Key::global() const {
  return const_cast<GlobalImpl*>(dynamic_cast<const GlobalImpl*>(impl_.get()));
}

}  // namespace ui
