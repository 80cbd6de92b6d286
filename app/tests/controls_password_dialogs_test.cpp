/*
 * Checks the pair of fields for setting a password and the dialog that asks for one. The pair
 * shares a SetPasswordController with its owner: typing updates the verdict line and the
 * controller's match flag and tells the owner, while the owner's running state picks the colours.
 * The dialog hands back a future with the typed password, or an empty one when it is cancelled.
 * Tests call show() first, which builds the page and fills the home context, then type through the
 * fields' editing state and read the texts back from the tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/src/svg_icon.h"
#include "controls/get_password_dialog.h"
#include "controls/password_text_field.h"
#include "controls/set_password_widget.h"
#include "l10n/app_language.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/dialog_stage.h"
#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"

namespace folivra {
namespace {

using ui::WidgetRef;

// Records pushes and not pops, so the last entry still names a dialog after it has closed.
struct PushedRoutes : ui::NavigatorObserver {
  std::vector<std::string> log;
  void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
};

class PasswordDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data"); }

  // `body` on the first page of a navigator in the theme, under the
  // window's keys (Enter, Escape, Tab).
  void show(WidgetRef body, ui::ThemeData theme = MyThemeManager::light(),
            ui::Locale locale = ui::Locale("en")) {
    // The texts of the locale wrap the whole stage with its navigator, so a dialog pushed over the
    // page finds them as well as the page does.
    tester.pumpWidget(testing::withAppTexts(
        testing::dialogStage(
            {.theme = std::move(theme), .home = &home, .body = body, .observers = {&routes}}),
        std::move(locale)));
    tester.pumpAndSettle();
  }
  // Types into the n-th field shown, as the user would.
  void typeInto(int field, const std::string& text) {
    // Fields count in tree order from 0, so with the pair shown 0 is the password and 1 the
    // confirmation. An index past the last field throws.
    auto* element = dynamic_cast<ui::StatefulElement*>(tester.elements(ui::find::byType<ui::EditableText>()).at(field));
    // Goes through the path of user input instead of setting the controller, so that change
    // callbacks run. The value replaces the whole text: typing "" empties the field.
    dynamic_cast<ui::EditableTextState&>(element->state())
        .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(text)));
    tester.pump();
  }
  // The verdict line's text and colour.
  std::pair<std::string, ui::Color> verdict() {
    // The verdict is known by its opening "( ", which no other text shown beside it may share.
    // Without such a text the result is an empty string and a default colour.
    for (ui::Element* e : tester.elements(ui::find::byType<ui::Text>())) {
      const auto& text = dynamic_cast<const ui::Text&>(e->widget());
      if (text.data.rfind("( ", 0) == 0) return {text.data, *text.args.style.color};
    }
    return {};
  }

  PushedRoutes routes;
  ui::WidgetTester tester{{900, 600}};
  ui::BuildContext* home = nullptr;
};

TEST_F(PasswordDialogsTest, ThePairsVerdictFollowsBothFields) {
  bool running = false;
  int changes = 0;
  // The first callback answers whether the owner's task is running, the second is told of changes.
  // Both capture locals by reference, so a row can switch the state without building a new widget.
  auto controller = std::make_shared<SetPasswordController>([&] { return running; }, [&] { ++changes; });
  show(SetPasswordWidget({.controller = controller, .insets = ui::EdgeInsets::all(16)}));
  EXPECT_EQ(verdict().first, "( password is empty )");

  struct Case {
    const char* what;
    std::string password, confirmation;
    bool running;
    std::string verdict;
    ui::Color colour;
    bool matched;
  };
  // The blank row shows that the comparison is exact, with no trimming. Two empty fields are equal
  // but do not count as a match. A running task changes the colour and leaves the wording and the
  // flag as they are.
  const Case cases[] = {
      {"one field typed", "a", "", false, "( passwords do not match )", SetPasswordWidget::kNotMatched, false},
      {"both equal", "secret", "secret", false, "( passwords match )", SetPasswordWidget::kMatched, true},
      {"a trailing blank", "secret", "secret ", false, "( passwords do not match )", SetPasswordWidget::kNotMatched,
       false},
      {"both emptied", "", "", false, "( password is empty )", SetPasswordWidget::kNotMatched, false},
      {"during the owner's task", "secret", "secret", true, "( passwords match )", SetPasswordWidget::kMatchedRunning,
       true},
      {"during the owner's task, differing", "secret", "other", true, "( passwords do not match )",
       SetPasswordWidget::kNotMatchedRunning, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before typing, because it is the rebuild after the typing that picks up the new state.
    running = c.running;
    changes = 0;
    typeInto(0, c.password);
    typeInto(1, c.confirmation);
    // No exact count, since the rows type over one another and may repeat a text: the row with the
    // blank retypes "secret" and alters only the confirmation.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(verdict(), std::pair(c.verdict, c.colour));
    EXPECT_EQ(controller->passwordsMatched, c.matched);
    EXPECT_EQ(controller->textController->text(), c.password);
    for (ui::Element* field : tester.elements(ui::find::byType<PasswordTextField>()))
      EXPECT_EQ(dynamic_cast<const PasswordTextField&>(field->widget()).args.active, !c.running)
          << "dimmed while the task runs, yet typing went in";
  }
}

TEST_F(PasswordDialogsTest, ResetClearsAShownPairAndTouchesNothingOnceItIsGone) {
  auto controller = std::make_shared<SetPasswordController>([] { return false; }, [] {});
  show(SetPasswordWidget({.controller = controller}));
  typeInto(0, "secret");
  typeInto(1, "secret");
  ASSERT_TRUE(controller->passwordsMatched);
  // This reference holds only while the pair is mounted, so it is not used once the pair has left
  // the screen.
  auto& pair = tester.state<SetPasswordWidgetState>(ui::find::byType<SetPasswordWidget>());
  controller->reset();
  EXPECT_EQ(controller->textController->text(), "");
  EXPECT_EQ(pair.confirmation().text(), "");
  EXPECT_FALSE(controller->passwordsMatched);
  // The reset takes effect in the fields, the flag and the message at once. The verdict on screen
  // follows with a rebuild, which is why the state is read first and the text after setState and a
  // pump.
  EXPECT_EQ(pair.message(), TextKey::passwordIsEmpty);
  pair.setState();
  tester.pump();
  EXPECT_EQ(verdict().first, "( password is empty )") << "shown with the next rebuild";

  // The pair leaves the screen; the owner keeps its controller and resets.
  tester.pumpWidget(ui::SizedBox::expand());
  // With the pair gone, reset() must leave the owner's text alone: "kept" survives where "secret"
  // was cleared while the pair was shown.
  controller->textController->setText("kept");
  controller->reset();
  EXPECT_EQ(controller->textController->text(), "kept");
}

TEST_F(PasswordDialogsTest, ThePasswordDialogClosesByItsButtonsOrEscapeNotByAClickOutside) {
  show(nullptr);
  // The result tells two outcomes apart: nullopt for a cancelled dialog and "" for one confirmed
  // with an empty field.
  struct Case {
    const char* what;
    std::string typed;
    std::function<void(ui::WidgetTester&)> close;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"Cancel", "typed", [](ui::WidgetTester& t) { t.tap(ui::find::text("Cancel")); }, std::nullopt},
      {"Escape in the field", "typed", [](ui::WidgetTester& t) { t.sendKey(ui::LogicalKeyboardKey::escape); },
       std::nullopt},
      {"OK with an empty field", "", [](ui::WidgetTester& t) { t.tap(ui::find::text("OK")); }, ""},
      {"OK", "secret", [](ui::WidgetTester& t) { t.tap(ui::find::text("OK")); }, "secret"},
      {"Enter, as the input method reports it", "secret",
       [](ui::WidgetTester& t) {
         // The input method reports Enter as an action on the field, not as a key event, so this
         // calls that entry point directly.
         t.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).performAction(ui::TextInputAction::done);
       },
       "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new controller per row keeps the text typed in one dialog out of the next.
    auto answer = GetPasswordDialog::show(
        *home, {.path = "/docs/locked.pdf", .controller = std::make_shared<ui::TextEditingController>()});
    tester.pumpAndSettle();
    EXPECT_EQ(tester.getSize(ui::find::byType<GetPasswordDialog>()), (ui::Size{480, 280}));
    // The error line is in the tree even without an error, painted transparent; showing the error
    // is a matter of its colour.
    EXPECT_EQ(tester.widget<ui::Text>(ui::find::text("Invalid Password")).args.style.color, ui::Colors::transparent);
    EXPECT_TRUE(tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).hasFocus())
        << "the field takes the focus once shown";
    typeInto(0, c.typed);
    // The click outside comes before the closing step in each row. The assertion after it ends the
    // test if the dialog has gone, as there would be nothing left to close.
    tester.tapAt({5, 5});  // outside the frame
    tester.pumpAndSettle();
    ASSERT_FALSE(answer.isCompleted());
    c.close(tester);
    tester.pumpAndSettle();
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), c.result);
  }
  EXPECT_EQ(routes.log.back(), "dialog/getpassword");
}

// In every language of the application the two labels of the pair stay on
// one line each, level with their fields, in the width of the
// change-password dialog.
TEST_F(PasswordDialogsTest, ThePairsLabelsFitInEveryLanguage) {
  for (const AppLanguage& language : appLanguages()) {
    SCOPED_TRACE(language.name);
    auto controller = std::make_shared<SetPasswordController>([] { return false; }, [] {});
    // Of the 420, insets of 16 on both sides leave 388 for the labels and their fields.
    show(ui::Center(
             {.child = ui::SizedBox({.width = 420,
                                     .child = SetPasswordWidget(
                                         {.controller = controller, .insets = ui::EdgeInsets::all(16)})})}),
         MyThemeManager::light(), language.locale);
    const std::vector<ui::Element*> fields = tester.elements(ui::find::byType<PasswordTextField>());
    // Must hold before the loop below picks a field by index.
    ASSERT_EQ(fields.size(), 2u);
    int labels = 0;
    for (ui::Element* e : tester.elements(ui::find::byType<ui::Text>())) {
      const auto& text = dynamic_cast<const ui::Text&>(e->widget());
      // Labels are recognised by their closing colon; other texts, such as the verdict, are passed
      // over.
      if (!text.data.ends_with(":")) continue;
      // Found by identity, because looking up by type or text could match more than one element.
      const ui::Rect label =
          tester.getRect(ui::find::byElementPredicate([e](const ui::Element& x) { return &x == e; }));
      const ui::Rect field = tester.getRect(
          ui::find::byElementPredicate([f = fields.at(labels)](const ui::Element& x) { return &x == f; }));
      EXPECT_LT(label.height(), 26) << text.data << ": one line";
      EXPECT_NEAR(label.center().dy, field.center().dy, 1) << text.data;
      // Either side is accepted, so a mirrored layout passes too; what counts is that the two do
      // not overlap.
      EXPECT_TRUE(label.right <= field.left || field.right <= label.left)
          << text.data << ": beside its field";
      // The count doubles as the index of the field, pairing the first label with the first field
      // and the second with the second.
      ++labels;
    }
    // Without this a language whose labels lack the colon would pass with nothing checked.
    EXPECT_EQ(labels, 2);
  }
}

TEST_F(PasswordDialogsTest, RendersInBothThemes) {
  for (auto [theme, name, border] : {std::tuple(MyThemeManager::light(), "light", true),
                                     std::tuple(MyThemeManager::dark(), "dark", false)}) {
    SCOPED_TRACE(name);
    auto controller = std::make_shared<SetPasswordController>([] { return false; }, [] {});
    show(ui::Center({.child = ui::SizedBox({.width = 360,
                                            .child = SetPasswordWidget({.controller = controller,
                                                                        .insets = ui::EdgeInsets::all(16)})})}),
         theme);
    typeInto(0, "secret");
    // One letter short of the password, so that the saved image shows the mismatch.
    typeInto(1, "secre");
    // The box has no key or type of its own, so it is picked out as the container with a corner
    // radius of 8. The cast and the null checks come first because the predicate also meets other
    // widgets and containers without decoration.
    const ui::Finder box = ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* container = dynamic_cast<const ui::Container*>(&w);
      return container && container->args.decoration && container->args.decoration->borderRadius &&
             *container->args.decoration->borderRadius == ui::BorderRadius::circular(8);
    });
    EXPECT_EQ(tester.widget<ui::Container>(box).args.decoration->border.has_value(), border);
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/set_password_" + name + ".png"));

    // Replaces the pair by an empty page in the same theme, so the second image shows the dialog
    // alone.
    show(nullptr, theme);
    // Opens as after a failed attempt, with the rejected text still in the field and the error
    // line in its visible colour.
    auto answer = GetPasswordDialog::show(*home, {.path = "/docs/reports/locked.pdf",
                                                  .showError = true,
                                                  .controller = std::make_shared<ui::TextEditingController>("wrong")});
    tester.pumpAndSettle();
    const auto& error = tester.widget<ui::Text>(ui::find::text("Invalid Password"));
    EXPECT_EQ(error.args.style.color, GetPasswordDialog::kErrorColor);
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/get_password_" + name + ".png"));
    // Closes the dialog so that the next theme does not start underneath it.
    tester.tap(ui::find::text("Cancel"));
    tester.pumpAndSettle();
  }
}

TEST_F(PasswordDialogsTest, ASecondAnswerLeavesTheScreenUnderTheDialog) {
  // Both ways send the second answer before a frame is pumped, while the dialog's widgets are
  // still in the tree and can receive it.
  const std::pair<const char*, std::function<void(ui::WidgetTester&)>> cases[] = {
      {"Enter twice",
       [](ui::WidgetTester& t) {
         // The reference may serve both calls because no frame runs between them that could
         // dispose of the field.
         auto& field = t.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
         field.performAction(ui::TextInputAction::done);
         field.performAction(ui::TextInputAction::done);
       }},
      {"OK twice before a frame", [](ui::WidgetTester& t) { t.tap(ui::find::text("OK")); t.tap(ui::find::text("OK")); }},
  };
  for (const auto& [what, answerTwice] : cases) {
    SCOPED_TRACE(what);
    show(nullptr);
    // An extra page between home and dialog serves as the detector: if the second answer popped
    // another route, it would be this one, and its future would complete.
    auto page = ui::Navigator::of(*home)->pushNamed<int>("/page");
    tester.pumpAndSettle();
    auto answer = GetPasswordDialog::show(
        *home, {.path = "/docs/locked.pdf", .controller = std::make_shared<ui::TextEditingController>("secret")});
    tester.pumpAndSettle();
    answerTwice(tester);
    tester.pumpAndSettle();
    EXPECT_EQ(answer.value(), "secret");
    EXPECT_FALSE(page.isCompleted()) << "the page under the dialog was popped";
  }
}

}  // namespace
}  // namespace folivra
