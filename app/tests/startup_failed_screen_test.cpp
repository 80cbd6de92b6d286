#include <gtest/gtest.h>

#include "app.h"
#include "ui/services/clipboard.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/selectable_text.h"

namespace folivra {
namespace {

// The user copies both texts of the screen to pass them on to support.
TEST(StartupFailedScreenTest, BothTextsCanBeSelectedAndCopied) {
  ui::Clipboard::setPlatform(nullptr);
  ui::WidgetTester tester;
  tester.pumpWidget(std::make_shared<StartupFailedScreen>("help@example.com", "no window", "#0 start"));
  auto selectable = [](const std::string& data) {
    return ui::find::byWidgetPredicate([data](const ui::Widget& w) {
      auto* text = dynamic_cast<const ui::SelectableText*>(&w);
      return text && text->data == data;
    });
  };
  for (const std::string text :
       {"Error launching Folivra ( contact help@example.com )", "no window\n\n#0 start"}) {
    tester.tap(selectable(text));
    tester.pump();
    tester.sendKey(ui::LogicalKeyboardKey::keyA, {.control = true});
    tester.sendKey(ui::LogicalKeyboardKey::keyC, {.control = true});
    EXPECT_EQ(ui::Clipboard::getText().value(), text);
  }
}

}  // namespace
}  // namespace folivra
