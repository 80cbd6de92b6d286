/*
 * Takes an editor from its connection request through loading, passwords and failures to closing,
 * and checks how it handles engine events on the way. A test opens an editor, delivers engine
 * messages as JSON, then reads the editor's state and the messages recorded by the host and the
 * engine. The recorded messages pile up until they are cleared, so tests that look twice clear
 * them or compare counts. Events meant for the viewport need a loaded editor, because the viewport
 * does not exist until the first page list arrives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/src/open_url.h"
#include "pdf/src/channel.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/scratch_folder.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::EditorFixture;

class EditorTest : public EditorFixture {};

TEST_F(EditorTest, LoadOpensADocumentConnectionWithTheFileAndTheBrightness) {
  Editor& editor = openEditor("/docs/report.pdf", "secret");

  ASSERT_EQ(host.receivedNamed("/Connection.Create").size(), 1u);
  json request = host.receivedNamed("/Connection.Create")[0];
  EXPECT_EQ(request["connectionType"], 0);
  // The parameters travel as a string of JSON inside the request, hence the second parse. The
  // whole object is compared, so an extra key fails the test as much as a missing one.
  EXPECT_EQ(json::parse(request["params"].get<std::string>()),
            (json{{"isDark", false},
                  {"backgroundColor", "ffe0e0e0"},
                  {"pageBorderColor", "ffbdbdbd"},
                  {"grayScaleShift", "14"},
                  {"url", "/docs/report.pdf"},
                  {"password", "secret"}}));
  EXPECT_EQ(editor.connectionId(), kConnection);
  // Having a connection and a channel does not end the load; the page list does that.
  EXPECT_TRUE(editor.loading());
  ASSERT_NE(editor.channel(), nullptr);
  EXPECT_EQ(editor.channel()->tag(), "report/7");
  EXPECT_NE(editor.outlineManager(), nullptr);

  ui::unawaited(editor.load());  // a second load changes nothing
  loop.runUntilIdle();
  EXPECT_EQ(host.receivedNamed("/Connection.Create").size(), 1u);
}

TEST_F(EditorTest, NewDocumentSendsItsInputsAndRefusesPasswords) {
  // The explicit json::array keeps the outer level a list holding one object with the keys format
  // and data.
  json inputs = json::array({{{"format", "text"}, {"data", "hello"}}});
  editor = makeEditor(DocumentInitialParams::fromNewDocumentInput(inputs));
  ui::unawaited(editor->load());
  loop.runUntilIdle();

  json params = json::parse(host.receivedNamed("/Connection.Create")[0]["params"].get<std::string>());
  EXPECT_EQ(params["newDocumentInput"], inputs);
  EXPECT_FALSE(params.contains("url"));
  EXPECT_EQ(editor->tag(), "");
  // A document made from inputs has no file to unlock, so the call throws and, as the next line
  // checks, sends nothing to the engine.
  EXPECT_THROW(editor->submitPassword("x"), std::logic_error);
  EXPECT_TRUE(engine.receivedNamed("getPasswordComplete").empty());
}

TEST_F(EditorTest, AConnectionWithoutIdFailsTheLoad) {
  // An empty object stands for an answer without the connection id. The load's future fails, yet
  // the phase stays at loading and no channel is made, so a caller has to look at the future to
  // notice.
  host.reply("/Connection.Create", json::object());
  editor = makeEditor(DocumentInitialParams::fromURI(URI{"/docs/a.pdf", ""}));
  ui::Future<void> loading = editor->load();
  loop.runUntilIdle();
  EXPECT_TRUE(loading.hasError());
  EXPECT_TRUE(editor->loading());
  EXPECT_EQ(editor->channel(), nullptr);
}

TEST_F(EditorTest, TagIsTheFirstTwentyCharactersOfTheBaseName) {
  Editor& editor = openEditor("/docs/abcdefghijklmnopqrstuvwxy.pdf");  // 25 characters
  EXPECT_EQ(editor.tag(), "abcdefghijklmnopqrst");
  EXPECT_EQ(editor.channel()->tag(), "abcdefghijklmnopqrst/7");
  EXPECT_EQ(editor.toString(), "Editor-/docs/abcdefghijklmnopqrstuvwxy.pdf.uri");

  struct Case { const char* url; const char* tag; };
  // The limit counts code points, not bytes or UTF-16 units. The Chinese name has exactly 20
  // characters of three UTF-8 bytes each and stays whole; each emoji takes four bytes, and 20 of
  // them are kept. The escape byte in the last name becomes the visible text \x1b, so that a tag
  // cannot carry control characters into the log.
  for (auto c : {Case{"/docs/年度报告年度报告年度报告年度报告年度报告.pdf", "年度报告年度报告年度报告年度报告年度报告"},
                 Case{"/docs/😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀.pdf", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"},
                 Case{"/docs/a\x1b[31mb.pdf", "a\\x1b[31mb"}}) {
    // The tag comes from the initial parameters alone, so the editor needs no load here.
    EXPECT_EQ(makeEditor(DocumentInitialParams::fromURI(URI{c.url, ""}))->tag(), c.tag) << c.url;
  }
}

// The engine answers "/Close" only after what it had queued: a tab closed
// while its document was still opening must not open it after all.
TEST_F(EditorTest, AClosingEditorIgnoresEverythingButTheCloseReply) {
  // Holds the reply back until sendLateReply, which leaves a gap between the request and its
  // answer in which other events can arrive.
  engine.holdLateReplies("/Close");
  Editor& editor = openEditor();
  ui::Future<void> closing = editor.close();
  loop.runUntilIdle();
  // On an open editor these would raise the password count, end the load and ask for a print. The
  // checks below show that each leaves no trace while closing.
  deliver(json{{"_name", "getPassword"}});
  deliver(dimensions({1, 2}));
  deliver(json{{"_name", "print"}});
  EXPECT_FALSE(closing.isCompleted());
  EXPECT_TRUE(editor.loading());
  EXPECT_EQ(editor.passwordRequestCount(), 0);
  EXPECT_EQ(editor.viewport(), nullptr);
  EXPECT_TRUE(editor.document().pages().empty());
  EXPECT_TRUE(tracer->events.empty());

  // The reply is matched to its request by _id, so the id is read from the recorded message.
  engine.sendLateReply("/Close", engine.receivedNamed("/Close").at(0)["_id"].get<std::int64_t>());
  loop.runUntilIdle();
  EXPECT_TRUE(closing.isCompleted());
}

// Nobody but the editor knows the connection it asked for: closed, or gone,
// before it exists, the editor still lets it go once it arrives.
TEST_F(EditorTest, AConnectionArrivingAfterTheCloseIsClosedAtOnce) {
  engine.replyLater("/Close");
  for (bool destroyed : {false, true}) {
    engine.clearReceived();
    editor = makeEditor(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}));
    ui::unawaited(editor->load());
    // The loop has not run since load(), so the connection has not arrived yet. With nothing to
    // wait for, close() completes at once, and the engine gets its "/Close" later, when the
    // connection turns up.
    ui::Future<void> closing = editor->close();
    EXPECT_TRUE(closing.isCompleted()) << destroyed;
    // The clean-up must not depend on the editor object: its connection is closed exactly once
    // even when the editor is already gone.
    if (destroyed) editor.reset();
    loop.runUntilIdle();
    EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u) << destroyed;
    if (!destroyed) {
      EXPECT_EQ(editor->channel(), nullptr);
      deliver(dimensions({1, 2}));
      EXPECT_TRUE(editor->document().pages().empty());
    }
  }
}

TEST_F(EditorTest, FirstPageListEndsTheLoad) {
  Editor& editor = openEditor();
  int phaseChanges = 0;
  // Added after the opening, so the count covers just what the page list causes.
  editor.loadPhase().addListener([&] { ++phaseChanges; });
  deliver(dimensions({4, 9}));

  EXPECT_TRUE(editor.success());
  EXPECT_EQ(phaseChanges, 1);
  EXPECT_NE(editor.viewport(), nullptr);
  EXPECT_TRUE(logged("**************** _onLoadSuccess() ****************"));
  EXPECT_EQ(tracer->events, (std::vector<std::string>{"feature open_document", "success /docs/report.pdf"}));

  deliver(json{{"_name", "/DidFinishLoading"}, {"_success", true}});  // success changes nothing
  EXPECT_TRUE(editor.success());
}

TEST_F(EditorTest, EveryLoadFailureIsReportedByItsCode) {
  testing::ScratchFolder folder;
  std::string existing = (folder.path() / "present.pdf").string();
  { std::ofstream(existing) << "x"; }
  // Builds a failed load event; a null code leaves the key out, which is a case of its own below.
  auto failure = [](json code) {
    json event{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_error", "boom"}};
    if (!code.is_null()) event["_errorCode"] = code;
    return event;
  };
  struct Case {
    std::string url;
    json event;
    std::string logText;  // empty: reported as a crash instead
  };
  // Code 2 gives two messages, depending on whether the file exists on disk, which is why a real
  // file is written above. An empty page list is a failure too, although the engine reports no
  // error. Code 9 and a missing code have no message of their own and go to the crash report.
  std::vector<Case> cases = {
      {"/nowhere/missing.pdf", failure(2), "[editor] 打开失败(文件不存在): "},
      {existing, failure(2), "[editor] 打开失败(没有访问权限): "},
      {"/docs/a.pdf", failure(3), "[editor] 打开失败(格式不是 PDF): "},
      {"/docs/a.pdf", failure(4), "[editor] 打开失败(密码不对): "},
      {"/docs/a.pdf", failure(5), "[editor] 打开失败(不支持的加密方式): "},
      {"/docs/a.pdf", dimensions({}), "[editor] 打开失败(一页都没有): "},
      {"/docs/a.pdf", failure(9), ""},
      {"/docs/a.pdf", failure(nullptr), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.dump());
    // The log is shared by the whole loop, so each case searches just the lines added after this
    // point. Otherwise a message from an earlier case could satisfy a later one.
    std::size_t linesBefore = log.lines().size();
    auto loggedNow = [&](const std::string& text) {
      return std::any_of(log.lines().begin() + static_cast<long>(linesBefore), log.lines().end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    std::size_t reportsBefore = log.reports().size();
    Editor& editor = openEditor(c.url);
    deliver(c.event);
    EXPECT_TRUE(editor.failed());
    EXPECT_TRUE(loggedNow("**************** _onLoadFailed() ****************"));
    if (c.logText.empty()) {
      ASSERT_EQ(log.reports().size(), reportsBefore + 1);
      const std::string& text = log.reports().back().text;
      // A missing code is reported as -2.
      std::string code = c.event.contains("_errorCode") ? "9" : "-2";
      EXPECT_NE(text.find("boom\ncode: " + code + "\nurl: "), std::string::npos) << text;
    } else {
      EXPECT_TRUE(loggedNow(c.logText));
      EXPECT_EQ(log.reports().size(), reportsBefore);
    }
    // Drops this case's editor before the next one opens; the local reference of the same name
    // hides the member, hence this->.
    this->editor.reset();
  }
  EXPECT_TRUE(ReviewPrompter::instance().failedThisRun());
}

TEST_F(EditorTest, PasswordRequestsAreCountedAndAnswered) {
  Editor& editor = openEditor("/docs/locked.pdf");
  int notified = 0;
  // The phase stays at loading, but its listeners are called for each password request. A listener
  // must therefore not take a call as proof that the phase has changed.
  editor.loadPhase().addListener([&] { ++notified; });
  deliver(json{{"_name", "getPassword"}});
  deliver(json{{"_name", "getPassword"}});

  EXPECT_TRUE(editor.loading());
  EXPECT_TRUE(editor.gettingPassword());
  EXPECT_TRUE(editor.encrypted());
  EXPECT_EQ(editor.passwordRequestCount(), 2);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(tracer->events, (std::vector<std::string>{"request_password", "request_password"}));

  editor.submitPassword("open sesame");
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("getPasswordComplete").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("getPasswordComplete")[0]["password"], "open sesame");
  // The submitted password is kept in both the document's URI and its initial parameters, so both
  // describe how the file was really opened.
  EXPECT_EQ(editor.document().uri(), (URI{"/docs/locked.pdf", "open sesame"}));
  EXPECT_EQ(editor.document().initialParams().uri()->password, "open sesame");
}

// A password handed in with the file (a reloaded tab's) opens it without
// the engine asking: the document is protected all the same.
TEST_F(EditorTest, APasswordHandedInWithTheFileCountsAsEncrypted) {
  for (const std::string password : {"", "secret"}) {
    Editor& editor = openEditor("/docs/report.pdf", password);
    deliver(dimensions({1}));
    ASSERT_TRUE(editor.success());
    // The engine did not ask, so encrypted() cannot rest on the request count alone; a non-empty
    // password in the parameters counts as well.
    EXPECT_EQ(editor.passwordRequestCount(), 0);
    EXPECT_EQ(editor.encrypted(), !password.empty()) << password;
  }
}

TEST_F(EditorTest, BrightnessIsSentOnlyWhenItChanged) {
  Editor& editor = loadedEditor();
  // The brightness already went out with the connection parameters, so there is nothing new to
  // send.
  ui::unawaited(editor.syncBrightness());
  loop.runUntilIdle();
  EXPECT_TRUE(engine.receivedNamed("/SetBrightness").empty());

  // The platform value is set before its listeners are told, and the loop then lets the window
  // take it over. The window must be dark before syncBrightness(), or the editor would see no
  // change.
  platform->brightness = Brightness::dark;
  platform->changes.notifyListeners();
  loop.runUntilIdle();
  ASSERT_EQ(window->brightness(), Brightness::dark);
  ui::unawaited(editor.syncBrightness());
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/SetBrightness").size(), 1u);
  // The message has the same four brightness keys as the connection parameters; in the dark the
  // two colours differ, while the shift stays "14".
  json sent = engine.receivedNamed("/SetBrightness")[0];
  EXPECT_EQ(sent["isDark"], true);
  EXPECT_EQ(sent["backgroundColor"], "ff424242");
  EXPECT_EQ(sent["pageBorderColor"], "ff000000");
  EXPECT_EQ(sent["grayScaleShift"], "14");
  EXPECT_TRUE(editor.isDark());
}

TEST_F(EditorTest, LifeCyclePostsTheStateAndWaitsForTheEngine) {
  Editor& editor = loadedEditor();
  // Gives the state messages the reply that the two futures wait for.
  engine.replyLater("/LifeCycle.Set");
  ui::Future<void> background = editor.switchToBackground();
  loop.runUntilIdle();
  EXPECT_TRUE(background.isCompleted());
  ui::Future<void> foreground = editor.switchToForeground();
  loop.runUntilIdle();
  EXPECT_TRUE(foreground.isCompleted());
  auto states = engine.receivedNamed("/LifeCycle.Set");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["state"], "background");
  EXPECT_EQ(states[1]["state"], "foreground");
}

TEST_F(EditorTest, FrontendIsAReadOnlyEditorOnTheCurrentFile) {
  Editor& backend = loadedEditor();
  // Moves the document to another file and password after the load, so that the frontend can be
  // seen to take the current URI instead of the one first opened.
  deliver(json{{"_name", "/Document.OnURIChanged"}, {"url", "/docs/copy.pdf"}, {"password", "pw"}});
  std::unique_ptr<Editor> frontend = backend.createFrontend();
  EXPECT_TRUE(frontend->isReadOnly());
  EXPECT_EQ(frontend->document().uri(), (URI{"/docs/copy.pdf", "pw"}));
  // Both editors share one undo manager, so a step pushed through either is on the same stack.
  EXPECT_EQ(&frontend->undoManager(), &backend.undoManager());
  EXPECT_EQ(backend.frontend(), frontend.get());
  EXPECT_EQ(frontend->backend(), &backend);

  engine.replyLater("/Close");
  ui::Future<void> closing = backend.close();
  loop.runUntilIdle();
  EXPECT_TRUE(closing.isCompleted());
  EXPECT_EQ(backend.frontend(), frontend.get());  // closing the backend leaves its frontend alone

  ui::unawaited(frontend->close());  // no connection: closes at once
  loop.runUntilIdle();
  // Closing is enough to undo the link; the frontend object itself is still alive here.
  EXPECT_EQ(backend.frontend(), nullptr);
}

TEST_F(EditorTest, EventsBeforeTheLoadSucceededSkipTheViewport) {
  Editor& editor = openEditor();
  // The frame and the message sent before the page list are dropped, not kept for later: after the
  // load the viewport has taken just the two sent below.
  engine.sendFrame(json{{"zoom", 1}});
  deliver(json{{"_name", "goToPage"}, {"page", 1}});
  EXPECT_EQ(editor.viewport(), nullptr);

  deliver(dimensions({1, 2, 3}));
  deliver(json{{"_name", "goToPage"}, {"page", 1}});
  engine.sendFrame(json{{"zoom", 1}});
  loop.runUntilIdle();
  EXPECT_EQ(viewport->taken, (std::vector<std::string>{"goToPage", "/Frame"}));
}

TEST_F(EditorTest, NavigateToDestinationSetsZoomAndPagePoint) {
  loadedEditor();
  viewport->zoom = 2.5;
  // A page number with a fraction is cut, so 2.7 goes to page 2. A missing zoom sets 1.0 instead
  // of keeping the 2.5 from above, and missing coordinates become 0.
  deliver(json{{"_name", "navigateToDestination"}, {"page", 2.7}});
  EXPECT_EQ(viewport->zoom, 1.0);
  EXPECT_EQ(viewport->goTo, std::make_tuple(2, 0.0, 0.0));

  // A coordinate of the wrong type is treated like a missing one: "top" gives 0.0, while the valid
  // x beside it is still used.
  deliver(json{{"_name", "navigateToDestination"}, {"page", 1}, {"zoom", 1.5}, {"x", 12.0}, {"y", "top"}});
  EXPECT_EQ(viewport->zoom, 1.5);
  EXPECT_EQ(viewport->goTo, std::make_tuple(1, 12.0, 0.0));
}

TEST_F(EditorTest, NavigateOpensOnlyWebAndMailAddresses) {
  std::vector<std::string> opened;
  // The opener writes to a local list, so it is taken out again below before that list goes out of
  // scope.
  setURLOpenerForTesting([&](const std::string& address) { opened.push_back(address); });
  loadedEditor();
  deliver(json{{"_name", "navigate"}, {"url", "https://example.org/a"}});
  // The two refusals come from different places, as their log lines show: the scheme is turned
  // down by openURL, the empty address by the editor itself.
  deliver(json{{"_name", "navigate"}, {"url", "file:///etc/passwd"}});
  deliver(json{{"_name", "navigate"}, {"url", ""}});
  setURLOpenerForTesting(nullptr);

  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"}));
  EXPECT_TRUE(logged("[openURL] 不放行的 scheme,忽略: file"));
  EXPECT_TRUE(logged("[editor] navigate 消息里的 url 不可用: "));
}

TEST_F(EditorTest, PrintReachesOnlyTheSelectedTabsEditor) {
  Editor& editor = loadedEditor();
  deliver(json{{"_name", "print"}});
  EXPECT_EQ(workspace->prints, 0);
  // The workspace decides by comparing editors, so the same message now leads to one print.
  workspace->selected = &editor;
  deliver(json{{"_name", "print"}});
  EXPECT_EQ(workspace->prints, 1);
}

TEST_F(EditorTest, FormFocusAndEngineUndoEvents) {
  Editor& editor = loadedEditor();
  deliver(json{{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", 6}});
  deliver(json{{"_name", "formFocusChange"}, {"focused", true}});
  EXPECT_EQ(editor.focusedFormFieldType(), ServerFormFieldType::TEXTFIELD);
  EXPECT_TRUE(editor.isFormTextFieldFocused());

  // The focus type is a string here, not a number. The whole message is dropped, so the field type
  // 2 beside it is not taken over either.
  deliver(json{{"_name", "/Focus.OnChanged"}, {"focusType", "1"}, {"focusedFormFieldType", 2}});
  EXPECT_EQ(editor.focusedFormFieldType(), ServerFormFieldType::TEXTFIELD);  // rejected
  // Well formed but with an unknown value: this replaces the old type by UNKNOWN, where the
  // malformed message above left it alone.
  deliver(json{{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", 16}});
  EXPECT_EQ(editor.focusedFormFieldType(), ServerFormFieldType::UNKNOWN);  // not a type the engine knows

  int undone = 0;
  undoManager->push("step", [&] {
    ++undone;
    return ui::Future<void>::fromValue();
  });
  // An undo asked for by the engine runs the top step of the editor's own undo manager.
  deliver(json{{"_name", "/Undo"}});
  EXPECT_EQ(undone, 1);
}

TEST_F(EditorTest, VisibleStoresLoadAtOnceFirstThenWhenScrollingSettles) {
  Editor& editor = loadedEditor({1, 2, 3});
  ASSERT_NE(editor.bucketLoader(), nullptr);
  // The page ids and domains of the stores asked to load since the last call.
  auto storeLoads = [this] {
    loop.runUntilIdle();
    std::vector<std::pair<std::int64_t, std::string>> loads;
    for (const json& load : engine.receivedNamed("/Load")) loads.emplace_back(load["pageId"], load["_handler"]);
    engine.clearReceived();
    return loads;
  };
  using Loads = std::vector<std::pair<std::int64_t, std::string>>;
  // The first pages shown are loaded without a delay. Page indexes start at 0, so indexes 0 and 1
  // are the pages with the ids 1 and 2.
  viewport->showPages({0, 1});
  EXPECT_EQ(storeLoads(), (Loads{{1, "ANNOTATION"}, {2, "ANNOTATION"}}));

  // Each change of the visible pages restarts a wait of 200 ms. The second change comes after 150
  // ms; 199 ms later, 349 ms after the first, nothing has been sent, and one more millisecond
  // brings the load. Just the pages visible at the end count: index 2, which is page id 3.
  viewport->showPages({1, 2});
  loop.advance(std::chrono::milliseconds(150));
  viewport->showPages({2, 7});  // an index outside the document is skipped
  loop.advance(std::chrono::milliseconds(199));
  EXPECT_TRUE(storeLoads().empty());
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(storeLoads(), (Loads{{3, "ANNOTATION"}}));

  // A store loads once; the content mode loads the page's content store.
  editor.setMode(editor.annotationMode());
  EXPECT_TRUE(storeLoads().empty());
  editor.setMode(editor.contentMode());
  // Content stores wait for the mode switch delay. Page 3 is the one still visible, so it is the
  // one whose content is asked for.
  loop.advance(Editor::kModeSwitchDelay);
  EXPECT_EQ(storeLoads(), (Loads{{3, "CONTENT"}}));
}

}  // namespace
}  // namespace folivra
