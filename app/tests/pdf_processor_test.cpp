/*
 * Drives the shared Processor and single Task objects against a fake host and a fake engine. A
 * test sets the answer for a message name, makes a call, and checks both the value that comes back
 * and the message the engine received. The host first grants a connection; requests then travel
 * over that connection's channel. A task adds a second stage: the reply to "/Task.Start" gives it
 * an id, and later events with that id feed its callbacks until one ends it. Tests that need
 * another starting state call resetForTesting() before init().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/src/path_util.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor.h"
#include "pdf/src/task.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_engine.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"

namespace folivra {
namespace {

using nlohmann::json;

// The base fixture has already called init() when a test body starts: the first test finds
// "/Connection.Create" sent without having asked for it.
class ProcessorTest : public testing::WithProcessor<testing::StartedWindow> {
 protected:
  static constexpr int kConnection = kProcessorConnection;

  static Processor& shared() { return Processor::instance(); }

  // Gives null when nothing of that name was sent, so a comparison with an expected value fails
  // instead of back() being called on an empty list.
  json lastSent(const std::string& name) const {
    auto sent = engine.receivedNamed(name);
    return sent.empty() ? json() : sent.back();
  }

  testing::FakeEngine& engine = processorEngine;
};

TEST_F(ProcessorTest, InitOpensTheSharedConnectionAndCloseEndsIt) {
  json created = host.receivedNamed("/Connection.Create").at(0);
  EXPECT_EQ(created["connectionType"], 1);
  EXPECT_EQ(created["params"], "{}");
  EXPECT_EQ(shared().channel().channelName(), "//conn#9");
  EXPECT_EQ(shared().channel().tag(), "Processor/9");
  ui::unawaited(shared().init());  // a second init opens nothing more
  loop.runUntilIdle();
  EXPECT_EQ(host.receivedNamed("/Connection.Create").size(), 1u);

  await(shared().close());
  EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
  EXPECT_TRUE(shared().channel().isClosed());
}

TEST_F(ProcessorTest, RequestsBeforeTheConnectionExistsWaitForIt) {
  // Drops the instance the fixture connected, so that init() below starts again and its answer is
  // still outstanding when getPages() is called.
  Processor::resetForTesting();
  host.reply("/Connection.Create", json{{"connectionId", kConnection}});
  engine.replyLater("/GetProperties", {{"data", {{"pages", 2}}}});
  ui::unawaited(shared().init());
  ui::Future<std::int64_t> pages = shared().getPages(URI{"/a.pdf", ""});  // asked before the host answered
  EXPECT_EQ(await(pages), 2);

}

TEST_F(ProcessorTest, WithoutAConnectionEveryRequestGivesItsFailureValue) {
  // Two ways to have no connection: in the first round init() is never called after the reset, in
  // the second the host refuses it. Requests wait only while a connection is still being made, so
  // here they complete with 0 or false.
  for (bool refused : {false, true}) {
    Processor::resetForTesting();
    if (refused) {  // the host could not make the connection
      host.reply("/Connection.Create", json{{"_success", false}, {"_errorCode", 1}});
      ui::unawaited(shared().init());
    }
    EXPECT_EQ(await(shared().getPages(URI{"/a.pdf", ""})), 0) << refused;
    EXPECT_FALSE(await(shared().isEncrypted("/a.pdf"))) << refused;
    EXPECT_FALSE(await(shared().verifyPassword("/a.pdf", "pw"))) << refused;
    EXPECT_FALSE(await(shared().setPassword("/a.pdf", "pw", "new", "/b.pdf"))) << refused;
    EXPECT_FALSE(await(shared().extract("/a.pdf", "pw", {0}, "/b.pdf"))) << refused;
  }
  // Covers both rounds: getPages() and isEncrypted() gave their values without a message to the
  // engine.
  EXPECT_TRUE(engine.receivedNamed("/GetProperties").empty());
}

TEST_F(ProcessorTest, PropertiesReadTheirValueOrTheDefault) {
  struct Case {
    json reply;
    std::int64_t pages;
    bool encrypted;
  };
  // A value of the wrong type counts as absent: the string "4" and the fraction 4.5 both give 0
  // pages, the latter without being cut to 4, and the number 1 is not taken for true. "data" that
  // is no object gives both defaults.
  const Case cases[] = {
      {{{"data", {{"pages", 4}, {"encrypted", true}}}}, 4, true},
      {{{"_success", false}, {"_errorCode", 3}}, 0, false},  // the engine cannot open the file
      {{{"data", {{"pages", "4"}, {"encrypted", 1}}}}, 0, false},
      {{{"data", {{"pages", 4.5}}}}, 0, false},
      {{{"data", 7}}, 0, false},
  };
  for (const Case& c : cases) {
    // The answer stays set until the next replyLater() for the name, so this one call serves both
    // requests below.
    engine.replyLater("/GetProperties", c.reply);
    EXPECT_EQ(await(shared().getPages(URI{"/in/a.pdf", "pw"})), c.pages) << c.reply;
    EXPECT_EQ(await(shared().isEncrypted("/in/a.pdf")), c.encrypted) << c.reply;
  }
  auto sent = engine.receivedNamed("/GetProperties");
  // Five cases with two requests each, so nothing is remembered between the calls. Even positions
  // hold the getPages() requests and odd ones those of isEncrypted(), which takes no password and
  // sends an empty one.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0]["url"], "/in/a.pdf");
  EXPECT_EQ(sent[0]["password"], "pw");
  EXPECT_EQ(sent[0]["properties"], json::array({"pages"}));
  EXPECT_EQ(sent[1]["password"], "");
  EXPECT_EQ(sent[1]["properties"], json::array({"encrypted"}));
}

TEST_F(ProcessorTest, PasswordsAreAcceptedOnlyByAnAnswerThatSaysSo) {
  struct Case {
    json reply;
    bool accepted;
  };
  // When "_success" is present it must be the boolean true; the string "yes" is a refusal.
  const Case cases[] = {
      {{{"_success", true}}, true},
      {json::object(), true},  // absent "_success" means success
      {{{"_success", false}, {"_errorCode", 4}}, false},
      {{{"_success", "yes"}}, false},
  };
  for (const Case& c : cases) {
    engine.replyLater("/VerifyPassword", c.reply);
    engine.replyLater("/SetPassword", c.reply);
    EXPECT_EQ(await(shared().verifyPassword("/in/a.pdf", "secret")), c.accepted) << c.reply;
    EXPECT_EQ(await(shared().setPassword("/in/a.pdf", "secret", "new", "/out/b.pdf")), c.accepted) << c.reply;
  }
  EXPECT_EQ(lastSent("/VerifyPassword")["password"], "secret");
  json set = lastSent("/SetPassword");
  EXPECT_EQ(set["url"], "/in/a.pdf");
  EXPECT_EQ(set["password"], "secret");
  EXPECT_EQ(set["newPassword"], "new");
  EXPECT_EQ(set["output"], "/out/b.pdf");

  // Requests that are dropped (here: on the closed connection) are refusals.
  await(shared().close());
  EXPECT_FALSE(await(shared().verifyPassword("/in/a.pdf", "x")));
  EXPECT_FALSE(await(shared().setPassword("/in/a.pdf", "x", "y", "/out/c.pdf")));
}

// The output's own name is what is reserved: the temporary folder holds the
// new document and nothing beside it, and a failed attempt leaves nothing.
TEST_F(ProcessorTest, NewDocumentFromClipboardWritesANewTemporaryFile) {
  // Declared before the scope that uses its path, so it is destroyed after it.
  testing::ScratchFolder scratch;
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  using Files = std::set<std::filesystem::path>;

  // The call below passes only the inner object, yet the request's "input" must equal this whole
  // array: the list of items is sent as an array even when it holds one.
  json items = json::array({{{"format", "text"}, {"data", "hello"}}});
  engine.replyLater("/NewDocument");
  std::optional<std::string> made = await(shared().newDocumentFromClipboard({items[0]}));
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(made->ends_with(".pdf"));
  EXPECT_EQ(std::filesystem::path(*made).parent_path(), temporaryFolder());
  EXPECT_EQ(lastSent("/NewDocument")["input"], items);
  EXPECT_EQ(lastSent("/NewDocument")["output"], *made);
  EXPECT_EQ(testing::filesInTemporaryFolder(), Files{*made});

  engine.replyLater("/NewDocument", {{"_success", false}});
  std::optional<std::string> failed = await(shared().newDocumentFromClipboard({items[0]}));
  EXPECT_FALSE(failed.has_value());
  EXPECT_NE(lastSent("/NewDocument")["output"], *made);  // each attempt has a path of its own
  EXPECT_EQ(testing::filesInTemporaryFolder(), Files{*made});
}

// What one task heard.
struct Heard {
  // Fractions of one: an event with "progress" 50 is heard as 0.5.
  std::vector<double> progress;
  std::vector<json> finished;
  int cancelled = 0;
};

class TaskTest : public ProcessorTest {
 protected:
  // The callbacks hold a reference to heard, so a test declares its Heard before the task and
  // thereby lets it outlive the task.
  std::unique_ptr<Task> makeTask(Heard& heard, const std::string& type = "Compress") {
    return std::make_unique<Task>(
        shared().channel(), type, [&heard](double p) { heard.progress.push_back(p); },
        [&heard](const json& result) { heard.finished.push_back(result); }, [&heard] { ++heard.cancelled; });
  }

  // Runs the loop until it is idle, so the callbacks for the event have run when this returns.
  void deliver(json event) {
    engine.send(event);
    loop.runUntilIdle();
  }
};

TEST_F(TaskTest, EventsReachTheTaskOfTheirIdOnceTheEngineHasAcceptedIt) {
  Heard first, second;
  auto task = makeTask(first);
  auto other = makeTask(second);
  // Holds the answer back, which makes the time between the request and its acceptance visible:
  // the task is started but has no id yet.
  engine.holdLateReplies("/Task.Start");
  ui::Future<std::int64_t> started = task->start({{"url", "/in/a.pdf"}, {"quality", 0.6}});
  loop.runUntilIdle();
  json request = engine.receivedNamed("/Task.Start").at(0);
  EXPECT_EQ(request["taskType"], "Compress");
  EXPECT_EQ(request["quality"], 0.6);
  EXPECT_EQ(task->taskId(), -1);

  deliver({{"_name", "/Task.OnProgress"}, {"taskId", 3}, {"progress", 10}});  // before the reply: lost
  EXPECT_TRUE(first.progress.empty());
  // The reply is matched to its request by "_id"; only from here on does the task own id 3.
  engine.sendLateReply("/Task.Start", request["_id"], {{"taskId", 3}});
  EXPECT_EQ(await(started), 3);

  engine.replyLater("/Task.Start", {{"taskId", 4}});
  EXPECT_EQ(await(other->start(json::object())), 4);

  deliver({{"_name", "/Task.OnProgress"}, {"taskId", 3}, {"progress", 50}});
  deliver({{"_name", "/Task.OnProgress"}, {"taskId", 3}, {"progress", "60"}});  // not a number
  deliver({{"_name", "/Task.OnProgress"}, {"progress", 70}});                   // no id: every task
  deliver({{"_name", "/Task.OnProgress"}, {"taskId", 4}, {"progress", 80}});
  // The first task hears 50 by its id and 70 because that event has no id. The early 10 was not
  // kept for later, the string "60" is skipped, and 80 belongs to task 4.
  EXPECT_EQ(first.progress, (std::vector<double>{0.5, 0.7}));
  EXPECT_EQ(second.progress, (std::vector<double>{0.7, 0.8}));

  // The end event stops the listening, so the two events after it change nothing: progress stays
  // at two entries and cancelled at 0.
  deliver({{"_name", "/Task.OnFinished"}, {"taskId", 3}, {"_success", true}, {"output", "/out/a.pdf"}});
  deliver({{"_name", "/Task.OnCancled"}, {"taskId", 3}});  // after the end: nothing
  deliver({{"_name", "/Task.OnProgress"}, {"taskId", 3}, {"progress", 90}});
  ASSERT_EQ(first.finished.size(), 1u);
  EXPECT_EQ(first.finished[0]["output"], "/out/a.pdf");
  EXPECT_EQ(first.cancelled, 0);
  EXPECT_EQ(first.progress.size(), 2u);
  EXPECT_FALSE(task->isListening());
  EXPECT_TRUE(other->isListening());
}

TEST_F(TaskTest, CancelAsksAndTheEngineEndsTheTask) {
  Heard heard;
  auto task = makeTask(heard, "Split");
  engine.replyLater("/Task.Start", {{"taskId", 12}});
  await(task->start(json::object()));
  await(task->cancel());
  EXPECT_EQ(lastSent("/Task.Cancel")["taskId"], 12);
  EXPECT_TRUE(task->isListening());  // only asked
  // The event name is matched as spelt here. Whichever end event comes first decides: the
  // "/Task.OnFinished" after it is ignored.
  deliver({{"_name", "/Task.OnCancled"}, {"taskId", 12}});
  deliver({{"_name", "/Task.OnFinished"}, {"taskId", 12}});
  EXPECT_EQ(heard.cancelled, 1);
  EXPECT_TRUE(heard.finished.empty());
  EXPECT_FALSE(task->isListening());
}

TEST_F(TaskTest, ARefusedStartLeavesTheIdAtMinusOne) {
  Heard heard;
  auto task = makeTask(heard);
  // One task is started again after each refusal. An id that is a string, or no id at all, is
  // treated like a refusal.
  for (json reply : {json{{"_success", false}, {"_errorCode", 6}}, json{{"taskId", "7"}}, json::object()}) {
    engine.replyLater("/Task.Start", reply);
    EXPECT_EQ(await(task->start(json::object())), -1) << reply;
  }
  // None of the three replies carried "_error", so there is no text to give.
  EXPECT_EQ(task->startError(), "");
  engine.replyLater("/Task.Start", {{"_success", false}, {"_error", "cannot open /in/a.pdf"}, {"_errorCode", 2}});
  EXPECT_EQ(await(task->start(json::object())), -1);
  EXPECT_EQ(task->startError(), "cannot open /in/a.pdf") << "the engine's reason, for the user";
  EXPECT_TRUE(task->isListening());  // its owner decides
}

TEST_F(TaskTest, ExtractTrustsOnlyAFinishedTaskWhoseOutputExists) {
  testing::ScratchFolder scratch;
  // This file exists from the start, so the cases that name it and still fail do so because of the
  // task's outcome, not a missing output.
  const std::string written = (scratch.path() / "written.pdf").string();
  // The unnamed stream is closed at the end of this statement, so the content is on disk before
  // the first extract.
  std::ofstream(written) << "%PDF";
  const std::string missing = (scratch.path() / "missing.pdf").string();

  struct Case {
    const char* what;
    json startReply;
    json end;  // the end event, without "taskId"; null for none
    std::string output;
    bool result;
  };
  // Unlike the reply to a request, a finishing event must say "_success" true: in the "no outcome"
  // case its absence means failure, though the output exists.
  const Case cases[] = {
      {"finished", {{"taskId", 5}}, {{"_name", "/Task.OnFinished"}, {"_success", true}}, written, true},
      {"no output", {{"taskId", 5}}, {{"_name", "/Task.OnFinished"}, {"_success", true}}, missing, false},
      {"failed", {{"taskId", 5}}, {{"_name", "/Task.OnFinished"}, {"_success", false}}, written, false},
      {"no outcome", {{"taskId", 5}}, {{"_name", "/Task.OnFinished"}}, written, false},
      {"cancelled", {{"taskId", 5}}, {{"_name", "/Task.OnCancled"}}, written, false},
      {"refused", {{"_success", false}, {"_errorCode", 2}}, nullptr, written, false},
  };
  for (const Case& c : cases) {
    engine.replyLater("/Task.Start", c.startReply);
    ui::Future<bool> extracted = shared().extract("/in/a.pdf", "pw", {3, 0}, c.output);
    // Lets the start reply arrive first; an event delivered before the task has its id would be
    // lost and the extract would never complete.
    loop.runUntilIdle();
    if (!c.end.is_null()) {
      json end = c.end;
      end["taskId"] = 5;
      deliver(end);
    }
    // Checked without waiting, so an extract that hangs fails here. The refused case must complete
    // with no event at all.
    ASSERT_TRUE(extracted.isCompleted()) << c.what;
    EXPECT_EQ(extracted.value(), c.result) << c.what;
  }
  // The message of the last case, hence the output path below. An extract is a "Merge" with a
  // single entry, and the page indexes keep the caller's order, 3 before 0.
  json start = lastSent("/Task.Start");
  EXPECT_EQ(start["taskType"], "Merge");
  EXPECT_EQ(start["entries"], json::parse(R"([{"url": "/in/a.pdf", "password": "pw", "indexes": [3, 0]}])"));
  EXPECT_EQ(start["output"], written);
}

// Closing the connection ends its tasks without events: an extract still
// running then fails instead of waiting for ever, also when the processor
// itself goes.
TEST_F(TaskTest, AnExtractRunningWhenTheConnectionGoesFails) {
  for (bool dropped : {false, true}) {
    // The round before left the connection closed or the instance gone, so each round connects
    // afresh.
    Processor::resetForTesting();
    await(shared().init());
    engine.replyLater("/Task.Start", {{"taskId", 5}});
    ui::Future<bool> extracted = shared().extract("/in/a.pdf", "pw", {0}, "/out/b.pdf");
    loop.runUntilIdle();
    // Shows that the extract was accepted and is waiting for its end event, so the false below
    // comes from losing the connection.
    ASSERT_FALSE(extracted.isCompleted());
    if (dropped) {
      Processor::resetForTesting();
    } else {
      ui::unawaited(shared().close());
    }
    EXPECT_FALSE(await(extracted)) << dropped;
  }
}

}  // namespace
}  // namespace folivra
