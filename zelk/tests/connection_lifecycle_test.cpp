/*
 * Drives connections through the host-side harness and checks the order of their callbacks from
 * opening to the end. In the normal path a document loads, views are sent, "/Close" is answered,
 * the connection asks to be closed, and the host's close() then leads to the closed callback.
 * Other tests leave that path: tasks dropped from the host's queue, malformed or unknown requests,
 * refused creation, and an engine shutdown with connections still open. Callbacks arrive while the
 * harness runs its loop, so a test waits or runs pending tasks before it checks counts.
 */
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// The file name is fixed, so a second call with the same folder overwrites the first document.
// Callers declare the folder before the connection, so the connection is destroyed first.
std::filesystem::path writeDocument(TempFolder& temp, int pages) {
  // Pages with some drawing, so that renders take a moment.
  TestPage page{612, 792, 0, "0.2 0.4 0.8 rg 50 50 m 550 700 l 300 780 l f 1 0 0 RG 8 w 20 20 570 750 re S"};
  writeTestPdf(temp / "doc.pdf", std::vector<TestPage>(pages, page));
  return temp / "doc.pdf";
}

TEST(ConnectionLifecycle, CloseAnswersAsksToCloseThenEndsWithClosed) {
  TempFolder temp;
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(writeDocument(temp, 2)));
  connection.waitForLoad();
  connection.send(viewMessage(300, 200, 1, 1, 0, 0));
  ASSERT_TRUE(connection.waitForFrame());
  const int64_t id = connection.post({{"_name", "/Close"}});
  const Json reply = connection.waitForReply(id);
  EXPECT_EQ(reply["_success"], true);
  EXPECT_EQ(reply.count("_error"), 0u);
  // The reply alone does not prove that the request to close has arrived, so the loop runs until
  // it has. The index below is then valid, as at least the reply came before the request.
  ASSERT_TRUE(runUntil([&] { return connection.closeRequests() == 1; }));
  // "RE:/Close" came before the request to close, and nothing after it.
  EXPECT_EQ(connection.messages()[connection.messagesBeforeCloseRequest() - 1]["_name"], "RE:/Close");
  // "/Close" leads to a request; the closed callback is awaited after the host has called close()
  // itself.
  connection.close();
  ASSERT_TRUE(runUntil([&] { return connection.closedCalls() == 1; }));
  connection.send(viewMessage(300, 200, 1, 2, 0, 0));  // a stale handle is ignored
  // Runs whatever the stale view may have queued, so that a late callback would show in the counts
  // below.
  runPending();
  EXPECT_EQ(connection.closedCalls(), 1);
  EXPECT_EQ(connection.callbacksAfterClosed(), 0);
  EXPECT_EQ(connection.closeRequests(), 1);
  EXPECT_TRUE(connection.allOnMainThread());
}

TEST(ConnectionLifecycle, ClosingWhileRenderingIsClean) {
  TempFolder temp;
  const auto file = writeDocument(temp, 30);
  for (int round = 0; round < 4; ++round) {
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    // Many states in a row, of changing zoom, then "/Close" straight away:
    // renders are running or queued when the close arrives.
    for (int step = 0; step < 8; ++step) {
      // Zoom climbs from 1 to 2.75 in every round. The last argument stays 0 in round 0 and
      // reaches 400 * 7 * 3 = 8400 at the end of round 3, so the rounds ask for different views.
      connection.send(viewMessage(800, 600, 2, 1 + 0.25 * step, 0, 400.0 * step * round));
    }
    const int64_t id = connection.post({{"_name", "/Close"}});
    EXPECT_EQ(connection.waitForReply(id)["_success"], true);
    ASSERT_TRUE(runUntil([&] { return connection.closeRequests() == 1; }));
    // Counted after the request to close, since frames may still arrive before it; from here on
    // the number must not grow.
    const size_t framesAtClose = connection.frames().size();
    connection.close();
    ASSERT_TRUE(runUntil([&] { return connection.closedCalls() == 1; }));
    EXPECT_EQ(connection.frames().size(), framesAtClose);  // no frame after "RE:/Close"
    EXPECT_EQ(connection.callbacksAfterClosed(), 0);
  }
}

TEST(ConnectionLifecycle, DroppedTasksCallNothingBackAndFreeWhatTheyHold) {
  // A host whose loop ended drops what is still queued. Nothing of it reaches
  // the callbacks, the connection goes on, and the sanitizer build finds
  // nothing of it left over at exit.
  TempFolder temp;
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(writeDocument(temp, 2)));
  connection.waitForLoad();
  const size_t messagesBefore = connection.messages().size();
  connection.send(viewMessage(300, 200, 1, 1, 0, 0));
  connection.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  // The loop must not run between the sends and this call, or their callbacks could be delivered
  // instead of dropped. More than zero proves that something was queued, without which the two
  // checks below would mean little.
  EXPECT_GT(dropPosted(), 0u);
  EXPECT_EQ(connection.messages().size(), messagesBefore);
  EXPECT_TRUE(connection.frames().empty());
  // The same connection must still produce a frame from a new view after the loss.
  connection.send(viewMessage(300, 200, 1, 2, 0, 0));
  EXPECT_TRUE(connection.waitForFrame());
}

