/*
 * Drives a document through an editor whose engine, host, alerts and workspace are scripted, and
 * checks how it keeps its page list, its file name and its unsaved changes. Messages from the
 * engine are fed in with deliver, while answers to the document's own requests are queued before
 * the call that needs them and arrive when the loop runs. The tests then read the future's value,
 * the document's state, the requests the engine received and the alerts shown. The writability of
 * the file is asked of the host during loading, so that answer has to be set before the editor is
 * loaded.
 */
#include <gtest/gtest.h>

#include "pdf/src/channel.h"
#include "tests/support/editor_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::EditorFixture;

class DocumentTest : public EditorFixture {
 protected:
  // Looked up anew on each call because several tests replace the editor midway; a reference kept
  // across that would belong to the old one.
  Document& document() { return editor->document(); }
};

TEST_F(DocumentTest, PageListIsRebuiltByPageId) {
  loadedEditor({1, 2, 3});
  // A copy of the list, since the document's own list is rebuilt below and the old page objects
  // are needed for comparison.
  std::vector<std::shared_ptr<PDFPage>> first = document().pages();
  for (const auto& page : first) EXPECT_FALSE(page->thumbStale());
  EXPECT_EQ(document().pagesVersion().value(), 1);
  EXPECT_EQ(document().documentId(), 5);
  // The pages are stacked: each is 826 by 1066, so the second starts at y 1066.
  EXPECT_EQ(first[1]->rect(), ui::Rect::fromLTWH(0, 1066, 826, 1066));

  // Page 3 moves to the front, 2 is removed, 8 is new.
  deliver(dimensions({3, 1, 8}, true));
  const auto& pages = document().pages();
  EXPECT_EQ(pageIds(), (std::vector<std::int64_t>{3, 1, 8}));
  // Page objects are matched by id and reused, so whoever holds a page keeps a valid one after a
  // reorder. Page 3 goes from index 2 to 0 and page 1 from 0 to 1, and the changed index alone
  // makes their thumbnails stale.
  EXPECT_EQ(pages[0], first[2]);
  EXPECT_EQ(pages[1], first[0]);
  EXPECT_EQ(pages[0]->rect(), ui::Rect::fromLTWH(0, 0, 826, 1066));
  EXPECT_TRUE(pages[0]->thumbStale());  // moved
  EXPECT_EQ(pages[0]->thumbVersion(), 1);
  EXPECT_TRUE(pages[1]->thumbStale());  // moved
  EXPECT_TRUE(pages[2]->thumbStale());  // new after loading
  EXPECT_EQ(pages[2]->thumbVersion(), 1);
  EXPECT_TRUE(document().dirty());
  EXPECT_EQ(document().pagesVersion().value(), 2);
  EXPECT_EQ(pages[2]->toString(), "Page#2/8/Ann:false");

  // The message carries the dirty state as well, so this one, sent without the flag, also clears
  // it.
  deliver(dimensions({3, 1, 8}));  // same order: nothing goes stale again
  EXPECT_EQ(pages[0]->thumbVersion(), 1);
  EXPECT_FALSE(document().dirty());
}

