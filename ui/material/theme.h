#pragma once

#include "ui/material/theme_data.h"
#include "ui/widgets/framework.h"

namespace ui {

// Gives its subtree a theme; widgets read it with Theme::of and rebuild
// when it changes.
class Theme : public InheritedWidget {
 public:
  struct Args {
    Key key;
    ThemeData data;
    WidgetRef child;
  };
  explicit Theme(Args args) : InheritedWidget(std::move(args.key), std::move(args.child)), data(std::move(args.data)) {}

  // The nearest theme above `context`, else the standard light theme.
  static const ThemeData& of(BuildContext& context);
  // The extension of type T of that theme; a theme without it is a
  // programming error (reported by a thrown std::logic_error).
  template <class T>
  static const T& extensionOf(BuildContext& context) {
    if (const T* extension = of(context).template extension<T>()) return *extension;
    throwMissingExtension(typeid(T).name());
  }

  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return !(data == static_cast<const Theme&>(oldWidget).data);
  }

  ThemeData data;

 private:
  [[noreturn]] static void throwMissingExtension(const char* type);
};

}  // namespace ui
