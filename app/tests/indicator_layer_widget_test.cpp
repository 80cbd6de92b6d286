#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/svg_icon.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "pdf/src/widgets/document_scroll_view_indicator_layer.h"
#include "tests/support/viewport_fixture.h"
#include "ui/material/icon_button.h"
#include "ui/testing/qt_window_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text_field.h"

namespace folivra::testing {
namespace {

using std::chrono::milliseconds;

class IndicatorLayerTest : public ViewportFixture {
 protected:
  // A document of `pages` pages in the scroll view, with the indicator on top.
  PDFViewport& show(int pages = 3) {
    PDFViewport& viewport = openViewport(layout(std::vector<ui::Size>(pages, kPortrait)));
    frame(1, 0, 0);
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(DocumentScrollView({
        .editor = editor.get(),
        .layers = {DocumentScrollViewIndicatorLayer({.editor = editor.get()})},
    }));
    settle();
    return viewport;
  }
  void settle() {
    loop.runUntilIdle();
    tester->pump();
    loop.runUntilIdle();
  }
  // Lets `ms` pass in frames of 10 ms, as on a screen: an animation starts
  // on the frame after the one that asked for it.
  void wait(int ms) {
    for (; ms >= 10; ms -= 10) tester->pump(milliseconds(10));
    if (ms > 0) tester->pump(milliseconds(ms));
  }

  ui::Finder pill() const { return ui::find::byType<ui::AnimatedOpacity>(); }
  double pillWidth() { return tester->getSize(pill()).width; }
  bool shown() { return tester->widget<ui::AnimatedOpacity>(pill()).args.opacity == 1; }
  ui::TextEditingController& field() {
    return tester->state<ui::TextFieldState>(ui::find::byType<ui::TextField>()).controller();
  }
  ui::EditableTextState& editable() {
    return tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
  }
  // Types `text` into the field and presses Enter.
  void submit(const std::string& text) {
    field().setText(text);
    editable().performAction(ui::TextInputAction::done);
    tester->pump();
  }
  // 0: back, 1: forward.
  bool navEnabled(int index) {
    const auto& button = tester->elements(ui::find::byType<ui::IconButton>()).at(index)->widget();
    return static_cast<const ui::IconButton&>(button).args.onPressed != nullptr;
  }
  static ui::Finder icon(const std::string& name) {
    return ui::find::byWidgetPredicate([name](const ui::Widget& widget) {
      const auto* icon = dynamic_cast<const SVGIcon*>(&widget);
      return icon && icon->args.name == name;
    });
  }

  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(IndicatorLayerTest, ThePillSitsBottomRightAndWidensForFourDigitCounts) {
  show(999);
  EXPECT_EQ(tester->getRect(pill()), ui::Rect::fromLTWH(800 - 16 - 100, 600 - 16 - 42, 100, 42));
  EXPECT_TRUE(tester->any(ui::find::text("/ 999")));
  EXPECT_EQ(field().text(), "1");
}

TEST_F(IndicatorLayerTest, AThousandPagesMakeTheCollapsedPillWider) {
  show(1000);
  EXPECT_EQ(pillWidth(), 120);
}

TEST_F(IndicatorLayerTest, APageChangeShowsThePillForThreeSeconds) {
  PDFViewport& viewport = show();
  EXPECT_TRUE(shown());
  wait(2999);
  EXPECT_TRUE(shown());
  wait(1);
  EXPECT_FALSE(shown());
  EXPECT_EQ(tester->widget<ui::AnimatedOpacity>(pill()).args.duration, milliseconds(1000));

  viewport.goToPage(2);
  tester->pump();
  EXPECT_TRUE(shown());
  EXPECT_EQ(tester->widget<ui::AnimatedOpacity>(pill()).args.duration, milliseconds(300));
  EXPECT_EQ(field().text(), "3");
  wait(3000);
  EXPECT_FALSE(shown());
}

TEST_F(IndicatorLayerTest, ThePointerExpandsAndLeavingCollapsesBeforeTheCountdownStarts) {
  show();
  wait(3000);
  ASSERT_FALSE(shown());

  // A hidden pill still answers the pointer.
  tester->hover(pill());
  tester->pump();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(editable().hasFocus());
  EXPECT_EQ(field().selection(), (ui::TextSelection{0, 1}));
  wait(350);
  EXPECT_EQ(pillWidth(), 210);
  EXPECT_TRUE(editable().hasFocus());  // widening keeps the field
  wait(5000);
  EXPECT_TRUE(shown());

  tester->hoverExit();
  tester->pump();
  EXPECT_FALSE(editable().hasFocus());
  wait(290);
  EXPECT_EQ(pillWidth(), 210);
  wait(350);
  EXPECT_EQ(pillWidth(), 100);
  // Counted from the end of the shrinking, not from the exit.
  wait(2900);
  EXPECT_TRUE(shown());
  wait(100);
  EXPECT_FALSE(shown());
}

TEST_F(IndicatorLayerTest, EscapeCollapsesThePill) {
  show();
  tester->hover(pill());
  wait(350);
  ASSERT_EQ(pillWidth(), 210);
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::escape));
  wait(350);
  EXPECT_EQ(pillWidth(), 100);
}

TEST_F(IndicatorLayerTest, APageNumberMovesThereAndTheFieldTakesTheFocusAgain) {
  PDFViewport& viewport = show();
  tester->hover(pill());
  wait(350);
  EXPECT_FALSE(navEnabled(0));

  submit("3");
  EXPECT_EQ(viewport.mostVisiblePage(), 2);
  EXPECT_EQ(viewport.position().dy, 2 * 1066);
  EXPECT_TRUE(editable().hasFocus());
  EXPECT_EQ(field().text(), "3");
  EXPECT_EQ(field().selection(), (ui::TextSelection{0, 1}));

  // Back and forward follow the history.
  EXPECT_TRUE(navEnabled(0));
  EXPECT_FALSE(navEnabled(1));
  tester->tap(icon("arrow-left-1"));
  tester->pump();
  EXPECT_EQ(viewport.position().dy, 0);
  EXPECT_EQ(field().text(), "1");
  EXPECT_FALSE(navEnabled(0));
  EXPECT_TRUE(navEnabled(1));
}

TEST_F(IndicatorLayerTest, TextThatIsNoPageOfTheDocumentMovesNothing) {
  PDFViewport& viewport = show();
  tester->hover(pill());
  wait(350);
  for (const char* text : {"0", "-1", "4", "99999999999999999999", "+2", " 2", "2 ", "abc", ""}) {
    SCOPED_TRACE(text);
    submit(text);
    EXPECT_EQ(viewport.mostVisiblePage(), 0);
    EXPECT_EQ(viewport.position().dy, 0);
    EXPECT_FALSE(viewport.canGoBack());
    EXPECT_EQ(field().text(), text);
  }
}

// Typed by keys as the window gets them: text that moves nothing leaves the
// field with the focus and its text selected, so the next try replaces it.
TEST_F(IndicatorLayerTest, RefusedTextKeepsTheFocusForTheNextTry) {
  PDFViewport& viewport = show();
  ui::QtWindowInput input{*tester};
  tester->hover(pill());
  wait(350);
  for (const char* refused : {"abc", "0", "9"}) {
    SCOPED_TRACE(refused);
    input.type(refused);
    input.press(Qt::Key_Return, Qt::NoModifier, "\r");
    tester->pump();
    EXPECT_TRUE(editable().hasFocus());
    EXPECT_EQ(field().text(), refused);
    EXPECT_EQ(viewport.mostVisiblePage(), 0);
  }
  input.type("2");
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  tester->pump();
  EXPECT_EQ(viewport.mostVisiblePage(), 1);
  EXPECT_TRUE(editable().hasFocus());
}

// A collapsed pill is the page indicator again: a refused number typed
// while it was open gives way to the current page, whether the pointer
// left or Escape closed it.
TEST_F(IndicatorLayerTest, ACollapsedPillShowsTheCurrentPageRatherThanARefusedNumber) {
  PDFViewport& viewport = show();
  ui::QtWindowInput input{*tester};
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "the pointer leaves");
    tester->hover(pill());
    wait(350);
    input.type("9");
    input.press(Qt::Key_Return, Qt::NoModifier, "\r");
    tester->pump();
    ASSERT_EQ(field().text(), "9");
    if (escape) {
      EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::escape));
    } else {
      tester->hoverExit();
    }
    wait(700);
    EXPECT_EQ(pillWidth(), 100);
    EXPECT_EQ(field().text(), "1");
  }
  // Escape left the focus in the field: the next number replaces the one
  // shown, rather than running on from it to "12".
  ASSERT_TRUE(editable().hasFocus());
  input.type("2");
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  tester->pump();
  EXPECT_EQ(viewport.mostVisiblePage(), 1);
}