TEST_F(DocumentTest, MalformedPageListsAreIgnoredOrCleaned) {
  loadedEditor({1, 2});
  // The third argument replaces the document's id. Zero, a negative number, a string and null each
  // cause the whole message to be dropped, so page 7 never appears.
  for (json id : {json(0), json(-4), json("5"), json(nullptr)}) deliver(dimensions({7}, false, id));
  EXPECT_EQ(pageIds(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(logged("[document] documentDimensions 里的 documentId 不对: "));

  // With a valid document id the entries are judged one by one. An entry whose id is a string, or
  // which is no object, is left out; one with a good id stays, and its unreadable or missing
  // numbers count as 0. So page 9 gets x 0, width 10 and height 0.
  json odd = dimensions({1});
  odd["pageDimensions"].push_back({{"id", "2"}});
  odd["pageDimensions"].push_back(42);
  odd["pageDimensions"].push_back({{"id", 9}, {"x", "left"}, {"width", 10}});
  deliver(odd);
  EXPECT_EQ(pageIds(), (std::vector<std::int64_t>{1, 9}));
  EXPECT_EQ(document().pages()[1]->rect(), ui::Rect::fromLTWH(0, 0, 10, 0));

  deliver(dimensions({9, 9}));  // an id listed twice still gives each slot a page of its own
  ASSERT_EQ(document().pages().size(), 2u);
  EXPECT_NE(document().pages()[0], document().pages()[1]);
}

TEST_F(DocumentTest, DocumentEventsUpdateUriDirtyAndShallowPages) {
  loadedEditor({1, 2});
  deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
  EXPECT_TRUE(document().dirty());
  // Without a url the event is logged and ignored as a whole, so the old place is kept. In the
  // next event the url is good and only the password has the wrong type, which is then read as
  // empty.
  deliver(json{{"_name", "/Document.OnURIChanged"}, {"password", "x"}});
  EXPECT_EQ(document().uri().url, "/docs/report.pdf");
  EXPECT_TRUE(logged("[document] /Document.OnURIChanged 没有 url: "));
  deliver(json{{"_name", "/Document.OnURIChanged"}, {"url", "/docs/new.pdf"}, {"password", 3}});
  EXPECT_EQ(document().uri(), (URI{"/docs/new.pdf", ""}));

  // Of these five only index 1 is taken, and only once. With two pages the valid indexes are 0 and
  // 1, so 2 and -1 are out of range, and the string "0" is not accepted as a number. Index 1 is
  // the page with id 2.
  for (json index : {json(1), json(1), json(2), json(-1), json("0")})
    deliver(json{{"_name", "/Document.OnPageContentShallowDirty"}, {"pageIndex", index}});
  ASSERT_EQ(document().shallowDirtyPages().size(), 1u);
  EXPECT_EQ(document().shallowDirtyPages()[0]->pageId(), 2);
  deliver(json{{"_name", "/Document.Unknown"}});  // reaches the document, which has nothing to do
}

TEST_F(DocumentTest, SaveSendsOnlyWhatIsNeeded) {
  loadedEditor();
  // The clean document's save below sends no request, so this answer is still waiting when the
  // second save asks for it.
  engine.replyLater("/Document.Save");
  ui::Future<bool> clean = document().save();
  loop.runUntilIdle();
  // False here means that nothing was written, not that something failed.
  EXPECT_FALSE(clean.value());
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());

  std::vector<std::string> order;
  document().addSaveHook([&] {
    order.push_back("hook");
    return ui::Future<bool>::fromValue(true);
  });
  document().setDirty(true);
  ui::Future<bool> saved = document().save();
  loop.runUntilIdle();
  EXPECT_TRUE(saved.value());
  EXPECT_FALSE(document().dirty());
  EXPECT_EQ(order, (std::vector<std::string>{"hook"}));
  ASSERT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Document.Save")[0]["url"], "/docs/report.pdf");
  EXPECT_EQ(tracer->events.back(), "/saved_3");
}

// A save with a url is sent even though the document has no changes, unlike a plain save. The
// document takes its new place from the engine's event.
TEST_F(DocumentTest, SaveAsFollowsTheEnginesNewUri) {
  loadedEditor();
  // The events are sent before the reply, so by the time the save completes the document already
  // has its new name and its dirty state.
  engine.replyLater("/Document.Save", [&](const json& request) {
    engine.send(json{{"_name", "/Document.OnURIChanged"}, {"url", request["url"]}, {"password", ""}});
    engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", false}});
    return json::object();
  });
  ui::Future<bool> saved = document().save("/docs/copy.pdf");
  loop.runUntilIdle();
  EXPECT_TRUE(saved.value());
  EXPECT_EQ(engine.receivedNamed("/Document.Save")[0]["url"], "/docs/copy.pdf");
  EXPECT_EQ(document().uri().url, "/docs/copy.pdf");
  EXPECT_EQ(document().fileName(), "copy.pdf");
  EXPECT_EQ(document().fileNameWithoutExtentsion(), "copy");
}

TEST_F(DocumentTest, FailedOrDroppedSavesKeepTheChanges) {
  loadedEditor();
  document().setDirty(true);
  // The changes must stay marked as unsaved after a refusal; otherwise the next save would be
  // taken as needless and send nothing.
  engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}, {"_errorCode", 8}});
  ui::Future<bool> failed = document().save();
  loop.runUntilIdle();
  EXPECT_FALSE(failed.value());
  EXPECT_TRUE(document().dirty());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].id, "save_failed_prompt");
  EXPECT_EQ(alerts->shown[0].title, "The document \"report.pdf\" could not be saved.");
  EXPECT_EQ(alerts->shown[0].buttons[0].label, "OK");
  EXPECT_EQ(tracer->events.back(), "/failed_saved_3");

  // A request the closing channel drops is no success either.
  engine.holdLateReplies("/Document.Save");
  engine.replyLater("/Close");
  ui::Future<bool> dropped = document().save();
  loop.runUntilIdle();
  ui::unawaited(editor->close());
  loop.runUntilIdle();
  EXPECT_FALSE(dropped.value());
  EXPECT_TRUE(document().dirty());
}

