/*
 * Drives the paragraph backend's task queue over a fake service and a virtual clock, and checks
 * order, failure handling and idle waiting. Edits are pushed, the loop runs them, each goes out as
 * an /Edit request, and its reply is merged before the next task starts. Tests that need to look
 * between those steps call setSlowEdits, which holds replies until releaseEdit. The loop is run or
 * advanced by hand, so the assertions in between see a fixed state.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "tests/support/para_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Builds an insertion that replaces nothing, as start and end are both at. The caret is put at + 1
// whatever the length of text, which is just behind the text only for a single code unit.
std::shared_ptr<const ParaLocalDelta> insertion(int at, std::u16string text) {
  return std::make_shared<ParaLocalDeltaText>(ParaLocalDeltaTextType::insert, at, at, std::move(text),
                                              ui::TextSelection::collapsed(at + 1), ui::TextRange::empty(),
                                              TextEditingDeltaSource::ime);
}

class ParaQueueTest : public testing::ParaFixture {
 protected:
  bool reported(std::string_view text) const {
    for (const auto& report : log.reports())
      if (report.text == text) return true;
    return false;
  }

  std::vector<json> editCommands() const {
    std::vector<json> commands;
    for (const json& edit : engine.receivedNamed("/Edit")) commands.push_back(edit["command"]);
    return commands;
  }
};

TEST_F(ParaQueueTest, QuickInsertionsLeaveOneAfterAnotherEachAfterThePreviousMerge) {
  load(u"ab");
  service.setSlowEdits(true);
  for (int i = 0; i < 3; ++i) backend->push(insertion(2 + i, std::u16string(1, u'x' + i)));
  loop.runUntilIdle();
  EXPECT_EQ(editCommands().size(), 1u);
  EXPECT_TRUE(backend->isBusy());
  // Each release lets one merge finish and the next edit leave: releasing x sends y, releasing y
  // sends z, so one reply is held both times.
  for (std::size_t sent = 2; sent <= 3; ++sent) {
    service.releaseEdit();
    loop.runUntilIdle();
    EXPECT_EQ(editCommands().size(), sent);
    EXPECT_EQ(service.heldEdits(), 1);
  }
  service.releaseEdit();
  loop.runUntilIdle();
  EXPECT_FALSE(backend->isBusy());
  std::vector<json> commands = editCommands();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(commands[i]["start"], 2 + i);
  EXPECT_EQ(backend->text(), u"abxyz");
  EXPECT_EQ(service.text(kBlock), u"abxyz");
}

TEST_F(ParaQueueTest, CallbacksAndCharsWaitForEveryEarlierMerge) {
  load(u"ab");
  service.setSlowEdits(true);
  backend->push(insertion(0, u"Q"));
  std::u16string seen;
  backend->call([&] { seen = backend->text(); }, "caret");
  ui::Future<std::vector<ParaChar>> chars = backend->chars();
  loop.runUntilIdle();
  // The callback and the request for characters are queued behind the held insertion; had the
  // callback jumped ahead, seen would hold "ab" here.
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(chars.isCompleted());
  service.releaseEdit();
  loop.runUntilIdle();
  EXPECT_EQ(seen, u"Qab");
  ASSERT_TRUE(chars.isCompleted());
  EXPECT_EQ(chars.value().size(), 3u);
}

TEST_F(ParaQueueTest, SelectionsStaySilentAndAFailedEditDoesNotStopTheRun) {
  load(u"ab");
  backend->push(std::make_shared<ParaLocalDeltaText>(ParaLocalDeltaTextType::select, 0, 0, u"", ui::TextSelection{0, 2},
                                                     ui::TextRange::empty(), TextEditingDeltaSource::action));
  service.failNext("/Edit");
  // The engine receives this edit and refuses it, so it counts among the two commands but does not
  // reach the text. That is why the next insertion still uses offset 2, the end of "ab".
  backend->push(insertion(0, u"lost"));
  backend->push(insertion(2, u"k"));
  loop.runUntilIdle();
  EXPECT_EQ(editCommands().size(), 2u);
  EXPECT_EQ(backend->text(), u"abk");
  EXPECT_TRUE(reported("********* FAILED *********\n/Edit failed"));
  EXPECT_FALSE(backend->isBusy());
}

TEST_F(ParaQueueTest, ATaskThatThrowsIsReportedAndTheTasksBehindItStillRun) {
  load(u"ab");
  bool after = false;
  backend->call([] { throw std::runtime_error("broken callback"); }, "broken");
  backend->push(insertion(2, u"c"));
  backend->call([&] { after = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(after);
  EXPECT_EQ(backend->text(), u"abc");
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports()[0].text.find("broken callback"), std::string::npos);
  EXPECT_FALSE(backend->isBusy());
}

TEST_F(ParaQueueTest, WaitingUntilIdleGivesUpAfterSixWaits) {
  load(u"ab");
  service.setSlowEdits(true);
  backend->push(insertion(0, u"x"));
  ui::Future<void> idle = backend->waitUntilIdle();
  // Six waits that end at 300 ms are 50 ms each, so one millisecond earlier the future must still
  // be open.
  loop.advance(299ms);
  EXPECT_FALSE(idle.isCompleted());
  loop.advance(1ms);
  EXPECT_TRUE(idle.isCompleted());
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "Something wrong! Don't wait anymore.");
  // The queue itself goes on.
  service.releaseEdit();
  loop.runUntilIdle();
  EXPECT_EQ(backend->text(), u"xab");

  ui::Future<void> atOnce = backend->waitUntilIdle();
  loop.runUntilIdle();
  EXPECT_TRUE(atOnce.isCompleted());
}

TEST_F(ParaQueueTest, WaitingUntilIdleEndsWithTheLastMerge) {
  load(u"ab");
  service.setSlowEdits(true);
  backend->push(insertion(0, u"x"));
  ui::Future<void> idle = backend->waitUntilIdle();
  loop.advance(120ms);
  service.releaseEdit();
  // This reaches 150 ms, the end of the third 50 ms wait and the first one to end after the
  // release at 120 ms.
  loop.advance(30ms);
  EXPECT_TRUE(idle.isCompleted());
  EXPECT_TRUE(log.reports().empty());
}

TEST_F(ParaQueueTest, AFailedOrDroppedLoadLeavesTheBackendUnloadedForTheNextInit) {
  service.addBlock(kBlock, kBlockRect, u"abc");
  service.failNext("/LoadData");
  host.dropNext("/LoadData");
  for (const char* what : {"failed", "dropped"}) {
    ui::Future<bool> loaded = backend->init();
    loop.runUntilIdle();
    EXPECT_FALSE(loaded.value()) << what;
    EXPECT_FALSE(backend->inited()) << what;
    EXPECT_FALSE(backend->isLoading()) << what;
  }
  EXPECT_TRUE(reported("********* FAILED *********\n/LoadData failed"));
  EXPECT_TRUE(reported("********* FAILED *********\n/LoadData dropped"));

  ui::Future<bool> first = backend->init();
  ui::Future<bool> second = backend->init();  // joins the load under way
  loop.runUntilIdle();
  EXPECT_TRUE(first.value());
  EXPECT_TRUE(second.value());
  EXPECT_EQ(backend->text(), u"abc");
  // The failed load and the one shared by first and second make two.
  EXPECT_EQ(engine.receivedNamed("/LoadData").size(), 2u);  // the dropped one never left

  // value() is read before the loop runs, so this future has to be complete on return.
  EXPECT_TRUE(backend->init().value());  // loaded: nothing is sent
  loop.runUntilIdle();
  EXPECT_EQ(engine.receivedNamed("/LoadData").size(), 2u);
}

TEST_F(ParaQueueTest, LogLinesCarryNoDocumentText) {
  load(u"secret");
  // The reply is spoilt in two ways: a deletion end of 99 lies far beyond the text, and props is
  // gone. That makes the code log something about a paragraph whose text must not appear in the
  // log.
  service.setReplyMangler([](json& data) {
    data["para"]["delta"]["deleteEnd"] = 99;
    data.erase("props");
  });
  backend->push(insertion(0, u"hidden"));
  loop.runUntilIdle();
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
  }
  EXPECT_TRUE(logged("reply without props"));
}

}  // namespace
}  // namespace folivra
