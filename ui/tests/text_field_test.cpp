#include <gtest/gtest.h>

#include "ui/rendering/editable.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text_field.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

class TextFieldTest : public ::testing::Test {
 protected:
  void show(TextField::Args args) {
    if (!args.controller) args.controller = controller;
    tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                             .child = SizedBox({.width = 400, .child = TextField(std::move(args))})}));
  }
  EditableTextState& editable() { return tester.state<EditableTextState>(find::byType<EditableText>()); }
  RenderEditable& box() { return *editable().renderEditable(); }
  // The point in the window over the caret position before `offset`.
  Offset at(int offset) {
    Rect caret = box().caretRectFor(offset);
    return box().localToGlobal({caret.left, caret.center().dy});
  }

  WidgetTester tester;
  std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>("hello brave new world");
};

TEST_F(TextFieldTest, ClickFocusesAndPlacesTheCaret) {
  show({});
  EXPECT_FALSE(editable().hasFocus());
  tester.tapAt(at(6));
  tester.pump();
  EXPECT_TRUE(editable().hasFocus());
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(6));
}

TEST_F(TextFieldTest, DoubleClickSelectsAWordUnlessTheClicksAreFarApart) {
  show({});
  Offset inBrave = at(7);
  tester.tapAt(inBrave);
  tester.pump(milliseconds(100));
  tester.tapAt(inBrave);
  tester.pump();
  EXPECT_EQ(controller->selection(), (TextSelection{6, 11}));

  tester.pump(milliseconds(400));
  tester.tapAt(at(1));
  tester.pump(milliseconds(100));
  tester.tapAt(at(1) + Offset{101, 0});
  tester.pump();
  EXPECT_TRUE(controller->selection().isCollapsed());

  // A double click is not taken from two clicks more than 300 ms apart.
  tester.pump(milliseconds(400));
  tester.tapAt(inBrave);
  tester.pump(milliseconds(301));
  tester.tapAt(inBrave);
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(7));
}

TEST_F(TextFieldTest, MouseDragSelectsFromWhereItStarted) {
  show({});
  Offset start = at(2), end = at(9);
  TestGesture gesture = tester.startGesture(start);
  gesture.moveTo(start + Offset{3, 0});
  gesture.moveTo(end);
  // The drag ends between two throttle ticks; its last position still counts.
  gesture.up();
  tester.pump();
  EXPECT_EQ(controller->selection(), (TextSelection{2, 9}));
  EXPECT_TRUE(editable().hasFocus());
}

TEST_F(TextFieldTest, DisabledFieldTakesNoInputAndOwnControllerWorks) {
  show({.enabled = false});
  tester.tapAt(at(3));
  tester.pump();
  EXPECT_FALSE(editable().hasFocus());

  tester.pumpWidget(TextField({.hintText = "Name", .dense = true}));
  auto& field = tester.state<TextFieldState>(find::byType<TextField>());
  field.controller().setText("abc");
  tester.pump();
  EXPECT_EQ(box().displayedText(), "abc");
}

}  // namespace
}  // namespace ui
