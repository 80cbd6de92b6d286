/*
 * Tests the requests the application sends over the window channel, from the JSON text that
 * arrives to the reply text and the effects on the fake window, stores, menus and connections. The
 * fixture opens one window through WindowManager, and requests go in through WindowTestHost.
 * Replies and messages may wait in a queue, which is why tests call runPosted before looking at a
 * reply. Messages pile up until they are read, so many tests call messages() once just to empty
 * the list. Three outcomes are kept apart: an ordinary reply, a failure reply with an error text,
 * and a malformed request that ends the host.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/core/clipboard_service.h"
#include "host/core/file_services.h"
#include "host/core/history_store.h"
#include "host/core/store_services.h"
#include "host/core/xattr_service.h"
#include "host/os/fake/fake_dialogs.h"
#include "host/os/fake/fake_image_codec.h"
#include "host/os/fake/fake_menu_presenter.h"
#include "host/os/fake/fake_system_clipboard.h"
#include "host/os/fake/recording_process.h"
#include "host/os/linux/linux_shell.h"
#include "host/os/linux/user_extended_attributes.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

class WindowDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty saved state still opens a window, the one that serves the channel. The manager owns
    // it; the fixture holds a bare pointer.
    manager.RestoreWindows({});
    window = manager.ChannelWindow();
    ASSERT_NE(window, nullptr);
  }

  // Compares raw text, so key order and spacing count too. A request left unanswered shows up as
  // "(no reply)" in the failed comparison instead of throwing.
  std::string replyText(const std::string& request) {
    return host.requestText(request).value_or("(no reply)");
  }

  WindowTestHost host;
  WindowManager manager{host.context};
  Window* window = nullptr;
};

TEST_F(WindowDispatcherTest, RepliesOfTheMethodTable) {
  // Makes the /Window.TakeSnapshot row below fail; a snapshot that succeeds answers with an empty
  // object.
  host.nativeWindow.snapshotSucceeds = false;
  // An unknown method is "unhandled", yet unknown names under /Window. and /Sentry. get an empty
  // object. Methods whose service was not added in this test fail with a reply saying they are not
  // available.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"_name":"/NoSuchMethod"})", R"({"_error":"unhandled"})"},
      {R"({"_name":"/Debug.Crash"})", R"({"_error":"unhandled"})"},
      {R"({"_name":"/Window.NoSuchMethod"})", "{}"},
      {R"({"_name":"/Window.CheckForUpdates"})", "{}"},
      {R"({"_name":"/Window.SetTitlebarHeight","height":32.5})", "{}"},
      {R"({"_name":"/Window.TakeSnapshot","path":"/tmp/s.jpg","quality":0.4})", R"({"_success":false})"},
      {R"({"_name":"/Sentry.NoSuchMethod"})", "{}"},
      {R"({"_name":"/RequestReview"})", "{}"},
      {R"({"_name":"/Test"})", "{}"},
      {R"({"_name":"/Menu.SetItemEnabled","menuItemId":7,"enabled":false})", "{}"},
      {R"({"_name":"/LookUpDictionary","text":"word","position":"here","fontSize":12})", "{}"},
      {R"({"_name":"/Thumb.Load","_id":3})", "{}"},
      {R"({"_name":"/Clipboard.Read","formatsOnly":true})",
       R"({"_success":false,"error":"\"/Clipboard.Read\" is not available"})"},
      {R"({"_name":"/Connection.Create","connectionType":0,"params":"{}"})",
       R"({"_success":false,"error":"engine connections are not available"})"},
      {R"({"_name":"/PopupMenu","menu":{}})",
       R"({"_success":false,"error":"popup menus are not available"})"},
  };
  for (const auto& [request, reply] : cases) EXPECT_EQ(replyText(request), reply) << request;
}

TEST_F(WindowDispatcherTest, RepliesAreCompactSortedAndValidUtf8) {
  // Keys are sorted by byte, so "B" comes before "a". The ö and ß stay as they are, while the
  // stray byte 0xFF, which is not UTF-8, becomes the replacement character EF BF BD instead of
  // making the JSON library throw.
  host.context.services.AddImmediate("/File.Open", [](const json&) {
    return json{{"b", 1}, {"a", "Größe"}, {"B", {{"y", true}, {"x", nullptr}}}, {"bad", "x\xff"}};
  });
  EXPECT_EQ(replyText(R"({"_name":"/File.Open","url":"a.pdf"})"),
            "{\"B\":{\"x\":null,\"y\":true},\"a\":\"Größe\",\"b\":1,\"bad\":\"x\xEF\xBF\xBD\"}");
}

TEST_F(WindowDispatcherTest, ServicesFailOrAnswerLater) {
  // An exception thrown by a service becomes a failure reply carrying its text, unlike a malformed
  // request, which ends the host.
  host.context.services.AddImmediate("/Print",
                                     [](const json&) -> json { throw std::runtime_error("no printer"); });
  EXPECT_EQ(replyText(R"({"_name":"/Print","url":"a.pdf"})"), R"({"_success":false,"error":"no printer"})");

  // Keeps the reply function after the service has returned, as a dialog would that is still open.
  ReplyMembers pending;
  host.context.services.Add("/OpenPanel.Open",
                            [&](const json&, Window&, ReplyMembers reply) { pending = std::move(reply); });
  std::optional<std::string> reply;
  host.send(R"({"_name":"/OpenPanel.Open"})", [&](std::string text) { reply = text; });
  // Runs whatever is queued, to prove that no answer goes out before the service gives one.
  host.runPosted();
  EXPECT_FALSE(reply);
  pending({{"items", {"/home/a.pdf"}}});
  host.runPosted();
  EXPECT_EQ(reply, R"({"items":["/home/a.pdf"]})");
}

TEST_F(WindowDispatcherTest, StoreMethodsReachTheStores) {
  // A fixed clock, so the visitedAt value in the reply below is known.
  HistoryStore history(host.stores, [] { return std::int64_t{42}; });
  AddStoreServices(host.context.services, host.stores, history, host.facts);
  EXPECT_EQ(replyText(R"({"_name":"/Config.Update","name":"prefs","key":"themeMode","value":"dark"})"), "{}");
  EXPECT_EQ(replyText(R"({"_name":"/Config.Load","name":"prefs"})"), R"({"values":{"themeMode":"dark"}})");
  EXPECT_EQ(replyText(R"({"_name":"/History.Add","url":"a.pdf"})"), "{}");
  EXPECT_EQ(replyText(R"({"_name":"/History.Load"})"), R"({"items":[{"url":"a.pdf","visitedAt":42}]})");
  EXPECT_EQ(replyText(R"({"_name":"/Sentry.SetLastPDFDocumentURL","url":"b.pdf"})"), "{}");
  // Read straight from the store: the URL sent under a /Sentry. name ends up in the "state" store.
  EXPECT_EQ(host.stores.Load("state"), json({{"lastPDFDocumentURL", "b.pdf"}}));
}

TEST_F(WindowDispatcherTest, FlutterInitOnAFirstStart) {
  host.writeStore("prefs", {{"themeMode", "dark"}});
  // The whole reply is compared, so a new or missing member fails here. Nothing was saved or
  // handed over before, hence no "tabs" and no "openURLs".
  EXPECT_EQ(
      replyText(R"({"_name":"/Window.FlutterInit"})"),
      R"({"appVersion":")" + AppVersion() +
          R"(","debugMode":false,"deviceSN":"machine-hash","isNonSandboxed":true,"legacyV3":{},)"
          R"("prefs":{"themeMode":"dark"},"productIdentifier":"Folivra","userName":"Ada","windowIndex":0,)"
          R"("windowNumber":23063})");
  EXPECT_TRUE(window->initialized);
  EXPECT_EQ(host.testingModes, 0);
}

TEST_F(WindowDispatcherTest, FlutterInitGivesTheSavedStateBackAndTheOpenListOnce) {
  // The application is not running yet, so the list is held back until /Window.FlutterInit
  // collects it.
  window->HandOverOpenList({"/docs/a.pdf"});
  // The key alone switches testing mode on: its value is null, and testingModes still rises to 1
  // below.
  host.writeStore("prefs", {{"testing", nullptr}});
  EXPECT_EQ(host.request({{"_name", "/Window.SaveAndHide"}, {"state", {{"tabs", json::array()}}}}),
            json::object());
  EXPECT_FALSE(host.nativeWindow.visible);

  json first = host.request({{"_name", "/Window.FlutterInit"}});
  // The members of the saved state appear directly in the reply, not under a "state" key.
  EXPECT_EQ(first["tabs"], json::array());
  EXPECT_EQ(first["openURLs"], json({"/docs/a.pdf"}));
  EXPECT_EQ(host.testingModes, 1);

  // A state that is not an object only hides the window.
  host.nativeWindow.show();
  host.request({{"_name", "/Window.SaveAndHide"}, {"state", 5}});
  EXPECT_FALSE(host.nativeWindow.visible);

  json second = host.request({{"_name", "/Window.FlutterInit"}});
  // The tabs of the first save are still there, so the state 5 did not replace them. The saved
  // state is given on each start, the open list only on the first.
  EXPECT_EQ(second["tabs"], json::array());
  EXPECT_FALSE(second.contains("openURLs"));
  EXPECT_EQ(host.testingModes, 2);

  // Once the application runs, files go to it at once.
  window->HandOverOpenList({"/docs/b.pdf"});
  EXPECT_EQ(host.messages().back(),
            json({{"_name", "/InvokeAction"}, {"intent", "DocumentOpenIntent"}, {"urls", {"/docs/b.pdf"}}}));
}

TEST_F(WindowDispatcherTest, WindowOperationsReachTheNativeWindow) {
  host.request({{"_name", "/Window.SetTitle"}, {"title", "a.pdf"}});
  EXPECT_EQ(host.nativeWindow.title, "a.pdf");
  host.messages();

  host.request({{"_name", "/Window.Zoom"}});
  host.request({{"_name", "/Window.Minimize"}});
  // Both changes are reported by the same message: zooming sends maximized true, and minimizing
  // after it sends false.
  EXPECT_EQ(host.messages(), (std::vector<json>{{{"_name", "/Window.OnResized"}, {"maximized", true}},
                                                {{"_name", "/Window.OnResized"}, {"maximized", false}}}));

  host.request({{"_name", "/Window.Hide"}});
  EXPECT_FALSE(host.nativeWindow.visible);
  host.request({{"_name", "/Window.Show"}});
  EXPECT_TRUE(host.nativeWindow.visible);

  FakeMenuPresenter menus;
  // Set after the manager was built, so the presenter has to be looked up in the context when a
  // menu is asked for.
  host.context.menuPresenter = &menus;
  host.cursor.at = {300, 400};
  host.request({{"_name", "/Window.ShowSystemMenu"}, {"atPointer", true}});
  host.request({{"_name", "/Window.ShowSystemMenu"}, {"atPointer", false}});
  // The keyboard way to the same menu; it has no pointer position and uses the window's corner,
  // like atPointer false.
  host.nativeWindow.pressAltSpace();
  const Point corner = host.nativeWindow.currentRect.origin();
  std::vector<Point> shownAt;
  for (const auto& shown : menus.shown) shownAt.push_back(shown.at);
  EXPECT_EQ(shownAt, (std::vector<Point>{{300, 400}, corner, corner}));
}

TEST_F(WindowDispatcherTest, SnapshotQualityIsAPercentCutToAnInteger) {
  // Quality runs from 0 to 1 and is multiplied by 100, so 0.4 gives 40. Anything outside the range
  // gives 100, and that includes negative values: -0.5 becomes 100, not 0.
  for (const auto& [quality, percent] : {std::pair{0.4, 40}, {1.0, 100}, {0.0, 0}, {2.5, 100}, {-0.5, 100}}) {
    EXPECT_EQ(host.request({{"_name", "/Window.TakeSnapshot"}, {"path", "/tmp/s.jpg"}, {"quality", quality}}),
              json::object());
    EXPECT_EQ(host.nativeWindow.snapshots.back().quality, percent) << quality;
  }
}

TEST_F(WindowDispatcherTest, FullScreenTwiceRestoresTheRectangle) {
  const Rect before = host.nativeWindow.currentRect;
  host.messages();
  host.request({{"_name", "/Window.ToggleFullScreen"}});
  EXPECT_TRUE(host.nativeWindow.fullScreen);
  // Plays the window system, which enlarges the window. The way back must therefore use the
  // rectangle remembered on entering, not the current one.
  host.nativeWindow.currentRect = {0, 0, 1920, 1080};
  host.request({{"_name", "/Window.ToggleFullScreen"}});
  EXPECT_FALSE(host.nativeWindow.fullScreen);
  EXPECT_EQ(host.nativeWindow.currentRect, before);
  const auto messages = host.messages();
  // Only the first and last message are checked, so others may come between them, such as resize
  // reports.
  EXPECT_EQ(messages.front(), json({{"_name", "/Window.OnEnterFullScreen"}}));
  EXPECT_EQ(messages.back(), json({{"_name", "/Window.OnExitFullScreen"}}));
}

TEST_F(WindowDispatcherTest, MovingByHandFollowsTheCursor) {
  host.nativeWindow.currentRect = {100, 50, 1000, 800};
  // Without a start, the window's origin goes to the cursor.
  host.cursor.at = {30, 40};
  host.request({{"_name", "/Window.Move"}, {"phase", "update"}});
  EXPECT_EQ(host.nativeWindow.currentRect, (Rect{30, 40, 1000, 800}));

  // The window is at (30, 40) when the press starts at (500, 500). The cursor then moves by (+10,
  // -20), which puts the window at (40, 20); its size stays the same.
  host.cursor.at = {500, 500};
  host.request({{"_name", "/Window.Move"}, {"phase", "start"}});
  host.cursor.at = {510, 480};
  host.request({{"_name", "/Window.Move"}, {"phase", "update"}});
  EXPECT_EQ(host.nativeWindow.currentRect, (Rect{40, 20, 1000, 800}));
  host.request({{"_name", "/Window.Move"}, {"phase", "end"}});
  EXPECT_EQ(host.nativeWindow.currentRect, (Rect{40, 20, 1000, 800}));

  // The window system's own move leaves nothing to do on updates. It is
  // begun at the first movement, from the point where the pointer went
  // down, so the window does not trail the pointer by that movement.
  host.nativeWindow.systemMoveAvailable = true;
  host.cursor.at = {300, 12};
  host.request({{"_name", "/Window.Move"}, {"phase", "start"}});
  host.cursor.at = {340, 30};
  host.request({{"_name", "/Window.Move"}, {"phase", "update"}});
  EXPECT_EQ(host.nativeWindow.systemMoves, std::vector<Point>{(Point{300, 12})});
  // The fake does not move the window itself, so an unchanged rectangle shows that the host left
  // the move to the window system.
  EXPECT_EQ(host.nativeWindow.currentRect, (Rect{40, 20, 1000, 800}));
  host.request({{"_name", "/Window.Move"}, {"phase", "update"}});
  host.request({{"_name", "/Window.Move"}, {"phase", "end"}});
  EXPECT_EQ(host.nativeWindow.systemMoves.size(), 1u) << "one move per press";

  // A press released where it was (the first of a double click) begins no
  // move of the window system, which would take the pointer and with it the
  // second press.
  host.request({{"_name", "/Window.Move"}, {"phase", "start"}});
  host.request({{"_name", "/Window.Move"}, {"phase", "end"}});
  EXPECT_EQ(host.nativeWindow.systemMoves.size(), 1u);
}

TEST_F(WindowDispatcherTest, PopupMenusOpenWhereAskedAndAnswerWhenClosed) {
  FakeMenuPresenter menus;
  host.context.menuPresenter = &menus;
  // The window's origin is added to an asked position: (10.7, 20.2) is cut to (10, 20) and gives
  // (110, 70). Without a position the menu opens at the cursor, (640, 360). A position that is not
  // a pair, here three numbers, falls back to the origin, (100, 50).
  host.nativeWindow.currentRect = {100, 50, 1000, 800};
  host.cursor.at = {640, 360};
  const json menu = {{"strId", ""},
                     {"label", ""},
                     {"items", {{{"label", "New Tab"}, {"intent", "TabNewIntent"}}}},
                     {"isContextMenu", true}};
  for (const json& request : {json{{"_name", "/PopupMenu"}, {"menu", menu}},
                              json{{"_name", "/PopupMenu"}, {"menu", menu}, {"position", {10.7, 20.2}}},
                              json{{"_name", "/PopupMenu"}, {"menu", menu}, {"position", {1, 2, 3}}}}) {
    std::optional<std::string> reply;
    host.send(request.dump(), [&](std::string text) { reply = text; });
    host.runPosted();
    // The request stays open as long as the menu does; only done() brings the answer.
    EXPECT_FALSE(reply);
    ASSERT_FALSE(menus.shown.empty());
    // The first menu ends with a choice, the other two are closed without one. Those must be
    // answered as well, with an empty intent, or the application would wait forever.
    menus.shown.back().done(menus.shown.size() == 1 ? "TabNewIntent" : "");
    host.runPosted();
    EXPECT_EQ(reply, menus.shown.size() == 1 ? R"({"intent":"TabNewIntent"})" : R"({"intent":""})");
  }
  ASSERT_EQ(menus.shown.size(), 3u);
  EXPECT_EQ(menus.shown[0].at, (Point{640, 360}));
  EXPECT_EQ(menus.shown[1].at, (Point{110, 70}));
  EXPECT_EQ(menus.shown[2].at, (Point{100, 50}));
  EXPECT_TRUE(menus.shown[0].menu.isContextMenu);
  ASSERT_EQ(menus.shown[0].menu.items.size(), 1u);
  EXPECT_EQ(menus.shown[0].menu.items[0].label, "New Tab");
}

// A menu the application got wrong fails its request; the host goes on.
TEST_F(WindowDispatcherTest, MalformedMenusFailTheRequestOnly) {
  FakeMenuPresenter menus;
  host.context.menuPresenter = &menus;
  // Wrong types are refused, not converted: keyModifiers 8.5 is not cut to 8, and the label 7 does
  // not become text. The same rules hold inside a submenu, which here lacks its items.
  const char* malformed[] = {
      R"([])",
      R"({"label":"","items":[]})",
      R"({"strId":"","label":"","items":{}})",
      R"({"strId":"","label":"","items":[{"intent":"TabNewIntent"}]})",
      R"({"strId":"","label":"","items":[{"label":"New Tab","enabled":"no"}]})",
      R"({"strId":"","label":"","items":[{"label":7}]})",
      R"({"strId":"","label":"","items":[{"submenu":{"strId":"","label":"More"}}]})",
      R"({"strId":"","label":"","items":[{"submenu":"More"}]})",
      R"({"strId":"","label":"","items":[3]})",
      R"({"strId":"","label":"","items":[{"label":"Save","specialKey":"25"}]})",
      R"({"strId":"","label":"","items":[{"label":"Save","keyModifiers":8.5}]})",
      R"({"strId":"","label":"","items":[{"label":"Save","keyEquivalent":83}]})",
  };
  for (const char* menu : malformed) {
    const json reply = host.request({{"_name", "/PopupMenu"}, {"menu", json::parse(menu)}});
    EXPECT_TRUE(IsFailureReply(reply)) << menu;
    EXPECT_TRUE(reply.value("error", "").starts_with("malformed menu: ")) << reply.dump();
  }
  // The whole menu is read before it is shown, so a mistake deep inside never leaves half a menu
  // on the screen.
  EXPECT_TRUE(menus.shown.empty());
}

TEST_F(WindowDispatcherTest, BroadcastGoesToTheOtherWindows) {
  const std::string request = R"({"_name":"/Test","broadcast":true})";
  host.messages();
  // With a single window there is nobody to pass the request to; the sender gets its reply but not
  // its own broadcast.
  EXPECT_EQ(replyText(request), "{}");
  EXPECT_TRUE(host.messages().empty());

  // A second window object takes over the channel; the first one still sends.
  manager.NewWindow({{"flutter", json::object()}}, true);
  host.messages();
  EXPECT_EQ(replyText(request), "{}");
  // The request is passed on whole, with its "broadcast" member still in it.
  EXPECT_EQ(host.messages(), std::vector<json>{json::parse(request)});
  // Nothing goes out for a method that nobody serves.
  EXPECT_EQ(replyText(R"({"_name":"/Nope","broadcast":true})"), R"({"_error":"unhandled"})");
  EXPECT_TRUE(host.messages().empty());
}

TEST_F(WindowDispatcherTest, ConnectionsLiveUntilClosedOrDiscarded) {
  // Counts attempts, failed ones included, and gives each connection its number. The failed second
  // attempt uses up number 2, so the next connection is 3.
  int made = 0;
  int detached = 0;
  host.context.makeConnection = [&](Window&) { return std::make_unique<FakeConnection>(++made, &detached); };
  EXPECT_EQ(replyText(R"({"_name":"/Connection.Create","connectionType":1,"params":"{}"})"),
            R"({"connectionId":1})");
  EXPECT_EQ(replyText(R"({"_name":"/Connection.Create","connectionType":0,"params":"fail"})"),
            R"({"_success":false,"error":"the engine made no connection"})");
  EXPECT_EQ(replyText(R"({"_name":"/Connection.Create","connectionType":0,"params":"{}"})"),
            R"({"connectionId":3})");
  // Connections 1 and 3; the failed one must not be kept.
  ASSERT_EQ(window->connections.size(), 2u);

  // Here the connection reports its own end, so the window just drops it. Detaching is for
  // connections that are still alive, which is why the count stays at 0.
  window->OnConnectionClosed(window->connections.front().get());
  ASSERT_EQ(window->connections.size(), 1u);
  EXPECT_EQ(detached, 0);

  // A starting application gets a window without old connections: the one still open is detached
  // and discarded.
  host.request({{"_name", "/Window.FlutterInit"}});
  EXPECT_TRUE(window->connections.empty());
  EXPECT_EQ(detached, 1);
}

TEST_F(WindowDispatcherTest, AClosedWindowAnswersEmptyWithoutReading) {
  host.request({{"_name", "/Close"}, {"_id", 9}});
  // The window is removed by queued work, not inside its own request. From here on the fixture's
  // window pointer must not be used.
  host.runPosted();
  // The closed window is gone; its channel no longer reaches the host.
  EXPECT_FALSE(host.messengers.host().hasMessageHandler(kWindowChannel));
  Window& kept = manager.NewWindow(json::object(), false);
  // Set by hand, so the window is closed but still serves the channel. Text that is not JSON would
  // otherwise end the host; the empty reply shows that closed is checked before the text is
  // parsed.
  kept.closed = true;
  EXPECT_EQ(replyText("not json at all"), "{}");
}

TEST_F(WindowDispatcherTest, OnlyTheMainThreadSendsToTheApplication) {
  host.messages();
  window->SendTextOnMainThread(R"({"_name":"RE:/Thumb.Load","_to":4})");
  EXPECT_EQ(host.messages(), std::vector<json>{json({{"_name", "RE:/Thumb.Load"}, {"_to", 4}})});
  // The thread starts in the child process of the death test, so this process survives. The empty
  // pattern accepts any output.
  EXPECT_DEATH(std::thread([this] { window->SendTextOnMainThread("{}"); }).join(), "");
}

using WindowDispatcherDeathTest = WindowDispatcherTest;

TEST_F(WindowDispatcherDeathTest, MalformedRequestsEndTheHost) {
  // Each pattern is searched for in the error output, after the host's [EXCEPTION] mark. The rest
  // is wording of the JSON library, so a new version of it may need new patterns. A missing
  // "state" ends the host although a wrong one, as in the test above, only hides the window;
  // likewise a missing "menu" ends it, while a malformed menu gets a failure reply.
  const std::pair<const char*, const char*> cases[] = {
      {"{not json", R"(\[EXCEPTION\] .*parse error)"},
      {"[1, 2]", R"(\[EXCEPTION\] .*cannot use at\(\) with array)"},
      {R"({"title":"a"})", R"(\[EXCEPTION\] .*key '_name' not found)"},
      {R"({"_name":3})", R"(\[EXCEPTION\] .*type must be string, but is number)"},
      {R"({"_name":"/Test","broadcast":"yes"})", R"(\[EXCEPTION\] .*type must be boolean)"},
      {R"({"_name":"/Window.SetTitle","title":1})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/Window.SaveAndHide"})", R"(\[EXCEPTION\] .*key 'state' not found)"},
      {R"({"_name":"/Close","_id":1.5})", R"(\[EXCEPTION\] .*type must be integer, but is number)"},
      {R"({"_name":"/PopupMenu"})", R"(\[EXCEPTION\] .*key 'menu' not found)"},
      {R"({"_name":"/File.GetXAttr","url":7})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/Clipboard.Read"})", R"(\[EXCEPTION\] .*key 'formatsOnly' not found)"},
      {R"({"_name":"/Clipboard.Read","formatsOnly":"yes"})", R"(\[EXCEPTION\] .*type must be boolean)"},
      {R"({"_name":"/Clipboard.Write","data":[{"format":1}]})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/Clipboard.Write","data":[{"format":"pdf","url":["a.pdf"]}]})",
       R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/Clipboard.Write","data":[{"format":"text","data":"x","url":7}]})",
       R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/OpenPanel.Open","allowsMultipleSelection":true,"canChooseFiles":true})",
       R"(\[EXCEPTION\] .*key 'canChooseDirectories' not found)"},
      {R"({"_name":"/OpenPanel.Open","allowsMultipleSelection":true,"canChooseDirectories":0,"canChooseFiles":true})",
       R"(\[EXCEPTION\] .*type must be boolean)"},
      {R"({"_name":"/OpenPanel.Open","allowsMultipleSelection":true,"canChooseDirectories":false,
          "canChooseFiles":true,"dir":1})",
       R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/SavePanel.Open","nameField":null})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/FileViewer.Open","url":1})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/File.Open","url":true})", R"(\[EXCEPTION\] .*type must be string)"},
      {R"({"_name":"/File.IsWritableFile","url":[]})", R"(\[EXCEPTION\] .*type must be string)"},
  };
  // The services must be added first. Without them a request such as /Clipboard.Read is answered
  // as not available, its members are never read, and the expected death does not happen.
  UserExtendedAttributes attributes;
  AddXAttrServices(host.context.services, attributes);
  FakeSystemClipboard systemClipboard;
  FakeImageCodec images;
  Clipboard clipboard(systemClipboard, images, host.files, 1);
  AddClipboardServices(host.context.services, clipboard);
  FakeDialogs dialogs;
  RecordingProcess process;
  // No connection of that name was opened, so Qt gives a disconnected one and the test needs no
  // running D-Bus.
  LinuxShell shell(process, QDBusConnection("no bus"));
  AddFileServices(host.context.services, dialogs, shell, host.files);
  // Each case dies in a child process of its own, so the services and the window here are
  // unchanged for the next one.
  for (const auto& [request, error] : cases) EXPECT_DEATH(replyText(request), error) << request;
}

}  // namespace
}  // namespace gui