// A file another program wrote into since it was opened can be written
// nowhere, so that alert offers no Save As; other failures still do.
TEST_F(DocumentTest, TheSaveFailureAlertSaysWhyTheSaveFailed) {
  struct Case {
    std::int64_t code;
    std::optional<std::string> url;  // Save As
    std::string description;
  };
  const std::string usual =
      "Your changes are still open in this window. Check the disk space and permissions, or use Save As to "
      "save a copy somewhere else.";
  const std::string rewritten =
      "Another program changed the file since it was opened, so these changes cannot be saved. The file was "
      "left as it is.";
  // The error code alone picks the text: 10 gives the one without Save As, whether or not a url
  // was passed, and the other codes tried give the usual one.
  const Case cases[] = {
      {8, std::nullopt, usual}, {2, "/docs/copy.pdf", usual},
      {10, std::nullopt, rewritten}, {10, "/docs/copy.pdf", rewritten},
  };
  loadedEditor();
  document().setDirty(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The alerts pile up over the rounds, so they are cleared to let the size of 1 below stand for
    // this round.
    alerts->shown.clear();
    engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "refused"}, {"_errorCode", c.code}});
    ui::Future<bool> saved = document().save(c.url);
    loop.runUntilIdle();
    EXPECT_FALSE(saved.value());
    EXPECT_TRUE(document().dirty());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].id, "save_failed_prompt");
    EXPECT_EQ(alerts->shown[0].title, "The document \"report.pdf\" could not be saved.");
    EXPECT_EQ(alerts->shown[0].description, c.description);
  }
}

TEST_F(DocumentTest, SaveWithoutAPlaceAsksForOne) {
  editor = makeEditor(DocumentInitialParams::fromNewDocumentInput(json::array()));
  ui::unawaited(editor->load());
  loop.runUntilIdle();
  // Marked dirty, as a save of a clean document might end before it asks for a place.
  deliver(dimensions({1}, true));
  ui::Future<bool> saved = document().save();
  loop.runUntilIdle();
  EXPECT_FALSE(saved.value());
  EXPECT_EQ(workspace->saveAsRequests, 1);
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
}

TEST_F(DocumentTest, LockedFileOffersSaveAsInstead) {
  // Must come before loadedEditor, which is when the document learns whether its file is locked.
  host.reply("/File.IsWritableFile", json{{"writable", false}});
  loadedEditor();
  ASSERT_TRUE(document().locked());
  document().setDirty(true);
  // The scripted user accepts the prompt, which here means the second button, Save As.
  alerts->answer = true;
  ui::Future<bool> saved = document().save();
  loop.runUntilIdle();
  EXPECT_FALSE(saved.value());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].id, "save_locked_prompt");
  EXPECT_EQ(alerts->shown[0].buttons[1].label, "SAVE AS...");
  EXPECT_EQ(workspace->saveAsRequests, 1);
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
}

// Without a writable file the save is a Save As: it waits for it and
// answers whether it wrote the document.
TEST_F(DocumentTest, SaveWithoutAWritableFileAnswersWhatTheSaveAsDid) {
  struct Case {
    const char* what;
    bool newDocument;
    bool written;
  };
  // Covers both ways to be without a writable file, a new document and a locked one, each with a
  // Save As that writes and one that is given up. Only the locked one shows a prompt first, so
  // only there is an answer set for it.
  for (const Case& c : {Case{"new, written", true, true}, Case{"new, given up", true, false},
                        Case{"locked, written", false, true}, Case{"locked, given up", false, false}}) {
    SCOPED_TRACE(c.what);
    if (c.newDocument) {
      editor = makeEditor(DocumentInitialParams::fromNewDocumentInput(json::array()));
      ui::unawaited(editor->load());
      loop.runUntilIdle();
      deliver(dimensions({1}, true));
    } else {
      host.reply("/File.IsWritableFile", json{{"writable", false}});
      loadedEditor();
      ASSERT_TRUE(document().locked());
      document().setDirty(true);
      alerts->answer = true;
    }
    // Completed by hand, so the test can see that the save is still open while the Save As runs.
    // The handler below refers to this local, so it must not be called after the round ends; each
    // round puts a new one in its place.
    ui::Completer<bool> saveAs;
    workspace->saveAsRun = [&](Editor& asked) {
      EXPECT_EQ(&asked, editor.get());
      return saveAs.future();
    };
    ui::Future<bool> saved = document().save();
    loop.runUntilIdle();
    EXPECT_FALSE(saved.isCompleted()) << "until the Save As ends";
    saveAs.complete(c.written);
    loop.runUntilIdle();
    ASSERT_TRUE(saved.isCompleted());
    EXPECT_EQ(saved.value(), c.written);
  }
  // Removes the last handler, which refers to a completer that no longer exists.
  workspace->saveAsRun = nullptr;
  // Cancel in the locked file's prompt asks for no place.
  const int asked = workspace->saveAsRequests;
  // The last round left a locked document with unsaved changes, so this save gets as far as the
  // prompt. Counting from the requests made so far shows that cancelling adds none.
  alerts->answer = false;
  ui::Future<bool> cancelled = document().save();
  loop.runUntilIdle();
  EXPECT_FALSE(cancelled.value());
  EXPECT_EQ(workspace->saveAsRequests, asked);
}