TEST(ConnectionLifecycle, EveryUnknownRequestGetsOneFailureWithItsId) {
  TempFolder temp;
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(writeDocument(temp, 1)));
  connection.sendRaw("not json at all");
  connection.sendRaw(R"({"no": "name"})");
  const int64_t unknown = connection.post({{"_name", "/NoSuchThing"}});
  const int64_t otherHandler = connection.post({{"_name", "/Load"}, {"_handler", "NO_SUCH_HANDLER"}});
  const int64_t noneHandler = connection.post({{"_name", "/Paint.Invalidate"}, {"_handler", "NONE"}});
  // Sent last and without an id, so its reply has to be found by name. Waiting for it also gives a
  // reply to the "NONE" request time to show up before the final loop looks for one.
  connection.sendRaw(R"({"_name": "/Mystery"})");
  for (int64_t id : {unknown, otherHandler}) {
    const Json reply = connection.waitForReply(id);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], 1);
    EXPECT_TRUE(reply["_error"].is_string());
  }
  const Json byName = connection.waitForMessage("RE:/Mystery");
  EXPECT_EQ(byName["_to"], -1);  // no id to answer to
  EXPECT_EQ(byName["_success"], false);
  for (const Json& m : connection.messages()) EXPECT_NE(m.value("_to", int64_t{0}), noneHandler);  // "NONE": no handler
}

TEST(ConnectionLifecycle, CursorNamesAreMappedAndSentOnlyOnChange) {
  TempFolder temp;
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(writeDocument(temp, 1)));
  for (const char* name : {"WestResize", "EastResize", "NorthResize", "NorthWestResize", "SouthWestResize", "Move",
                           "Pointer", "hand", "Bogus", "SouthEastResize"}) {
    connection.send({{"_name", "/Cursor.Update"}, {"cursor", name}});
  }
  // Serves as a marker behind the cursor updates: its reply is awaited before the list is
  // compared.
  const int64_t sync = connection.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  connection.waitForReply(sync);
  // Ten names give nine cursors, because "WestResize" and "EastResize" both map to
  // "resizeLeftRight" and come in a row. A repeat is dropped only against the cursor just before
  // it: "arrow" returns for "Bogus" after "hand", and "SouthEastResize" sends the value of
  // "NorthWestResize" again.
  const std::vector<std::string> expected{"resizeLeftRight",       "resizeUpDown", "resizeUpLeftDownRight",
                                          "resizeUpRightDownLeft", "move",         "arrow",
                                          "hand",                  "arrow",        "resizeUpLeftDownRight"};
  EXPECT_EQ(connection.cursors(), expected);
}

TEST(ConnectionLifecycle, RefusesBadTypesAndParams) {
  // No HostConnection is made here, so the test starts the engine itself before calling the C
  // interface.
  startEngine();
  ZELKCallbacks table{};
  table.context = &table;
  EXPECT_EQ(ZELK_CreateConnection(2, "{}", &table, nullptr), nullptr);
  // "[]" parses as JSON but is not an object, which is a different case from the unparsable text
  // and the null pointer below.
  EXPECT_EQ(ZELK_CreateConnection(0, "[]", &table, nullptr), nullptr);
  EXPECT_EQ(ZELK_CreateConnection(1, "not json", &table, nullptr), nullptr);
  EXPECT_EQ(ZELK_CreateConnection(0, nullptr, &table, nullptr), nullptr);
}

TEST(ConnectionLifecycle, ShutdownDropsOrphansSilentlyThenRunsDone) {
  TempFolder temp;
  const auto file = writeDocument(temp, 20);
  // Static, so that the lambda given to ZELK_Shutdown can set it without a capture; it is reset
  // below because its value outlives a run of the test.
  static bool done;
  done = false;
  {
    HostConnection rendering, orphan;
    ASSERT_TRUE(rendering.openDocument(file));
    ASSERT_TRUE(orphan.openDocument(file));
    rendering.send(viewMessage(800, 600, 2, 1, 0, 0));
    ZELK_Shutdown([] { done = true; });
    // Taken after ZELK_Shutdown returns but before the loop runs, so anything delivered while
    // shutdown finishes would change the totals.
    const size_t messagesAtShutdown = rendering.messages().size() + orphan.messages().size();
    const size_t framesAtShutdown = rendering.frames().size();
    ASSERT_TRUE(runUntil([] { return done; }));
    EXPECT_EQ(rendering.messages().size() + orphan.messages().size(), messagesAtShutdown);
    EXPECT_EQ(rendering.frames().size(), framesAtShutdown);
    runPending();
    for (HostConnection* c : {&rendering, &orphan}) {
      // Shutdown ends these connections without the closed callback that an ordinary close()
      // brings.
      EXPECT_EQ(c->closedCalls(), 0);
      EXPECT_TRUE(c->allOnMainThread());
      const size_t before = c->messages().size();
      c->send(viewMessage(800, 600, 2, 1, 0, 0));  // stale handles are ignored
      runPending();
      EXPECT_EQ(c->messages().size(), before);
      c->forget();
    }
    // Frames the host still holds stay valid after shutdown.
    for (auto& frame : rendering.frames()) EXPECT_NE(ZELKFrame_GetMetrics(frame.get())[0], '\0');
  }
  // Later tests of this process need a running engine.
  ASSERT_EQ(ZELK_Start(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zelk::testing
