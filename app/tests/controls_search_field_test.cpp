/*
 * Drives the search box on a widget tester to check when its clear button shows, when the box
 * rebuilds, how it swaps controllers and how it behaves when disabled. Text arrives either by
 * setting the controller directly or as input method events sent through the fixture's platform,
 * and the second way needs a focused field. The tests pump after each change of text, before they
 * look at the screen.
 */
#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>

#include "base/src/svg_icon.h"
#include "controls/search_text_field.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "test_paths.h"

namespace folivra {
namespace {

using ui::WidgetRef;

class SearchFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    ui::TextInput::setPlatform(&platform);
  }
  // TextInput was given a pointer to a fixture member, so it is unset here, before the members are
  // destroyed.
  void TearDown() override { ui::TextInput::setPlatform(nullptr); }

  // Fills in the fixture's controller unless the test brings its own, and overrides the icon and
  // background because the helpers below look for them. Each call pumps a tree of the same shape,
  // so a second call acts on the box already shown.
  void show(MySearchTextField::Args args) {
    if (!args.controller) args.controller = controller;
    args.suffixIcon = ui::SizedBox({.key = ui::ValueKey("clear"), .width = 12, .height = 12});
    args.backgroundColor = ui::Color(0xFF123456);
    tester.pumpWidget(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Align({.alignment = ui::Alignment::topLeft(),
                            .child = ui::SizedBox({.width = 240, .height = 28,
                                                   .child = std::make_shared<MySearchTextField>(std::move(args))})}),
    }));
  }
  std::optional<ui::Color> background() const {
    // The box is told apart by its corner radius of 9 alone, so a new radius in the control has to
    // be followed here.
    return tester
        .widget<ui::DecoratedBox>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
          auto* box = dynamic_cast<const ui::DecoratedBox*>(&w);
          return box && box->decoration.borderRadius == ui::BorderRadius::circular(9);
        }))
        .decoration.color;
  }
  bool clearShown() const { return tester.any(ui::find::byKey(ui::ValueKey("clear"))); }
  // The field's widget as last built by the box: a new one on every rebuild.
  WidgetRef fieldWidget() const { return tester.element(ui::find::byType<ui::TextField>()).widgetRef(); }
  // Commits text as an input method would. It lands only in a field that has taken the focus,
  // hence the tap before typing.
  void type(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
    tester.pump();
  }

  ui::QtTextInputPlatform platform;
  ui::WidgetTester tester;
  std::shared_ptr<ui::TextEditingController> controller = std::make_shared<ui::TextEditingController>();
};

TEST_F(SearchFieldTest, EachModeShowsTheClearButtonByTheText) {
  struct Case {
    SearchSuffixMode mode;
    bool whenEmpty, withText;
  };
  const Case cases[] = {
      {SearchSuffixMode::never, false, false},
      {SearchSuffixMode::withText, false, true},
      {SearchSuffixMode::withoutText, true, false},
      {SearchSuffixMode::always, true, true},
  };
  for (const Case& c : cases) {
    controller->clear();
    show({.suffixMode = c.mode});
    EXPECT_EQ(clearShown(), c.whenEmpty) << int(c.mode);
    // The owner's own changes count alike.
    controller->setText("find me");
    tester.pump();
    EXPECT_EQ(clearShown(), c.withText) << int(c.mode);
    controller->clear();
    tester.pump();
    EXPECT_EQ(clearShown(), c.whenEmpty) << int(c.mode);
    // Takes the box away so that the next mode starts with a new one, not with an update of this
    // one.
    tester.pumpWidget(ui::SizedBox::shrink());
  }
}

TEST_F(SearchFieldTest, TypingRebuildsTheBoxOnlyWhenTheClearButtonComesOrGoes) {
  int cleared = 0;
  show({.onSuffixTap = [&] {
    ++cleared;
    controller->clear();
  }});
  tester.tap(ui::find::byType<ui::TextField>());
  tester.pump();
  // Taken after the tap is pumped, so that a rebuild caused by the focus is not put down to
  // typing.
  WidgetRef before = fieldWidget();
  type("a");
  EXPECT_TRUE(clearShown());
  WidgetRef shown = fieldWidget();
  EXPECT_NE(shown, before);
  type("bc");
  EXPECT_EQ(controller->text(), "abc");
  EXPECT_EQ(fieldWidget(), shown) << "further characters do not rebuild the box";

  // Two of three characters go, "abc" to "a": the text is still not empty, so the same widget must
  // stay.
  tester.sendKey(ui::LogicalKeyboardKey::backspace);
  tester.sendKey(ui::LogicalKeyboardKey::backspace);
  tester.pump();
  EXPECT_TRUE(clearShown());
  EXPECT_EQ(fieldWidget(), shown);
  tester.sendKey(ui::LogicalKeyboardKey::backspace);
  tester.pump();
  EXPECT_EQ(controller->text(), "");
  EXPECT_FALSE(clearShown());

  type("x");
  tester.tap(ui::find::byKey(ui::ValueKey("clear")));
  tester.pump();
  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(clearShown());
}

TEST_F(SearchFieldTest, AnotherControllerTakesOverTheListening) {
  show({});
  auto other = std::make_shared<ui::TextEditingController>("already there");
  show({.controller = other});
  EXPECT_TRUE(clearShown()) << "worked out afresh for the new controller";
  // The old controller now has text while the new one is emptied, so a box still following the old
  // one would show the button.
  controller->setText("the old one");
  tester.pump();
  other->clear();
  tester.pump();
  EXPECT_FALSE(clearShown());
  controller->clear();
  tester.pump();
  EXPECT_FALSE(clearShown());
  tester.pumpWidget(ui::SizedBox::shrink());
  other->setText("after the box has gone");  // no listener left behind
}

TEST_F(SearchFieldTest, ADisabledBoxIsDimmedAndTakesNoInput) {
  show({.enabled = false});
  EXPECT_EQ(background(), ThemeEx::light.dimmedFieldColor);
  tester.tap(ui::find::byType<ui::TextField>());
  tester.pump();
  type("a");
  EXPECT_EQ(controller->text(), "");

  show({});
  EXPECT_EQ(background(), ui::Color(0xFF123456));
}

}  // namespace
}  // namespace folivra