// Only the host's word makes a file locked; a host that cannot tell (the
// service missing or failing) leaves it writable.
TEST_F(DocumentTest, OnlyAnAnswerOfNotWritableLocksTheFile) {
  struct Case { json reply; bool locked; };
  for (const Case& c : std::vector<Case>{{json{{"writable", false}}, true},
                                         {json{{"writable", true}}, false},
                                         {json{{"_success", false}, {"error", "not available"}}, false},
                                         {json{{"_error", "unhandled"}}, false}}) {
    // Each round loads a new editor after setting the reply, because the answer is taken during
    // loading. A failure or an error in the reply has no "writable" value of false and so must not
    // lock the file.
    host.reply("/File.IsWritableFile", c.reply);
    loadedEditor();
    EXPECT_EQ(document().locked(), c.locked) << c.reply;
  }
}

TEST_F(DocumentTest, SetPasswordTreatsAMissingAnswerAsFailure) {
  loadedEditor();
  engine.replyLater("/Document.SetPassword");
  // The result can be tested like a bool and also carries the engine's error text, which the
  // refused call below reads.
  auto set = document().setPassword("new");
  loop.runUntilIdle();
  EXPECT_TRUE(set.value());
  EXPECT_EQ(engine.receivedNamed("/Document.SetPassword")[0]["password"], "new");

  engine.replyLater("/Document.SetPassword", json{{"_success", false}, {"_error", "no"}});
  auto refused = document().setPassword("other");
  loop.runUntilIdle();
  EXPECT_FALSE(refused.value());
  EXPECT_EQ(refused.value().error, "no") << "the engine's text, for the user";
  EXPECT_TRUE(logged("[document] /Document.SetPassword 失败: "));
}

TEST_F(DocumentTest, ShallowSaveKeepsOnlyFailedPages) {
  loadedEditor({1, 2, 3});
  // The indexes 0 and 2 are the pages with ids 1 and 3. Page 3 was marked last, so it is sent
  // first.
  for (int index : {0, 2}) deliver(json{{"_name", "/Document.OnPageContentShallowDirty"}, {"pageIndex", index}});
  // Refuses page 3 and accepts page 1. The failure does not stop the pass: page 1 is still sent
  // and leaves the list, while page 3 stays for a later pass. The log names the page by its index,
  // 2, not by its id.
  engine.replyLater("/ShallowSave", [](const json& request) {
    return request["pageId"] == 3 ? json{{"_success", false}, {"_error", "bad"}} : json::object();
  });
  ui::Future<void> pass = document().saveShallowDirtyPages();
  loop.runUntilIdle();
  EXPECT_TRUE(pass.isCompleted());
  auto sent = engine.receivedNamed("/ShallowSave");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["pageId"], 3);  // newest first
  EXPECT_EQ(sent[0]["_handler"], "CONTENT");
  ASSERT_EQ(document().shallowDirtyPages().size(), 1u);
  EXPECT_EQ(document().shallowDirtyPages()[0]->pageId(), 3);
  ASSERT_FALSE(log.reports().empty());
  EXPECT_NE(log.reports().back().text.find("[document] /ShallowSave 失败(第 2 页): "), std::string::npos);
}

// A page marked dirty while a request is under way makes the list the pass is working through out
// of date. The pass then ends with an error and takes nothing off, so even the page that was
// answered stays listed, and both wait for the next pass.
TEST_F(DocumentTest, ShallowSavePassStopsWhenTheListChanges) {
  loadedEditor({1, 2, 3});
  deliver(json{{"_name", "/Document.OnPageContentShallowDirty"}, {"pageIndex", 0}});
  engine.holdLateReplies("/ShallowSave");
  ui::Future<void> pass = document().saveShallowDirtyPages();
  loop.runUntilIdle();
  deliver(json{{"_name", "/Document.OnPageContentShallowDirty"}, {"pageIndex", 1}});
  // The held reply is matched by the _id of the request it answers.
  engine.sendLateReply("/ShallowSave", engine.receivedNamed("/ShallowSave")[0]["_id"].get<std::int64_t>());
  loop.runUntilIdle();
  EXPECT_TRUE(pass.hasError());
  EXPECT_EQ(document().shallowDirtyPages().size(), 2u);
}

