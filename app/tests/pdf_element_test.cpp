/*
 * Checks how an element's attribute changes become "/Update" messages, undo steps and new
 * draggable areas, and how attribute values are read and stored. A setter changes the local
 * properties first, then one message with the values and a repaint rectangle goes to the engine,
 * whose reply is merged back. An element needs an id from its insertion before it can send
 * updates; changes made while the insertion is pending wait for it. Message checks drain the
 * record, so a test reads each batch once, right after the step that caused it.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

class ElementTest : public ElementFixture {
 protected:
  // An inserted square over (0, 0, 10, 10) on page 0, its insertion sent.
  std::shared_ptr<TestElement> square(ui::Rect rect = ui::Rect::fromLTRB(0, 0, 10, 10)) {
    auto element = inserted(page().annotations(), AnnotationTypes::square(), rect);
    takeSent();
    return element;
  }
  // Empties the whole record and keeps just the updates. Other messages sent since the last call
  // are lost, so a test that needs them must take them itself.
  std::vector<json> updates() {
    std::vector<json> found;
    for (json& message : takeSent())
      if (message["_name"] == "/Update") found.push_back(std::move(message));
    return found;
  }

  LogCapture log;
};

TEST_F(ElementTest, RectanglesAreCommittedNoSmallerThanEightOutsideTheirInsertion) {
  struct Case {
    const char* name;
    ui::Rect to;
    bool inserting;
    json sentRect;
  };
  // A side shorter than 8 grows from the top left corner: a width of 3 at x = 5 ends at 13 instead
  // of 8, and a height of 1 at y = 6 ends at 14. A side of exactly 8 stays. While the element is
  // being drawn, the small width is sent as it is, ending at 8.
  const Case cases[] = {
      {"narrow", ui::Rect::fromLTWH(5, 6, 3, 20), false, json{5, 6, 13, 26}},
      {"low", ui::Rect::fromLTWH(5, 6, 30, 1), false, json{5, 6, 35, 14}},
      {"large enough", ui::Rect::fromLTWH(5, 6, 8, 8), false, json{5, 6, 13, 14}},
      {"while drawn", ui::Rect::fromLTWH(5, 6, 3, 20), true, json{5, 6, 8, 26}},
  };
  for (const Case& c : cases) {
    auto element = square();
    // The session belongs to this element, which is what lifts the minimum size; a null session
    // ends the state left by an earlier case.
    editor->setCurrentInsertSession(c.inserting ? std::make_shared<TestInsertSession>(element.get()) : nullptr);
    ui::unawaited(element->setRect(c.to));
    const std::vector<json> sent = updates();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0]["props"]["rect"], c.sentRect) << c.name;
    EXPECT_EQ(sent[0].contains("isInserting"), c.inserting) << c.name;
    EXPECT_EQ(element->props()["rect"], c.sentRect) << c.name << ": the engine's accepted value";
  }
}

TEST_F(ElementTest, AnAttributeChangeIsOneUpdateWithARepaintHintAndAnUndoStep) {
  auto element = square();
  const std::int64_t id = element->id();
  ASSERT_GT(id, 0);
  // Drops the steps of the insertion, so the stack holds just the two changes made below.
  undoManager->reset();

  ui::unawaited(element->setRect(ui::Rect::fromLTRB(20, 20, 30, 30)));
  std::vector<json> sent = updates();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["_handler"], "ANNOTATION");
  EXPECT_EQ(sent[0]["_activeType"], "Square");
  EXPECT_EQ(sent[0]["pageId"], 1);
  EXPECT_EQ(sent[0]["id"], id);
  // The union of (0, 0, 10, 10) and (20, 20, 30, 30) is (0, 0, 30, 30), which the margin turns
  // into (-2, -2, 32, 32). Without the old rectangle in it, the place the element left would not
  // be repainted.
  EXPECT_EQ(sent[0]["invalidRect"], (json{-2, -2, 32, 32})) << "old and new rectangle, inflated by 2";

  // The kind's follow-up commits join the change; other attributes hint at the current rectangle.
  element->hook = [&](Attribute) { ui::unawaited(element->updateAndCommit(json{{"AP", "redrawn"}, {"C", 1}})); };
  element->attributes().setColor(0xff00ff00);
  sent = updates();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["props"], (json{{"C", 1}, {"AP", "redrawn"}})) << "the hook's values win";
  // The rectangle did not change this time, so the hint is the current (20, 20, 30, 30) grown by
  // 2.
  EXPECT_EQ(sent[0]["invalidRect"], (json{18, 18, 32, 32}));
  // Left in place, the hook would write its own colour over the values the undo steps restore.
  element->hook = nullptr;

  // Each change undoes through the attribute set, and the undo records its redo.
  EXPECT_TRUE(undoManager->canUndo());
  // Steps come off in reverse order: the colour first, then the rectangle.
  ui::unawaited(undoManager->undo());
  sent = updates();
  ASSERT_EQ(sent.size(), 1u);
  // The colour is sent as null, not left out, so the engine learns that it has to be removed.
  EXPECT_TRUE(sent[0]["props"]["C"].is_null()) << "no colour before the change";
  ui::unawaited(undoManager->undo());
  sent = updates();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["props"]["rect"], (json{0, 0, 10, 10}));
  EXPECT_EQ(element->rect(), ui::Rect::fromLTRB(0, 0, 10, 10));
  EXPECT_FALSE(undoManager->canUndo());
  // The rectangle was undone last, so it is redone first.
  ui::unawaited(undoManager->redo());
  EXPECT_EQ(updates().at(0)["props"]["rect"], (json{20, 20, 30, 30}));
}

TEST_F(ElementTest, RefusedCommitsSendNothing) {
  auto element = square();
  // Made but not inserted, so it has no valid id.
  auto unknown = makeTestElement(page().annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
  const double nan = std::numeric_limits<double>::quiet_NaN();

  ui::unawaited(element->setRect(ui::Rect::fromLTRB(0, 0, nan, 10)));
  ui::unawaited(element->setRect(element->rect()));  // the same: nothing
  // One report for the NaN rectangle and none for the unchanged one, which is skipped without a
  // complaint.
  EXPECT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports().at(0).text.find("rect: "), std::string::npos);
  // An infinite side could not be written as JSON: it is refused the same way.
  ui::unawaited(element->setRect(ui::Rect::fromLTRB(0, 0, std::numeric_limits<double>::infinity(), 10)));
  EXPECT_EQ(log.reports().size(), 2u);
  // A refused rectangle does not reach the local properties either.
  EXPECT_EQ(element->props()["rect"], (json{0, 0, 10, 10}));

  undoManager->reset();
  unknown->attributes().setColor(7);
  EXPECT_EQ(countLogged(log, "元素没有有效 id,跳过 /Update: Square"), 1);
  EXPECT_TRUE(undoManager->canUndo()) << "the step is pushed all the same";

  // Marks the element as deleted without sending a deletion, so that just the check in the commit
  // is under test.
  element->setDeleted(true);
  element->attributes().setColor(7);
  EXPECT_EQ(countLogged(log, "Element was deleted!"), 1);
  // Nothing has drained the record since square(), so this covers each change tried in this test.
  EXPECT_TRUE(updates().empty());
  EXPECT_EQ(element->props()["C"], 7) << "the local value stays";
}

TEST_F(ElementTest, TheEnginesReplyIsMergedAndAFailedOneIsNot) {
  auto element = square();
  auto body = element->draggableBody();
  ASSERT_NE(body, nullptr);
  // The engine normalises the colour and derives a new rectangle.
  engine.replyLater("/Update", json{{"data", {{"props", {{"C", 5}, {"rect", {0, 0, 40, 40}}}}}}});
  element->attributes().setColor(4);
  loop.runUntilIdle();
  // The engine has the last word: its 5 replaces the 4 set here.
  EXPECT_EQ(element->props()["C"], 5);
  EXPECT_EQ(element->draggableBody(), body) << "the same area object";
  // The new rectangle (0, 0, 40, 40) came with the reply alone; grown by the padding of 4 it is
  // (-4, -4, 44, 44). The area is changed in place, so whoever holds it sees the new position.
  EXPECT_EQ(body->rect(), ui::Rect::fromLTRB(-4, -4, 44, 44)) << "rebuilt though the change held no rect";

  engine.replyLater("/Update", json{{"_success", false}, {"_error", "malformed value"}});
  element->attributes().setColor(9);
  loop.runUntilIdle();
  // A failed update is not rolled back: the value set locally stays.
  EXPECT_EQ(element->props()["C"], 9);
  EXPECT_EQ(countLogged(log, "[Square] /Update 失败,跳过回复处理"), 1);
}

TEST_F(ElementTest, AChangeBeforeTheInsertionsReplyIsSentWithTheNewId) {
  for (bool refused : {false, true}) {
    // Keeps the insertion unanswered, so that the colours below are set while the element has no
    // id.
    engine.holdLateReplies("/Insert");
    auto element = makeTestElement(page().annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
    ui::Future<bool> insertion = page().annotations().insert(element);
    const json request = takeSent().back();
    ASSERT_EQ(request["_name"], "/Insert");

    // Both changes wait and later go out as one update with the second colour.
    element->attributes().setColor(0xffff0000);
    element->attributes().setColor(0xff0000ff);
    EXPECT_TRUE(updates().empty());
    if (refused) {
      engine.sendFailure("/Insert", request["_id"], "refused", 6);
    } else {
      // The reply brings the id 55 and a colour of its own. The waiting change is newer than that
      // colour, so it must survive the merge and be sent, as checked below.
      engine.sendLateReply("/Insert", request["_id"], json{{"data", {{"props", {{"id", 55}, {"C", 0xff000000}}}}}});
    }
    loop.runUntilIdle();
    const std::vector<json> sent = updates();
    EXPECT_EQ(insertion.value(), !refused);
    if (refused) {
      EXPECT_TRUE(sent.empty()) << "a refused insertion drops its changes";
      const auto& list = page().annotations().elementsNow();
      // A refused element is also taken off the page's list, so the page does not show what the
      // engine does not have.
      EXPECT_EQ(std::find(list.begin(), list.end(), element), list.end());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["id"], 55);
    EXPECT_EQ(sent[0]["props"]["C"], 0xff0000ff);
    EXPECT_TRUE(sent[0].contains("invalidRect"));
  }
}

TEST_F(ElementTest, DraggableAreasKeepTheirIdentityUntilReset) {
  auto element = square(ui::Rect::fromLTRB(10, 10, 50, 30));
  auto body = element->draggableBody();
  const auto handles = element->draggableHandles();
  ASSERT_EQ(handles.size(), 8u);
  // The element's rectangle grown by 4 on each side.
  EXPECT_EQ(body->rect(), ui::Rect::fromLTRB(6, 6, 54, 34));
  ASSERT_TRUE(body->onTap());

  // Stands for a rectangle coming from the engine. The areas are moved, not replaced, so a drag
  // that holds one of them keeps a valid object.
  element->onNativeRectUpdated(ui::Rect::fromLTRB(0, 0, 20, 20));
  EXPECT_EQ(element->draggableBody(), body);
  EXPECT_EQ(element->draggableHandles(), handles);
  EXPECT_EQ(handles[0]->name(), "left");
  // The grown rectangle is (-4, -4, 24, 24). The middle of its left side is (-4, 10), and a handle
  // reaching 4 each way gives (-8, 6, 0, 14).
  EXPECT_EQ(handles[0]->rect(), ui::Rect::fromLTRB(-8, 6, 0, 14));

  // Just an explicit reset drops the old objects; the next request builds new ones.
  element->resetDraggableAreas();
  EXPECT_NE(element->draggableBody(), body);
  EXPECT_EQ(element->draggableHandles().size(), 8u);
}

TEST_F(ElementTest, DraggableAreasByName) {
  struct Case {
    const char* name;
    ui::Rect rect;
    const char* cursor;
    DraggableAreaStyle style;
  };
  // An element over (10, 20, 50, 40) with a padding of 4: the grown rectangle is (6, 16, 54, 44).
  const Case cases[] = {
      {"left", ui::Rect::fromLTRB(2, 26, 10, 34), "WestResize", DraggableAreaStyle::circleHandle},
      {"right", ui::Rect::fromLTRB(50, 26, 58, 34), "EastResize", DraggableAreaStyle::circleHandle},
      {"top", ui::Rect::fromLTRB(26, 12, 34, 20), "NorthResize", DraggableAreaStyle::circleHandle},
      {"bottom", ui::Rect::fromLTRB(26, 40, 34, 48), "SouthResize", DraggableAreaStyle::circleHandle},
      {"topLeft", ui::Rect::fromLTRB(2, 12, 10, 20), "NorthWestResize", DraggableAreaStyle::circleHandle},
      {"topRight", ui::Rect::fromLTRB(50, 12, 58, 20), "NorthEastResize", DraggableAreaStyle::circleHandle},
      {"bottomLeft", ui::Rect::fromLTRB(2, 40, 10, 48), "SouthWestResize", DraggableAreaStyle::circleHandle},
      {"bottomRight", ui::Rect::fromLTRB(50, 40, 58, 48), "SouthEastResize", DraggableAreaStyle::circleHandle},
      {"move", ui::Rect::fromLTRB(6, 16, 54, 44), "Move", DraggableAreaStyle::dashedRectangleBox},
      {"none", ui::Rect::fromLTRB(6, 16, 54, 44), "Pointer", DraggableAreaStyle::none},
  };
  for (const Case& c : cases) {
    auto area = DraggableArea::create(c.name, ui::Rect::fromLTRB(10, 20, 50, 40), page(), 4);
    EXPECT_EQ(area->rect(), c.rect) << c.name;
    EXPECT_EQ(area->cursor(), c.cursor) << c.name;
    EXPECT_EQ(area->style(), c.style) << c.name;
    EXPECT_EQ(area->isHandle(), c.style == DraggableAreaStyle::circleHandle) << c.name;
    EXPECT_TRUE(area->enabled()) << c.name;
  }
  // The last argument is the reach of the handle from its centre. A padding of 12 puts the corner
  // at (-12, -12), and 6 each way gives (-18, -18, -6, -6).
  EXPECT_EQ(DraggableArea::create("topLeft", ui::Rect::fromLTRB(0, 0, 10, 10), page(), 12, 6)->rect(),
            ui::Rect::fromLTRB(-18, -18, -6, -6));
  // An unknown name throws instead of giving some default area.
  EXPECT_THROW(DraggableArea::create("lineStart", ui::Rect(), page(), 4), std::invalid_argument);
}

TEST(AttributeTest, TextAttributeFromJSON) {
  struct Case {
    json map;
    std::string face;
    double fontSize;
    ui::TextAlign align;
  };
  // Each field falls back on its own, so one bad value does not spoil the others. A value of the
  // wrong type counts as missing, and alignment names are case sensitive: "END" gives left, "end"
  // gives end.
  const Case cases[] = {
      {json::object(), "", 12, ui::TextAlign::left},
      {{{"face", "Helvetica"}, {"fontSize", 9}, {"align", "center"}}, "Helvetica", 9, ui::TextAlign::center},
      {{{"face", 3}, {"fontSize", "9"}, {"align", "END"}}, "", 12, ui::TextAlign::left},
      {{{"fontSize", 10.5}, {"align", "end"}}, "", 10.5, ui::TextAlign::end},
      {json::array(), "", 12, ui::TextAlign::left},
  };
  for (const Case& c : cases) {
    auto text = TextAttribute::fromJSON(c.map);
    EXPECT_EQ(text->face(), c.face) << c.map;
    EXPECT_EQ(text->fontSize(), c.fontSize) << c.map;
    EXPECT_EQ(text->align(), c.align) << c.map;
    // Writing and reading again must give the same values, whatever the input lacked.
    EXPECT_EQ(TextAttribute::fromJSON(text->toJSON())->toJSON(), text->toJSON()) << c.map;
  }
  auto text = TextAttribute::fromJSON({{"face", "Courier"}, {"align", "right"}});
  // The size was not given, but its default of 12 is written out as well.
  EXPECT_EQ(text->toJSON(), (json{{"face", "Courier"}, {"fontSize", 12.0}, {"align", "right"}}));
  auto copy = text->copyWith();
  EXPECT_NE(copy, text) << "a new value";
  EXPECT_EQ(copy->toJSON(), text->toJSON());
  EXPECT_EQ(text->copyWith(std::nullopt, 20)->fontSize(), 20);
}

TEST(AttributeTest, PropSourceFallsBackToItsGetter) {
  json props{{"C", 1}, {"W", nullptr}};
  std::map<std::string, json> stored{{"W", 3}, {"S", "dash"}};
  PropSource element(props);
  // The three functions test, read and write the map by reference, so it has to outlive the
  // source. The reader tests for the key first, because operator[] would insert a missing one and
  // make it count as contained afterwards.
  PropSource defaults([&](const std::string& key) { return stored.contains(key); },
                      [&](const std::string& key) { return stored.contains(key) ? stored[key] : json(); },
                      [&](const std::string& key, const json& value) { stored[key] = value; });
  struct Case {
    const PropSource* source;
    const char* key;
    json value;
    bool contains;
  };
  // W is held as null in the first source and as 3 in the second, which shows that contains() asks
  // for the key and not for a value.
  const Case cases[] = {
      {&element, "C", 1, true},
      {&element, "W", nullptr, true},  // held as null, and no getter behind it
      {&element, "X", nullptr, false},
      {&defaults, "W", 3, true},
      {&defaults, "X", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.source->get(c.key), c.value) << c.key;
    EXPECT_EQ(c.source->contains(c.key), c.contains) << c.key;
  }

  // A set over stored values has no owner: it writes and notifies, and no step is pushed.
  TestAttributes attributes(AnnotationTypes::square(), defaults);
  int notified = 0;
  attributes.addListener([&] { ++notified; });
  attributes.setThickness(5);
  // Thickness is stored under the key W, and the integer 5 arrives as a double.
  EXPECT_EQ(stored["W"], 5.0);
  EXPECT_EQ(attributes.thickness(), 5.0);
  EXPECT_EQ(notified, 1);
  // The values live behind functions, so the text shows an empty source although W is stored.
  EXPECT_EQ(attributes.toString(), "[Square] inspectable: [Attribute.rect, Attribute.color] source: {}");
}

}  // namespace
}  // namespace folivra::testing
