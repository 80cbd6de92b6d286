#pragma once

#include "controls/advanced_text_editing_controller.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/text_field.h"

namespace folivra::testing {

// The free texts' fields over the pages (the indicator layer has a field of
// its own).
inline ui::Finder freeTextFields() {
  return ui::find::byWidgetPredicate([](const ui::Widget& widget) {
    const auto* field = dynamic_cast<const ui::TextField*>(&widget);
    return field && dynamic_cast<const AdvancedTextEditingController*>(field->args.controller.get());
  });
}

}  // namespace folivra::testing
