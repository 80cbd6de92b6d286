/*
 * Checks the text, styles and rect a fake paragraph service holds after messages sent through the
 * host. Each test adds a block to the service directly, then sends messages and reads the outcome
 * from the service or the reply. Changes between a start and an end message form one undo step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/para_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

// The later paragraph tests lean on the fake's undo and resize brackets.
class FakeParaServiceTest : public testing::ParaFixture {
 protected:
  NativeMessagePtr post(json message) {
    ui::Future<NativeMessagePtr> reply = host.postMessage(std::move(message));
    // The reply comes through the loop, which must run before the future is read; one still open
    // fails the test and yields an empty message.
    loop.runUntilIdle();
    EXPECT_TRUE(reply.isCompleted());
    return reply.isCompleted() ? reply.value() : NativeMessage::empty();
  }
  NativeMessagePtr edit(json command) { return post({{"_name", "/Edit"}, {"command", std::move(command)}}); }
};

TEST_F(FakeParaServiceTest, EditsMergeIntoOneUndoStepAtTheEndOfEditing) {
  service.addBlock(kBlock, kBlockRect, u"abc");
  post({{"_name", "/StartEdit"}});
  edit({{"name", "INSERT"}, {"start", 3}, {"codes", {'d'}}});
  // The end is exclusive: [0, 1) takes the 'a' from "abcd".
  edit({{"name", "DELETE"}, {"start", 0}, {"end", 1}});
  EXPECT_EQ(service.text(kBlock), u"bcd");
  EXPECT_EQ((*post({{"_name", "/EndEdit"}}))["generatedNewUndo"], true);

  NativeMessagePtr undone = post({{"_name", "/Undo"}});
  EXPECT_EQ(service.text(kBlock), u"abc");
  EXPECT_EQ((*undone)["data"]["para"]["selection"], (json{{"start", 0}, {"end", 3}}));
  EXPECT_EQ((*undone)["data"]["para"]["delta"]["type"], "FULL");
  post({{"_name", "/Redo"}});
  EXPECT_EQ(service.text(kBlock), u"bcd");
  EXPECT_FALSE(readsAsSuccess(*post({{"_name", "/Redo"}})));

  // A bracket without edits must add no undo step.
  post({{"_name", "/StartEdit"}});
  EXPECT_EQ((*post({{"_name", "/EndEdit"}}))["generatedNewUndo"], false);
}

TEST_F(FakeParaServiceTest, CommandsFollowTheEnginesReading) {
  std::int64_t red = service.addStyle({"Times", 12, 4294901760});
  service.addBlock(kBlock, kBlockRect, u"abcdef");
  struct Case {
    const char* what;
    json command;
    std::u16string text;
  } cases[] = {
      {"a replacement without end runs to the end", {{"name", "REPLACE"}, {"start", 4}, {"codes", {'X'}}}, u"abcdX"},
      {"a replacement of [0, 0) inserts", {{"name", "REPLACE"}, {"start", 0}, {"end", 0}, {"codes", {'Y'}}}, u"YabcdX"},
      {"offsets are clamped", {{"name", "DELETE"}, {"start", 5}, {"end", 99}}, u"Yabcd"},
  };
  // The cases share one block and build on each other, so their order matters: the last deletes
  // from 5 in "YabcdX", where 99 is cut to 6 and the X goes.
  for (const Case& c : cases) {
    edit(c.command);
    EXPECT_EQ(service.text(kBlock), c.text) << c.what;
  }
  edit({{"name", "INSERT"}, {"start", 0}, {"codes", {'r'}}, {"fontName", "Times"}, {"fontSize", 12},
        {"fillColor", 4294901760}});
  // An end of -1 means the end of "rYabcd", so offsets 4 and 5 change; though no font size is
  // given, they land on the id of the red style.
  edit({{"name", "UPDATE"}, {"start", 4}, {"end", -1}, {"fillColor", 4294901760}, {"fontName", "Times"}});
  EXPECT_EQ(service.styleIds(kBlock), (std::vector<std::int64_t>{red, 0, 0, 0, red, red}));
}

TEST_F(FakeParaServiceTest, AResizeBracketRecordsAChangedRect) {
  service.addBlock(kBlock, kBlockRect, u"abc def ghi");
  post({{"_name", "/StartResize"}});
  // The rect changes on the service itself, between the two messages, and the closing reply has to
  // report it.
  service.setRect(kBlock, ui::Rect::fromLTRB(100, 200, 130, 245));
  NativeMessagePtr ended = post({{"_name", "/EndResize"}});
  EXPECT_EQ((*ended)["generatedNewUndo"], true);
  // Narrower, the words wrap onto three lines of 15.
  EXPECT_EQ((*ended)["data"]["props"]["rect"], (json{100, 200, 130, 245}));
  post({{"_name", "/Undo"}});
  EXPECT_EQ(service.rect(kBlock), ui::Rect::fromLTRB(100, 200, 160, 230));
}

}  // namespace
}  // namespace folivra