TEST_F(DocumentTest, PagesWithAnnotationsAreAskedOnce) {
  loadedEditor({1, 2, 3});
  // The engine answers with page indexes. 7 is out of range and "1" is a string, so both are
  // dropped; 2 and 0 give the pages with ids 3 and 1, in the engine's order.
  engine.replyLater("/GetPagesWithAnnotations", json{{"pages", json::array({2, 7, "1", 0})}});
  ui::Future<std::vector<std::shared_ptr<PDFPage>>> first = document().getPagesWithAnnotations();
  loop.runUntilIdle();
  ASSERT_EQ(first.value().size(), 2u);
  EXPECT_EQ(first.value()[0]->pageId(), 3);
  EXPECT_EQ(first.value()[1]->pageId(), 1);
  EXPECT_EQ(engine.receivedNamed("/GetPagesWithAnnotations")[0]["_handler"], "ANNOTATION");

  // Answered without asking the engine again, and now sorted by page, so callers cannot count on
  // the order of the first answer.
  ui::Future<std::vector<std::shared_ptr<PDFPage>>> again = document().getPagesWithAnnotations();
  loop.runUntilIdle();
  ASSERT_EQ(again.value().size(), 2u);
  EXPECT_EQ(again.value()[0]->pageId(), 1);  // page order
  EXPECT_EQ(engine.receivedNamed("/GetPagesWithAnnotations").size(), 1u);
}

TEST_F(DocumentTest, ReorganizeSendsUnsignedEntriesAndTheOtherFiles) {
  loadedEditor({1, 2});
  // The new page list is sent before the reply, so the pages are already rebuilt when the future
  // completes.
  engine.replyLater("/Document.ReorganizePages", [&](const json&) {
    engine.send(dimensions({2, 10}, true));
    return json::object();
  });
  ReorganizePayload payload = encodeReorganize({
      {ReorganizePage::Source::thisDocument, 1, {}, 0},
      {ReorganizePage::Source::otherFile, 0, URI{"/docs/other.pdf", "pw"}, 270},
  });
  ui::Future<bool> done = document().reorganizePages(payload);
  loop.runUntilIdle();
  EXPECT_TRUE(done.value());
  json sent = engine.receivedNamed("/Document.ReorganizePages")[0];
  // The second entry is 0x83000000, or 2197815296, which is beyond the largest signed 32-bit
  // number, 2147483647. Held as a signed int it would reach the engine as a negative number, hence
  // the check for an unsigned one below.
  EXPECT_EQ(sent["entries"], json::array({1u, 0x83000000u}));
  EXPECT_TRUE(sent["entries"][1].is_number_unsigned());
  EXPECT_EQ(sent["uris"], json::array({{{"url", "/docs/other.pdf"}, {"password", "pw"}}}));
  EXPECT_EQ(pageIds(), (std::vector<std::int64_t>{2, 10}));
}

TEST_F(DocumentTest, MetaEntriesAlwaysHoldEveryKey) {
  loadedEditor();
  // The engine answers with two of the eight keys, one of them with a number. Missing keys and
  // values that are not strings come back as empty text, so callers can look up any of the eight
  // with at() and not meet an exception.
  engine.replyLater("/Document.GetMetaEntries", json{{"entries", {{"Title", "Report"}, {"ModDate", 5}}}});
  auto entries = document().getMetaEntries();
  loop.runUntilIdle();
  EXPECT_EQ(entries.value().size(), 8u);
  EXPECT_EQ(entries.value().at("Title"), "Report");
  EXPECT_EQ(entries.value().at("ModDate"), "");
  EXPECT_EQ(engine.receivedNamed("/Document.GetMetaEntries")[0]["keys"].size(), 8u);

  // Setting sends just the entries given and does not fill in the other keys, so it does not blank
  // the ones left out of the request.
  document().setMetaEntries({{"Author", "Ann"}});
  loop.runUntilIdle();
  EXPECT_EQ(engine.receivedNamed("/Document.SetMetaEntries")[0]["entries"], (json{{"Author", "Ann"}}));
}

}  // namespace
}  // namespace folivra
