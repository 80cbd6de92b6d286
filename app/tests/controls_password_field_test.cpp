/*
 * Checks the password field's box and initial state in both themes, active and inactive. Each row
 * of the table mounts a field in a tester of its own, finds the decorated container and compares
 * its colour, border and size, then asks the editing state about focus and hidden text.
 */
#include <gtest/gtest.h>

#include "controls/password_text_field.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {
namespace {

// The field's box: the dimmed background of an inactive field and the
// border that only the light theme draws.
TEST(PasswordTextFieldTest, TheBoxFollowsActivityAndBrightness) {
  // The two inputs act separately: activity picks between the theme's normal and dimmed colour,
  // brightness alone decides on the border.
  struct Case {
    const char* what;
    bool dark, active;
    ui::Color background;
    bool border;
  };
  const Case cases[] = {
      {"light", false, true, ThemeEx::light.fieldColor, true},
      {"light, inactive", false, false, ThemeEx::light.dimmedFieldColor, true},
      {"dark", true, true, ThemeEx::dark.fieldColor, false},
      {"dark, inactive", true, false, ThemeEx::dark.dimmedFieldColor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tester per row means a newly mounted field, so that taking the focus is tested afresh
    // and not carried over.
    ui::WidgetTester tester;
    auto password = std::make_shared<ui::TextEditingController>("secret");
    tester.pumpWidget(ui::Theme({
        .data = c.dark ? MyThemeManager::dark() : MyThemeManager::light(),
        .child = ui::Center({.child = PasswordTextField({.active = c.active, .width = 240, .controller = password})}),
    }));
    // The box is told from other containers by its height of 32, which has to stay unique in this
    // tree.
    const ui::Finder box = ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* container = dynamic_cast<const ui::Container*>(&w);
      return container && container->args.height == 32;
    });
    const ui::BoxDecoration& decoration = *tester.widget<ui::Container>(box).args.decoration;
    EXPECT_EQ(decoration.color, c.background);
    EXPECT_EQ(decoration.border.has_value(), c.border);
    EXPECT_EQ(tester.getSize(box), (ui::Size{240, 32}));
    const auto& field = tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
    // Holds for the inactive rows too: a dimmed field still takes the focus.
    EXPECT_TRUE(field.hasFocus()) << "takes the focus once shown";
    EXPECT_TRUE(tester.widget<ui::EditableText>(ui::find::byType<ui::EditableText>()).args.obscureText);
  }
}

}  // namespace
}  // namespace folivra
