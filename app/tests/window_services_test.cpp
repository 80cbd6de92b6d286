/*
 * Checks the requests the window sends to its host and how it reads the answers. A test scripts a
 * reply under a request name, calls the window method, lets the event loop run, and then looks
 * both at the message the host recorded and at the value in the returned future. The scripted host
 * keeps its messages until they are cleared, so a test that asks for one request of a name a
 * second time must clear them first. Snapshots have their own fixture, because their result also
 * depends on work outside the loop thread.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/src/path_util.h"
#include "tests/support/app_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "native_menu_data.h"
#include "window.h"

namespace folivra {
namespace {

using nlohmann::json;

class WindowServicesTest : public testing::AppFixture {
 protected:
  // The window is made here without the start exchange, which is why the first test can compare
  // the host's whole list of messages with just its own commands.
  WindowServicesTest() { makeWindow(); }

  // The one request of that name, without its "_id".
  json request(const std::string& name) const {
    // This is a copy of the recorded messages, so erasing "_id" leaves the host's record as it was
    // and a test can ask for the same request again to check another key.
    auto requests = host.receivedNamed(name);
    EXPECT_EQ(requests.size(), 1u) << name;
    // EXPECT_EQ does not end the test, so an empty list still gets this far, and indexing it would
    // be undefined. A null value makes the caller's comparison fail instead.
    if (requests.empty()) return json();
    requests[0].erase("_id");
    return requests[0];
  }

  template <class T>
  T await(const ui::Future<T>& future) {
    // The future completes through tasks on the loop, so they must run before value() is read. A
    // failed future throws from value(), which the EXPECT_THROW checks below build on.
    loop.runUntilIdle();
    return future.value();
  }
};

TEST_F(WindowServicesTest, WindowCommandsSendTheirRequests) {
  window->zoomWindow();
  window->minimizeWindow();
  window->toggleFullScreen();
  window->showSystemMenu();
  window->moveWindow(MoveWindowPhase::update);
  window->setTitlebarHeight(38);
  window->checkForUpdates();
  window->terminate();
  window->printDocument("/a.pdf");
  window->showFileViewer("/b.pdf");
  window->openFile("/c.pdf");
  window->writeClipboard(json::array({json{{"format", "text"}, {"data", "hi"}}}));
  window->clearClipboard();
  loop.runUntilIdle();
  std::vector<json> sent = host.received();
  for (json& message : sent) message.erase("_id");
  // Comparing whole vectors checks the order as well as the content: the messages must arrive in
  // the order of the calls, with no extra one between them. The nested braces after "data" make an
  // array of one map.
  EXPECT_EQ(sent, (std::vector<json>{
                      {{"_name", "/Window.Zoom"}},
                      {{"_name", "/Window.Minimize"}},
                      {{"_name", "/Window.ToggleFullScreen"}},
                      {{"_name", "/Window.ShowSystemMenu"}, {"atPointer", true}},
                      {{"_name", "/Window.Move"}, {"phase", "update"}},
                      {{"_name", "/Window.SetTitlebarHeight"}, {"height", 38.0}},
                      {{"_name", "/Window.CheckForUpdates"}},
                      {{"_name", "/Application.Terminate"}},
                      {{"_name", "/Print"}, {"url", "/a.pdf"}},
                      {{"_name", "/FileViewer.Open"}, {"url", "/b.pdf"}},
                      {{"_name", "/File.Open"}, {"url", "/c.pdf"}},
                      {{"_name", "/Clipboard.Write"}, {"data", {{{"format", "text"}, {"data", "hi"}}}}},
                      {{"_name", "/Clipboard.Clear"}},
                  }));
}

TEST_F(WindowServicesTest, IsWritableFileTrustsOnlyASuccessfulExactTrue) {
  // An empty path is answered with true by the window itself; the next line shows that the host
  // was not asked.
  EXPECT_EQ(await(window->isWritableFile("")), true);
  EXPECT_TRUE(host.received().empty());
  struct Case {
    json reply;
    std::optional<bool> writable;  // none: the host could not tell
  };
  // A reply that reports failure gives no answer, even when it also says writable is true. A reply
  // that succeeds but holds anything other than the boolean true, such as "yes" or no key at all,
  // gives false.
  for (const Case& c : std::vector<Case>{{json{{"writable", true}}, true},
                                         {json{{"_success", false}, {"writable", true}}, std::nullopt},
                                         {json{{"_error", "unhandled"}}, std::nullopt},
                                         {json{{"writable", "yes"}}, false},
                                         {json::object(), false}}) {
    host.reply("/File.IsWritableFile", c.reply);
    EXPECT_EQ(await(window->isWritableFile("/a.pdf")), c.writable) << c.reply;
  }
}

TEST_F(WindowServicesTest, OpenPanelSendsItsOptionsAndReadsThePaths) {
  host.reply("/OpenPanel.Open", json{{"items", {"/a.pdf", "/b.pdf"}}});
  // The one false among the options is the third value and must arrive as canChooseDirectories, so
  // swapping it with a neighbour would show in the comparison below.
  auto chosen = window->showOpenPanel({{"pdf"}, true, false, true});
  EXPECT_EQ(await(chosen), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
  EXPECT_EQ(request("/OpenPanel.Open"), (json{{"_name", "/OpenPanel.Open"},
                                              {"allowedFileTypes", {"pdf"}},
                                              {"allowsMultipleSelection", true},
                                              {"canChooseDirectories", false},
                                              {"canChooseFiles", true}}));

  // An empty list and a reply without "items" both count as a cancelled panel and give an empty
  // vector.
  for (json cancelled : {json{{"items", json::array()}}, json::object()}) {
    host.reply("/OpenPanel.Open", cancelled);
    EXPECT_TRUE(await(window->showOpenPanel()).empty()) << cancelled;
  }
  // A single string in place of the list is a malformed reply, not a cancel, so the future fails.
  host.reply("/OpenPanel.Open", json{{"items", "/a.pdf"}});
  EXPECT_THROW(await(window->showOpenPanel()), TypeError);
}

TEST_F(WindowServicesTest, SavePanelSendsOnlyTheGivenKeys) {
  // An empty list of paths reads as no choice. As the whole message is compared below, it also
  // shows that "dir" and "nameField" are left out when not given, rather than sent as null.
  host.reply("/SavePanel.Open", json{{"items", json::array()}});
  EXPECT_EQ(await(window->showSavePanel({"pdf"})), std::nullopt);
  EXPECT_EQ(request("/SavePanel.Open"), (json{{"_name", "/SavePanel.Open"}, {"allowedFileTypes", {"pdf"}}}));

  // The first panel request is still recorded, and request() expects exactly one of that name.
  host.clearReceived();
  host.reply("/SavePanel.Open", json{{"items", {"/out/b.pdf"}}});
  EXPECT_EQ(await(window->showSavePanel({"pdf"}, "/out", "b.pdf")), "/out/b.pdf");
  EXPECT_EQ(request("/SavePanel.Open")["dir"], "/out");
  EXPECT_EQ(request("/SavePanel.Open")["nameField"], "b.pdf");

  host.reply("/SavePanel.Open", json::object());
  EXPECT_EQ(await(window->showSavePanel({})), std::nullopt);

  // A host that cannot show the panel is no cancel by the user.
  for (const json& reply : {json{{"_success", false}, {"error", "not available"}}, json{{"_error", "unhandled"}}}) {
    host.reply("/SavePanel.Open", reply);
    // The future is kept and asked for its error, since await() would throw out of the test here.
    ui::Future<std::optional<std::string>> failed = window->showSavePanel({"pdf"});
    loop.runUntilIdle();
    EXPECT_TRUE(failed.hasError()) << reply;
  }
}

TEST_F(WindowServicesTest, ClipboardReadKeepsTheMapsInOrder) {
  json text{{"format", "text"}, {"data", "hi"}};
  json image{{"format", "image/*"}};
  // The entry "junk" is no map and is dropped; the two maps around it keep their order.
  host.reply("/Clipboard.Read", json{{"data", {text, "junk", image}}});
  EXPECT_EQ(await(window->readClipboard(true)), (std::vector<json>{text, image}));
  EXPECT_EQ(request("/Clipboard.Read")["formatsOnly"], true);
  EXPECT_FALSE(await(window->isClipboardEmpty()));

  // Here a "data" of the wrong type reads as an empty clipboard, whereas the open panel treats
  // wrongly typed "items" as an error.
  host.reply("/Clipboard.Read", json{{"data", "none"}});
  EXPECT_TRUE(await(window->readClipboard(false)).empty());
  EXPECT_TRUE(await(window->isClipboardEmpty()));
}

TEST_F(WindowServicesTest, ConnectionsAreMadeFromParameterText) {
  host.reply("/Connection.Create", json{{"connectionId", 12}});
  EXPECT_EQ(await(window->createConnection(0, json{{"url", "/a.pdf"}})), 12);
  json sent = request("/Connection.Create");
  EXPECT_EQ(sent["connectionType"], 0);
  // The parameters travel as one string of JSON text, not as a nested object, so the comparison is
  // with the serialised form.
  EXPECT_EQ(sent["params"], "{\"url\":\"/a.pdf\"}");

  host.reply("/Connection.Create", json{{"_success", false}, {"error", "engine gone"}});
  EXPECT_THROW(await(window->createConnection(1, json::object())), TypeError);
}

class SnapshotTest : public WindowServicesTest {
 protected:
  // The snapshot is read off the loop thread; the loop takes its result.
  std::optional<std::vector<std::uint8_t>> take() {
    auto snapshot = window->takeSnapshot();
    // The deadline is fixed once, before the loop, so all waits together share the 60 seconds and
    // a snapshot that never finishes cannot hang the test run.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Running the loop until idle is not enough, because the result is posted from another thread
    // and may come later. Each round runs what is due, then blocks until a new task is due or the
    // deadline makes the wait return false.
    for (loop.runUntilIdle(); !snapshot.isCompleted() && loop.waitForDueTask(hang);) loop.runUntilIdle();
    return snapshot.value();
  }

  // This must stay declared before the scope below: members are built in order and destroyed in
  // reverse, so the folder's path is ready for the scope and the folder outlives it.
  testing::ScratchFolder scratch;
  // The snapshot's file is written to the application's temporary folder.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
};

TEST_F(SnapshotTest, ReadsThePictureAndRemovesItsFile) {
  std::string path;
  host.reply("/Window.TakeSnapshot", [&](const json& request) {
    path = request["path"];
    // The temporary stream is destroyed at the end of this statement, so the four bytes are
    // flushed and the file is closed before the reply goes back to the window.
    std::ofstream(path, std::ios::binary) << "JPEG";
    return json::object();
  });
  EXPECT_EQ(take(), (std::vector<std::uint8_t>{'J', 'P', 'E', 'G'}));
  EXPECT_TRUE(path.starts_with(temporaryFolder().string()));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(request("/Window.TakeSnapshot")["quality"], 0.4);

  host.clearReceived();
  host.reply("/Window.TakeSnapshot", [&](const json& request) {
    path = request["path"];
    return json{{"_success", false}};
  });
  // The request then carries quality 0.2, where the first one, at the fixture's own pixel ratio,
  // carried 0.4. The reported failure gives no picture instead of an error.
  platform->pixelRatio = 1.25;
  EXPECT_EQ(take(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the reserved name is not left behind";
  EXPECT_EQ(request("/Window.TakeSnapshot")["quality"], 0.2);
}

// A menu of an item whose intent is "PrefsIntent" and of two plain choices,
// "" and "Helvetica".
class PrefsMenu : public NativeMenu {
 public:
  json packMenu(bool isContextMenu) const override {
    json items{{{"label", "Prefs"}, {"intent", "PrefsIntent"}},
               {{"label", "None"}, {"intent", ""}},
               {{"label", "Helvetica"}, {"intent", "Helvetica"}}};
    return json{{"strId", ""}, {"label", "menu"}, {"items", std::move(items)}, {"isContextMenu", isContextMenu}};
  }
  // Only "PrefsIntent" leads to an intent. The other two names give null, and the popup test
  // expects them back as plain text.
  IntentPtr findIntent(std::string_view name) const override {
    return name == "PrefsIntent" ? std::make_shared<testing::NamedIntent>("PrefsIntent") : nullptr;
  }
};

TEST_F(WindowServicesTest, PopupMenuSendsTheAnchorBelowAndRunsTheChoice) {
  auto menu = std::make_shared<PrefsMenu>();
  // This made-up address only serves as an identity: the test compares it with the context of the
  // dispatched command.
  auto context = reinterpret_cast<ui::BuildContext*>(0x10);
  auto popup = [&](json reply, IntentActions actions = {}) {
    host.clearReceived();
    host.reply("/PopupMenu", std::move(reply));
    return await(window->popupNativeMenu(context, {10, 20}, menu, std::move(actions)));
  };

  // A reply without "intent" means that nothing was chosen, which must stay distinct from the
  // choice whose name is the empty string, tested a few lines down.
  EXPECT_EQ(popup(json::object()), std::nullopt);
  // The anchor {10, 20} arrives as {10, 28}: the x value is kept and the menu opens 8 lower.
  EXPECT_EQ(request("/PopupMenu"), (json{{"_name", "/PopupMenu"},
                                         {"menu", menu->packMenu(true)},
                                         {"position", {10.0, 28.0}}}));
  EXPECT_EQ(popup(json{{"intent", ""}}), "") << "a plain name comes back as it is";
  EXPECT_EQ(popup(json{{"intent", "Helvetica"}}), "Helvetica");

  std::vector<std::string> ran;
  // An action given under the intent's name takes the choice, and the caller then gets no value,
  // because the choice has already been carried out.
  IntentActions actions{{"PrefsIntent", [&](const IntentPtr& intent) { ran.push_back(intent->typeName()); }}};
  EXPECT_EQ(popup(json{{"intent", "PrefsIntent"}}, actions), std::nullopt);
  EXPECT_EQ(ran, std::vector<std::string>{"PrefsIntent"});

  // Without a matching action the intent goes to the command dispatcher, which needs the root
  // context. Until one is set, the choice is dropped without an error.
  EXPECT_EQ(popup(json{{"intent", "PrefsIntent"}}), std::nullopt);
  EXPECT_TRUE(commands->dispatched.empty()) << "no root context yet";
  window->setRootContext(context);
  popup(json{{"intent", "PrefsIntent"}});
  ASSERT_EQ(commands->dispatched.size(), 1u);
  EXPECT_EQ(commands->dispatched[0], std::make_pair(std::string("PrefsIntent"), context));

  host.reply("/PopupMenu", json{{"intent", 3}});
  EXPECT_THROW(await(window->popupNativeMenu(context, {}, menu)), TypeError);
}

TEST_F(WindowServicesTest, AMenuInARightToLeftLanguageIsLaidOutFromTheRight) {
  auto menu = std::make_shared<PrefsMenu>();
  const struct {
    const char* language;
    bool rightToLeft;
  } cases[] = {{"ar", true}, {"he", true}, {"de", false}};
  for (const auto& [language, rightToLeft] : cases) {
    window->localeNotifier().setValue(ui::Locale(language));
    host.clearReceived();
    host.reply("/PopupMenu", json::object());
    await(window->popupNativeMenu(nullptr, {0, 0}, menu));
    const json shown = request("/PopupMenu")["menu"];
    // The default of false lets a menu without the key count as left to right. The key is then
    // erased so that the rest can be compared with the unchanged packed menu.
    EXPECT_EQ(shown.value("rightToLeft", false), rightToLeft) << language;
    json withoutDirection = shown;
    withoutDirection.erase("rightToLeft");
    EXPECT_EQ(withoutDirection, menu->packMenu(true)) << language;
  }
  window->localeNotifier().setValue(std::nullopt);
}

TEST_F(WindowServicesTest, PopupMenuRunsOnlyAnEnabledItemOfTheMenu) {
  auto intent = [](const char* name) { return std::make_shared<testing::NamedIntent>(name); };
  // Two items share one intent name, and the disabled one comes first in the menu. The lookup must
  // go on past it and run the intent object of the enabled item.
  const IntentPtr disabledSave = intent("SaveIntent"), enabledSave = intent("SaveIntent");
  auto submenu = std::make_shared<const NativeMenuData>(
      "", std::vector<NativeMenuItemData>{{.label = "Zoom", .intent = intent("ZoomIntent"), .enabled = false},
                                          {.label = "Fit", .intent = intent("FitIntent")}});
  auto menu = std::make_shared<const NativeMenuData>(
      "", std::vector<NativeMenuItemData>{
              {.label = "About", .intent = intent("AboutIntent"), .enabled = false},
              {.label = "Save", .intent = disabledSave, .enabled = false},
              {.label = "Save", .intent = enabledSave},
              {.label = "Courier", .intentName = "Courier", .enabled = false},
              {.label = "Helvetica", .intentName = "Helvetica"},
              {.submenu = submenu},
          });
  auto context = reinterpret_cast<ui::BuildContext*>(0x10);

  struct Case {
    const char* chosen;
    std::optional<std::string> returned;
    bool runs;
  };
  const std::vector<Case> cases{
      {"AboutIntent", std::nullopt, false},  // disabled
      {"ZoomIntent", std::nullopt, false},   // disabled, in the submenu
      {"CloseIntent", std::nullopt, false},  // in no item
      {"Courier", std::nullopt, false},      // a disabled plain choice
      {"Helvetica", "Helvetica", false},
      {"FitIntent", std::nullopt, true},
      {"SaveIntent", std::nullopt, true},
  };
  for (const Case& c : cases) {
    std::vector<IntentPtr> ran;
    // The action is registered for the chosen name in every case, so an empty list proves that the
    // item's state held it back, not a missing action. "Helvetica" does not run either, as its
    // item has only a name and no intent.
    IntentActions actions{{c.chosen, [&](const IntentPtr& chosen) { ran.push_back(chosen); }}};
    host.reply("/PopupMenu", json{{"intent", c.chosen}});
    EXPECT_EQ(await(window->popupNativeMenu(context, {}, menu, std::move(actions))), c.returned) << c.chosen;
    EXPECT_EQ(ran.size(), c.runs ? 1u : 0u) << c.chosen;
    if (!ran.empty() && std::string(c.chosen) == "SaveIntent") EXPECT_EQ(ran[0], enabledSave);
  }
}

// On a closed channel even the save panel gives no value, while a host that refuses the panel
// makes that same call fail.
TEST_F(WindowServicesTest, RequestsOnAClosedChannelGiveNeutralResults) {
  ui::unawaited(window->channel().close());
  loop.runUntilIdle();
  EXPECT_EQ(await(window->isWritableFile("/a.pdf")), std::nullopt);
  EXPECT_TRUE(await(window->showOpenPanel()).empty());
  EXPECT_EQ(await(window->showSavePanel({})), std::nullopt);
  EXPECT_TRUE(await(window->isClipboardEmpty()));
  EXPECT_TRUE(await(window->send("/Window.Zoom"))->isEmpty());
}

}  // namespace
}  // namespace folivra
