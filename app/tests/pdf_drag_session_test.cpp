// Drags of a selected element's areas: the rectangle a movement gives, the
// slop, taps, and the undo history around a drag.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/log_capture.h"

namespace folivra::testing {
namespace {

using Type = ui::PointerEventType;

// Drives drag sessions with made-up pointer events and checks what they leave behind. A session
// turns the pointer's movement into a delta, the delta into a rectangle according to the area's
// name, and reports through its start, update and end hooks. The tests either ask for the
// rectangle directly, or feed events and read the recorded hook calls, the editor's current
// session and the undo manager's paused state. The last test runs an element's own sessions, where
// the result is the element's rectangle and one undo step.
class DragSessionTest : public FramedElementFixture {
 protected:
  // The area's own rectangle is empty because the tests here give the session its start rectangle
  // separately; the name alone selects how a delta is applied.
  std::shared_ptr<DraggableArea> area(const std::string& name) {
    return std::make_shared<DraggableArea>(page(), name, "Pointer", DraggableAreaStyle::none, ui::Rect());
  }

  // A session on `name` whose hooks record what they are called with.
  std::shared_ptr<DragSession> recorded(const std::string& name, const ui::Rect& start = ui::Rect::fromLTRB(0, 0, 10, 10)) {
    // The end hook comes first in the argument list, before start and update; swapping them would
    // still compile, since they take the same argument. The session also becomes the editor's
    // current one, which a later test relies on when it drops the returned pointer.
    return DragSession::create(
        area(name), [this](DragSession& s) { calls.push_back("end " + describe(s.delta())); },
        [this](DragSession&) { calls.push_back("start"); },
        [this](DragSession& s) {
          calls.push_back("update " + describe(s.delta()));
          // Thrown after the call is recorded, so the hook counts as called and the session has to
          // absorb the exception itself.
          if (failUpdate) throw std::runtime_error("update failed");
        },
        start);
  }

  // All events are delivered before the loop runs once, so work a session posts is done only when
  // the whole batch is in. Tests that look at the state mid-drag split the events over two calls.
  void drag(DragSession& session, std::vector<std::pair<Type, ui::Offset>> events, int buttons = ui::kPrimaryButton) {
    for (auto [type, at] : events) session.handlePointerEvent(pointer(type, at, buttons));
    loop.runUntilIdle();
  }

  // The cast drops fractions, so the tests use whole-number movements.
  static std::string describe(ui::Offset offset) {
    return std::to_string(int(offset.dx)) + "," + std::to_string(int(offset.dy));
  }

