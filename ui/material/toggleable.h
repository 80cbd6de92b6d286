#pragma once

#include <functional>
#include <optional>

#include "ui/widgets/basic.h"

namespace ui {

// The selection controls. Each shows its value; a tap reports the next
// value through onChanged, with the theme's ink. A control without
// onChanged is disabled and drawn in the theme's disabled colours. The
// owner keeps the value: a change shows once the owner rebuilds the control
// with the new value.

// A box that is checked, unchecked or (tristate only, value null) mixed.
class Checkbox : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::optional<bool> value = false;
    std::function<void(std::optional<bool>)> onChanged;
    bool tristate = false;
    std::optional<Color> activeColor;  // the fill when checked
    Color checkColor = Colors::white;
  };
  explicit Checkbox(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// One choice of a group: selected when `value` equals `groupValue`.
template <class T>
class Radio : public StatelessWidget {
 public:
  struct Args {
    Key key;
    T value;
    std::optional<T> groupValue;
    std::function<void(const T&)> onChanged;
    std::optional<Color> activeColor;
  };
  explicit Radio(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// An on/off switch: a thumb on a track.
class Switch : public StatelessWidget {
 public:
  struct Args {
    Key key;
    bool value = false;
    std::function<void(bool)> onChanged;
    std::optional<Color> activeColor;  // the thumb when on
  };
  explicit Switch(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

namespace detail {
// `select` is null for a disabled radio.
WidgetRef buildRadio(BuildContext& context, bool selected, std::function<void()> select,
                     std::optional<Color> activeColor);
}

template <class T>
WidgetRef Radio<T>::build(BuildContext& context) const {
  std::function<void()> select;
  if (args.onChanged) select = [onChanged = args.onChanged, value = args.value] { onChanged(value); };
  return detail::buildRadio(context, args.groupValue && *args.groupValue == args.value, std::move(select),
                            args.activeColor);
}

}  // namespace ui