// The field takes the focus back after a submission on the loop's next
// turn; input queued behind the Enter is handled before that turn. The
// pointer leaving the pill, or another field taking the focus (the view
// options' zoom field, the search field), is not undone by it.
TEST_F(IndicatorLayerTest, FocusMovedBeforeTheFieldTakesItBackStaysMoved) {
  ui::FocusNode other{ui::FocusNode::Args{.debugLabel = "other field"}};
  openViewport(layout(std::vector<ui::Size>(3, kPortrait)));
  frame(1, 0, 0);
  tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  tester->pumpWidget(ui::Stack({
      .fit = ui::StackFit::expand,
      .children = {DocumentScrollView({
                       .editor = editor.get(),
                       .layers = {DocumentScrollViewIndicatorLayer({.editor = editor.get()})},
                   }),
                   ui::Focus({.focusNode = &other, .child = ui::SizedBox::shrink()})},
  }));
  settle();
  for (bool pointerLeaves : {true, false}) {
    SCOPED_TRACE(pointerLeaves ? "the pointer leaves the pill" : "another field takes the focus");
    tester->hover(pill());
    wait(350);
    ASSERT_TRUE(editable().hasFocus());
    field().setText("abc");
    editable().performAction(ui::TextInputAction::done);
    if (pointerLeaves) {
      tester->hoverExit();
    } else {
      other.requestFocus();
    }
    tester->pump();
    EXPECT_FALSE(editable().hasFocus());
    EXPECT_EQ(other.hasFocus(), !pointerLeaves);
  }
  tester.reset();  // the tree lets go of `other` before it goes
}

TEST_F(IndicatorLayerTest, TheFieldFollowsAScrollToAnotherPage) {
  PDFViewport& viewport = show();
  viewport.setPosition({0, 2 * 1066 + 10});
  frame(1, 0, 2 * 1066 + 10);
  settle();
  wait(int(PDFViewport::kMostVisibleInterval.count()));
  EXPECT_EQ(viewport.mostVisiblePage(), 2);
  EXPECT_EQ(field().text(), "3");
}

}  // namespace
}  // namespace folivra::testing