  std::vector<std::string> calls;
  bool failUpdate = false;
  LogCapture log;
};

TEST_F(DragSessionTest, TheRectangleForAMovementFollowsTheAreaAndKeepsTheRatioWhenAsked) {
  const ui::Rect wide = ui::Rect::fromLTRB(0, 0, 200, 100);
  struct Case {
    const char* name;
    bool keepRatio;
    ui::Offset delta;
    ui::Rect expected;
  };
  // With the ratio of 2 kept, a side handle also grows the other dimension evenly about the
  // centre: "right" by 20 gives a width of 220, so a height of 110, spread from -5 to 105. A
  // corner keeps the opposite corner fixed and one axis sets the size. For "bottomRight" with {10,
  // 2} the width of 210 gives the height 105; for "bottomLeft" with {-10, 2} the height of 102
  // gives the width 204, so the left edge lands at -4.
  const Case cases[] = {
      {"move", false, {10, 20}, ui::Rect::fromLTRB(10, 20, 210, 120)},
      {"right", false, {20, 0}, ui::Rect::fromLTRB(0, 0, 220, 100)},
      {"right", true, {20, 0}, ui::Rect::fromLTRB(0, -5, 220, 105)},
      {"left", true, {-20, 0}, ui::Rect::fromLTRB(-20, -5, 200, 105)},
      {"top", true, {0, -10}, ui::Rect::fromLTRB(-10, -10, 210, 100)},
      {"bottom", false, {0, 10}, ui::Rect::fromLTRB(0, 0, 200, 110)},
      {"bottomRight", false, {10, 2}, ui::Rect::fromLTRB(0, 0, 210, 102)},
      {"bottomRight", true, {10, 2}, ui::Rect::fromLTRB(0, 0, 210, 105)},
      {"topLeft", true, {2, 10}, ui::Rect::fromLTRB(20, 10, 200, 100)},
      {"topRight", true, {10, -2}, ui::Rect::fromLTRB(0, -5, 210, 100)},
      {"bottomLeft", true, {-10, 2}, ui::Rect::fromLTRB(-4, 0, 200, 102)},
      {"lineStart", false, {10, 10}, ui::Rect()},  // a kind's own handle: its own geometry
  };
  for (const Case& c : cases) {
    DragSession session(area(c.name), nullptr, nullptr, nullptr, wide, c.keepRatio);
    EXPECT_EQ(session.rectForDelta(c.delta), c.expected) << c.name << (c.keepRatio ? " keeping the ratio" : "");
  }
  // A flat rectangle has no ratio: its handle resizes it as without one.
  DragSession flat(area("right"), nullptr, nullptr, nullptr, ui::Rect::fromLTRB(0, 0, 200, 0), true);
  // The height is 0, so width over height has no finite value to keep; only the right edge moves.
  EXPECT_EQ(flat.rectForDelta({20, 0}), ui::Rect::fromLTRB(0, 0, 220, 0));
}

TEST_F(DragSessionTest, TheRectangleGoesNoFurtherPastTheBoundsThanItStarted) {
  const ui::Rect bounds = ui::Rect::fromLTRB(0, 0, 100, 100);
  const ui::Rect inside = ui::Rect::fromLTRB(10, 10, 30, 30);
  const ui::Rect stickingOut = ui::Rect::fromLTRB(-10, 10, 10, 30);
  struct Case {
    const char* what;
    const char* name;
    ui::Rect start;
    ui::Offset delta;
    ui::Rect expected;
  };
  // A move is stopped with its size kept: the left edge 10 - 50 = -40 is held at 0 and the width
  // stays 20. A resize stops only the dragged edge. A start already at -10 may stay there but go
  // no further, hence the unchanged rectangle for {-5, 0}. In the case of the left edge pulled
  // past the right one, the expected left is greater than the right, and the least size added to
  // that left edge ends exactly at the bound of 100.
  const Case cases[] = {
      {"moved within", "move", inside, {5, -4}, ui::Rect::fromLTRB(15, 6, 35, 26)},
      {"moved past the left edge", "move", inside, {-50, 0}, ui::Rect::fromLTRB(0, 10, 20, 30)},
      {"moved past a corner", "move", inside, {200, 200}, ui::Rect::fromLTRB(80, 80, 100, 100)},
      {"sticking out, moved further out", "move", stickingOut, {-5, 0}, stickingOut},
      {"sticking out, moved back in", "move", stickingOut, {30, 0}, ui::Rect::fromLTRB(20, 10, 40, 30)},
      {"grown past the right edge", "right", inside, {200, 0}, ui::Rect::fromLTRB(10, 10, 100, 30)},
      {"grown past a corner", "topLeft", inside, {-50, -50}, ui::Rect::fromLTRB(0, 0, 30, 30)},
      // Committed at the least size, the rectangle still lies inside.
      {"left edge pulled past the right edge",
       "left",
       inside,
       {200, 0},
       ui::Rect::fromLTRB(100 - PDFElement::kMinimumSize, 10, 30, 30)},
      {"sticking out, grown on the other side",
       "right",
       stickingOut,
       {20, 0},
       ui::Rect::fromLTRB(-10, 10, 30, 30)},
  };
  for (const Case& c : cases) {
    DragSession session(area(c.name), nullptr, nullptr, nullptr, c.start, false, bounds);
    EXPECT_EQ(session.rectForDelta(c.delta), c.expected) << c.what;
  }
}

TEST_F(DragSessionTest, ADragStartsOnlyOnceThePointerMovedTheSlop) {
  auto tapped = recorded("move");
  int taps = 0;
  tapped->area().setOnTap([&](ui::Offset) { ++taps; });
  drag(*tapped, {{Type::down, {100, 100}}, {Type::move, {103, 100}}, {Type::up, {103, 100}}});
  // Three units stay within the slop, so no update is reported, yet start and end still come as a
  // pair and the end carries the small delta.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "end 3,0"}));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(editor->currentDragSession(), nullptr);

  calls.clear();
  auto dragged = recorded("move");
  drag(*dragged, {{Type::down, {100, 100}}, {Type::move, {100, 104}}, {Type::up, {100, 104}}});
  // Four units are enough. The second update comes from the release, which carries a position of
  // its own.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "update 0,4", "update 0,4", "end 0,4"}));
}

TEST_F(DragSessionTest, ASecondaryTapCallsOnlyItsOwnCallback) {
  auto session = recorded("move");
  std::vector<std::string> taps;
  session->area().setOnTap([&](ui::Offset) { taps.push_back("primary"); });
  session->area().setOnSecondaryTap([&](ui::Offset) { taps.push_back("secondary"); });
  drag(*session, {{Type::down, {100, 100}}, {Type::up, {100, 100}}}, ui::kSecondaryButton);
  EXPECT_EQ(taps, (std::vector<std::string>{"secondary"}));
}

TEST_F(DragSessionTest, TheHistoryIsPausedDuringADragAndGivenBackHoweverItEnds) {
  struct Case {
    const char* name;
    bool failUpdate;
    Type last;  // down: the session is dropped without a release
  };
  const Case cases[] = {
      {"released", false, Type::up},
      {"cancelled", false, Type::cancel},
      {"failed, then released", true, Type::up},
      {"dropped mid-drag", false, Type::down},
  };
  for (const Case& c : cases) {
    failUpdate = c.failUpdate;
    std::weak_ptr<DragSession> watched;
    {
      auto session = recorded("move");
      watched = session;
      // Only down and move are sent here, so the session is still open when the pause and the
      // failure flag are checked.
      drag(*session, {{Type::down, {100, 100}}, {Type::move, {120, 100}}});
      EXPECT_TRUE(undoManager->paused()) << c.name;
      EXPECT_EQ(session->failed(), c.failUpdate) << c.name;
      if (c.last == Type::down) {
        editor->closeCurrentDragSession();
      } else {
        drag(*session, {{Type::move, {130, 100}}, {c.last, {130, 100}}});
      }
    }
    // The inner scope has dropped the test's own pointer, so an unexpired session would mean that
    // something else still holds it.
    EXPECT_TRUE(watched.expired()) << c.name << ": the editor let the session go";
    EXPECT_FALSE(undoManager->paused()) << c.name;
  }
}

TEST_F(DragSessionTest, ATapThatLetsTheSessionGoEndsItCleanly) {
  // Only the editor holds the session, as when the view forwards to it.
  recorded("move");
  // The callback closes the session while that session is still handling the release, so ending it
  // must survive being let go midway.
  editor->currentDragSession()->area().setOnTap([&](ui::Offset) { editor->closeCurrentDragSession(); });
  editor->currentDragSession()->handlePointerEvent(pointer(Type::down, {100, 100}));
  // The press alone already pauses the history, before any movement.
  ASSERT_TRUE(undoManager->paused());
  editor->currentDragSession()->handlePointerEvent(pointer(Type::up, {100, 100}));
  EXPECT_EQ(editor->currentDragSession(), nullptr);
  EXPECT_FALSE(undoManager->paused());
}

TEST_F(DragSessionTest, ADragDuringAnInsertionLeavesTheHistoryToTheInsertion) {
  auto element = inserted(loaded(page().annotations()), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
  editor->setCurrentInsertSession(std::make_shared<TestInsertSession>(element.get()));
  // The insertion stays current for both rounds. A drag must neither pause a running history nor
  // resume one that was paused before it, so the state is compared both mid-drag and after the
  // release.
  for (bool pausedByInsertion : {false, true}) {
    if (pausedByInsertion) undoManager->pause();
    auto session = recorded("move");
    drag(*session, {{Type::down, {100, 100}}, {Type::move, {120, 100}}});
    EXPECT_EQ(undoManager->paused(), pausedByInsertion);
    drag(*session, {{Type::up, {120, 100}}});
    EXPECT_EQ(undoManager->paused(), pausedByInsertion);
  }
}

TEST_F(DragSessionTest, AnElementsDragLeavesOneStepBackToWhereItStarted) {
  // Inserted before the nested stack opens, so that whatever the insertion pushes is not counted
  // among the steps below.
  auto square = inserted(loaded(page().annotations()), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 200, 100));
  // The nested stacks give back what was pushed, labels and all.
  undoManager->startNestedUndoStack();
  auto resize = square->createDragSession(DraggableArea::create("right", square->rect(), page(), 0));
  EXPECT_EQ(editor->currentDragSession(), resize);
  drag(*resize, {{Type::down, {200, 50}}, {Type::move, {220, 50}}, {Type::up, {220, 50}}});
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(0, 0, 220, 100));

  // Out and back again: nothing to undo.
  auto back = square->createDragSession(square->draggableBody());
  // The body goes 40 to the right and returns to its starting point before the release, so the net
  // delta is zero.
  drag(*back, {{Type::down, {50, 50}}, {Type::move, {90, 50}}, {Type::up, {50, 50}}});
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(0, 0, 220, 100));

  std::vector<UndoAction> steps = undoManager->endNestedUndoStack();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].label(), "Resize ANNOTATION (Square)");
  // Running the step is asynchronous, so the rectangle is read only after the loop has gone idle.
  ui::unawaited(steps[0].run(steps[0].label()));
  loop.runUntilIdle();
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(0, 0, 200, 100));
}

}  // namespace
}  // namespace folivra::testing
