#pragma once

#include <memory>
#include <string>

#include "ui/widgets/focus_manager.h"

namespace ui {

// A command, as a small immutable value: what the user asked for, not how
// it is done. Actions are looked up by the intent's exact class.
class Intent {
 public:
  virtual ~Intent() = default;
  // The text logs show for the intent.
  virtual std::string toString() const { return "Intent"; }
};

using IntentRef = std::shared_ptr<const Intent>;

template <class I, class... A>
IntentRef makeIntent(A&&... args) {
  return std::make_shared<const I>(std::forward<A>(args)...);
}

// Bound to an action that does nothing: the key is consumed.
class DoNothingIntent : public Intent {
 public:
  std::string toString() const override { return "DoNothingIntent"; }
};

// Stops a key in a shortcut map without consuming it: the handlers further
// up never see it and it goes back to the platform.
class DoNothingAndStopPropagationIntent : public Intent {
 public:
  std::string toString() const override { return "DoNothingAndStopPropagationIntent"; }
};

class ActivateIntent : public Intent {
 public:
  std::string toString() const override { return "ActivateIntent"; }
};

class ButtonActivateIntent : public Intent {
 public:
  std::string toString() const override { return "ButtonActivateIntent"; }
};

class DismissIntent : public Intent {
 public:
  std::string toString() const override { return "DismissIntent"; }
};

class NextFocusIntent : public Intent {
 public:
  std::string toString() const override { return "NextFocusIntent"; }
};

class PreviousFocusIntent : public Intent {
 public:
  std::string toString() const override { return "PreviousFocusIntent"; }
};

class DirectionalFocusIntent : public Intent {
 public:
  explicit DirectionalFocusIntent(TraversalDirection direction) : direction(direction) {}
  std::string toString() const override { return "DirectionalFocusIntent"; }
  TraversalDirection direction;
};

enum class AxisDirection { up, right, down, left };
enum class ScrollIncrementType { line, page };

class ScrollIntent : public Intent {
 public:
  explicit ScrollIntent(AxisDirection direction, ScrollIncrementType type = ScrollIncrementType::line)
      : direction(direction), type(type) {}
  std::string toString() const override { return "ScrollIntent"; }
  AxisDirection direction;
  ScrollIncrementType type;
};

}  // namespace ui
