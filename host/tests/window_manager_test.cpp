/*
 * Tests where a window is placed and how a WindowManager starts, adds and ends its window objects.
 * The placement tests build a PlacementRequest with small helpers and compare the result of
 * PlaceWindowRect or Cascade with exact rectangles, or with bounds over many seeds. The manager
 * tests play the application: they send JSON requests through WindowTestHost, let posted work run,
 * then look at the native window, the messages received and the stored files. The order of calls
 * matters: RestoreWindows makes the window, and "/Window.FlutterInit" tells the host that the
 * application runs, which changes how a close or a drop is handled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

// The first screen doubles as the work area for new windows, so the list must not be empty.
PlacementRequest On(std::vector<Rect> screens) {
  PlacementRequest request;
  // Read before the list is moved away on the next line; the other way round, front() would look
  // into a moved-from vector.
  request.workArea = screens.front();
  request.screenWorkAreas = std::move(screens);
  return request;
}

// Takes the request by value and hands it back, so that a case can be written as one nested
// expression around On.
PlacementRequest WithSaved(PlacementRequest request, Rect saved) {
  request.savedRect = saved;
  return request;
}

PlacementRequest WithDefaultSize(PlacementRequest request, Size size) {
  request.defaultSize = size;
  return request;
}

// One row of the placement table: `what` is printed when the row fails, and `placed` is the exact
// rectangle expected.
struct PlacementCase {
  const char* what;
  PlacementRequest request;
  Rect placed;
};

// The cases cover a centred new window, the last window's size, the fallback on small work areas
// and the repair of saved rectangles. No case sets onlyWindow or frontOrigin, so no cascade step
// may show in the results.
TEST(WindowPlacement, PlacesSavedAndNewWindows) {
  const Rect screen{0, 0, 1920, 1040};
  const Rect rightScreen{1920, 0, 1920, 1040};
  // How the expected numbers come about: a 1000 by 800 window on 1920 by 1040 is centred at ((1920
  // - 1000) / 2, (1040 - 800) / 2) = (460, 120). A height of 900 is cut to 832, four fifths of
  // 1040, which gives y = 104. Beside the panel the offset of the work area is added: 64 + 428 =
  // 492 and 27 + 106.5 = 133.5. A saved 1200 wide window that lies too far right ends at 1920 -
  // 1200 = 720.
  const PlacementCase cases[] = {
      {"first start", On({screen}), {460, 120, 1000, 800}},
      {"size of the last window", WithDefaultSize(On({screen}), {1400, 900}), {260, 104, 1400, 832}},
      {"a default size that is not positive", WithDefaultSize(On({screen}), {0, 900}), {460, 120, 1000, 800}},
      // Below 1000 by 750 the clamped size is under 800 by 600 and the window
      // falls back to 1000 by 800 at (200, 100), then fits the work area.
      {"a small work area", On({{0, 0, 1280, 680}}), {200, 0, 1000, 680}},
      {"a 1280 by 720 screen", On({{0, 0, 1280, 720}}), {200, 0, 1000, 720}},
      {"a 1366 by 768 screen with a panel", On({{0, 28, 1366, 740}}), {200, 28, 1000, 740}},
      {"a screen smaller than 800 by 600", On({{0, 0, 640, 480}}), {0, 0, 640, 480}},
      {"a saved rectangle too small on a small screen",
       WithSaved(On({{0, 0, 1280, 720}}), {0, 0, 640, 480}),
       {200, 0, 1000, 720}},
      {"a saved rectangle", WithSaved(On({screen}), {100, 50, 1200, 900}), {100, 50, 1200, 900}},
      {"a saved rectangle too small", WithSaved(On({screen}), {0, 0, 640, 480}), {200, 100, 1000, 800}},
      {"a work area beside a panel", On({{64, 27, 1856, 1013}}), {492, 133.5, 1000, 800}},
      {"a fallback inside a moved work area", On({{64, 27, 1280, 680}}), {264, 27, 1000, 680}},
      {"a saved rectangle on another screen",
       WithSaved(On({screen, rightScreen}), {2000, 100, 1200, 900}),
       {2000, 100, 1200, 900}},
      {"a saved rectangle off every screen",
       WithSaved(On({screen}), {5000, -3000, 1200, 900}),
       {720, 0, 1200, 900}},
      // Damaged or foreign rectangles: never larger than the screen they are
      // on, and moved wholly onto the nearest screen unless the top band,
      // where a move starts, can be grabbed.
      {"a huge saved rectangle", WithSaved(On({screen}), {0, 0, 1e10, 1e10}), {0, 0, 1920, 1040}},
      {"larger than its screen",
       WithSaved(On({screen, rightScreen}), {1900, 0, 40000, 40000}),
       {1920, 0, 1920, 1040}},
      // Saved at 1x, restored at 2x on a 1280 by 800 screen: below the
      // minimum, as that is all the screen holds.
      {"larger than a small screen",
       WithSaved(On({{0, 0, 640, 400}}), {100, 50, 1000, 800}),
       {0, 0, 640, 400}},
      {"taller than its screen", WithSaved(On({screen}), {100, 50, 1200, 1200}), {100, 0, 1200, 1040}},
      {"taller than a smaller screen, past its right edge",
       WithSaved(On({{0, 0, 1024, 700}}), {300, 100, 1000, 800}),
       {24, 0, 1000, 700}},
      {"wider than a smaller screen, below its bottom edge",
       WithSaved(On({{0, 0, 1024, 700}}), {0, 300, 1200, 600}),
       {0, 100, 1024, 600}},
      {"far off with a negative origin",
       WithSaved(On({screen}), {-5000, -5000, 1200, 900}),
       {0, 0, 1200, 900}},
      {"absurd coordinates", WithSaved(On({screen}), {1e12, 1e12, 1200, 900}), {720, 140, 1200, 900}},
      {"one pixel on the screen", WithSaved(On({screen}), {1919, 100, 1200, 900}), {720, 100, 1200, 900}},
      {"the top band above the screen", WithSaved(On({screen}), {100, -850, 1200, 900}), {100, 0, 1200, 900}},
      {"partly off the right edge but grabbable",
       WithSaved(On({screen}), {1700, 100, 1200, 900}),
       {1700, 100, 1200, 900}},
  };
  // One generator serves the whole table. The expected rectangles are exact, so a result that came
  // to depend on a random number would show up here.
  Random random(7);
  for (const auto& [what, request, placed] : cases)
    EXPECT_EQ(PlaceWindowRect(request, random), placed) << what;
}

// From a front window near the right edge every try of the cascade ends
// beyond it: the window is moved back onto the work area, keeping its size.
TEST(WindowPlacement, ACascadeThatFoundNoRoomEndsOnTheWorkArea) {
  // The work area is tall enough to keep the default height, as four fifths of 1000 is 800, but
  // leaves only 280 pixels of play sideways.
  const Rect area{0, 0, 1280, 1000};
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    Random random(seed);
    PlacementRequest request = On({area});
    request.onlyWindow = false;
    // With a step of less than 100 either way the left edge stays above 800 and the right edge
    // above 1800, far past 1280. Vertically some steps fit and some do not, since 150 plus 51 or
    // more would pass the lowest possible top of 200.
    request.frontOrigin = Point{900, 150};
    const Rect placed = PlaceWindowRect(request, random);
    // 1280 - 1000: the window is pushed back just far enough to touch the right edge. The top
    // depends on the seed, so the next checks give only its bounds.
    EXPECT_EQ(placed.x, 280) << seed;
    EXPECT_GE(placed.y, 0) << seed;
    EXPECT_LE(placed.y + placed.height, 1000) << seed;
    EXPECT_EQ(placed.width, 1000) << seed;
    EXPECT_EQ(placed.height, 800) << seed;
  }
}

// Each axis moves by at least 20 and by less than 100 pixels, in either direction, which is why
// the distance is compared and not the sign.
TEST(WindowPlacement, CascadesARandomStepFromTheFrontWindow) {
  const Rect area{0, 0, 1920, 1040};
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Random random(seed);
    // The area has room for each possible step: x stays between 360 and 560 where up to 920 fits,
    // and y between 20 and 220 where up to 240 fits. Moving back onto the area therefore cannot
    // hide a wrong step.
    const Point origin = Cascade({460, 120}, {1000, 800}, area, random);
    EXPECT_GE(std::fabs(origin.x - 460), 20) << seed;
    EXPECT_LT(std::fabs(origin.x - 460), 100) << seed;
    EXPECT_GE(std::fabs(origin.y - 120), 20) << seed;
    EXPECT_LT(std::fabs(origin.y - 120), 100) << seed;
  }
  // A window as wide as the work area stays centred along that axis.
  Random random(1);
  // (1920 - 1920) / 2 = 0, although the front window stands at x = 10. There is no room for a step
  // along this axis.
  EXPECT_EQ(Cascade({10, 120}, {1920, 800}, area, random).x, 0);
}

// The manager is declared after the host because it is built from the host's context; members are
// destroyed in reverse, so it also goes first. The fixed seed makes the cascades of a run
// repeatable.
class WindowManagerTest : public ::testing::Test {
 protected:
  WindowTestHost host;
  std::unique_ptr<WindowManager> manager = std::make_unique<WindowManager>(host.context, Random(3));
};

TEST_F(WindowManagerTest, RestoresTheLastSavedWindowWithTheOpenList) {
  host.writeStore("lastWindows", json::parse(R"([
    {"rect": [100, 50, 1200, 900], "flutter": {"tabs": ["first"]}},
    {"rect": [200, 80, 1300, 900], "flutter": {"tabs": ["second"]}}])"));
  // Of the two saved records the last is taken. The list of files is kept until the application
  // asks for it with "/Window.FlutterInit".
  manager->RestoreWindows({"/docs/a.pdf"});

  ASSERT_EQ(manager->Windows().size(), 1u);
  // The single window also owns the channel, so the requests below reach it.
  EXPECT_EQ(manager->ChannelWindow(), manager->Windows()[0].get());
  EXPECT_EQ(host.nativeWindow.currentRect, (Rect{200, 80, 1300, 900}));
  EXPECT_TRUE(host.nativeWindow.visible);

  // The reply joins the saved "flutter" state with what the host adds: the window's index and the
  // files to open.
  const json reply = host.request({{"_name", "/Window.FlutterInit"}});
  EXPECT_EQ(reply["tabs"], json({"second"}));
  EXPECT_EQ(reply["windowIndex"], 0);
  EXPECT_EQ(reply["openURLs"], json({"/docs/a.pdf"}));
}

// There is one native window: whatever the store holds, one window object,
// the last record's when that is an object.
TEST_F(WindowManagerTest, StartsExactlyOneWindowWhateverTheStoreHolds) {
  json thousand = json::array();
  // Each record carries its own index, so the expected state {"tabs": [999]} proves that the last
  // of the thousand was used.
  for (int i = 0; i < 1000; ++i) thousand.push_back({{"flutter", {{"tabs", {i}}}}});
  // Pairs of the stored value and the state the window must start with. An array that ends in the
  // number 1 gives an empty state even though an object stands before it: the manager does not
  // search backwards. One that begins with 1 and ends in an object gives that object's state.
  const std::pair<json, json> cases[] = {
      {nullptr, json::object()},
      {"not an array", json::object()},
      {json::array(), json::object()},
      {json::array({json::object(), 1}), json::object()},
      {json::array({json::object(), json::object()}), json::object()},
      {json::array({1, {{"flutter", {{"tabs", {"b"}}}}}}), json({{"tabs", {"b"}}})},
      {thousand, json({{"tabs", {999}}})},
  };
  for (const auto& [lastWindows, state] : cases) {
    WindowTestHost fresh;
    // A null case stands for a first start, where the store has no such file at all.
    if (!lastWindows.is_null()) fresh.writeStore("lastWindows", lastWindows);
    WindowManager restoring(fresh.context);
    restoring.RestoreWindows({});
    ASSERT_EQ(restoring.Windows().size(), 1u) << lastWindows;
    EXPECT_EQ(restoring.Windows()[0]->SavedState(), state) << lastWindows;
  }
}

TEST_F(WindowManagerTest, StartsOneFreshWindowWithoutUsableSavedWindows) {
  // Pairs of the preferences and the saved windows. In the last pair the saved record is sound,
  // but "startupWithLastWindows" is false, so it must be left aside.
  const std::pair<json, json> cases[] = {
      {json::object(), nullptr},
      {json::object(), "broken"},
      {json::object(), json::array()},
      {json::object(), json::array({json::object(), 1})},
      {{{"startupWithLastWindows", false}}, json::array({{{"flutter", {{"tabs", {1}}}}}})},
  };
  for (const auto& [prefs, lastWindows] : cases) {
    WindowTestHost fresh;
    // Both files have to be in place before RestoreWindows, which decides from them what to start
    // with.
    fresh.writeStore("prefs", prefs);
    if (!lastWindows.is_null()) fresh.writeStore("lastWindows", lastWindows);
    WindowManager restoring(fresh.context);
    restoring.RestoreWindows({});
    ASSERT_EQ(restoring.Windows().size(), 1u) << lastWindows;
    // A fresh window's record has an empty "flutter" object and no "rect" yet, and the window
    // stands where a first start puts it.
    EXPECT_EQ(restoring.Windows()[0]->record, json({{"flutter", json::object()}})) << lastWindows;
    EXPECT_EQ(fresh.nativeWindow.currentRect, (Rect{460, 120, 1000, 800})) << lastWindows;
  }
}

TEST_F(WindowManagerTest, ANewWindowCascadesFromTheFrontWindow) {
  manager->RestoreWindows({});
  host.request({{"_name", "/Window.New"}, {"state", {{"tabs", {"copy"}}}}});
  ASSERT_EQ(manager->Windows().size(), 2u);
  // The first window was centred at x = 460, and the new one is placed relative to it, so the
  // distance is the random step. Both window objects move the same fake native window.
  const double step = std::fabs(host.nativeWindow.currentRect.x - 460);
  EXPECT_GE(step, 20);
  EXPECT_LT(step, 100);
  // The request is now answered by the new window: index 1 and the state handed over in
  // "/Window.New".
  const json reply = host.request({{"_name", "/Window.FlutterInit"}});
  EXPECT_EQ(reply["windowIndex"], 1);
  EXPECT_EQ(reply["tabs"], json({"copy"}));
}

// A window object made by "/Window.New" takes over the channel; when the
// application closes its window, the older object, which can never hear a
// "/Close" of its own, must not keep the program running.
TEST_F(WindowManagerTest, ClosingTheApplicationsWindowEndsEveryWindowObject) {
  int detached = 0;
  // Set before the application asks for a connection, so that the connection made is a fake that
  // counts its detaching in `detached`.
  host.context.makeConnection = [&](Window&) { return std::make_unique<FakeConnection>(1, &detached); };
  manager->RestoreWindows({});
  // Sent while the first window still owns the channel, so the connection belongs to the object
  // that will later be the older one.
  host.request({{"_name", "/Connection.Create"}, {"connectionType", 1}, {"params", "{}"}});
  host.request({{"_name", "/Window.New"}, {"state", {{"tabs", {"copy"}}}}});
  ASSERT_EQ(manager->Windows().size(), 2u);
  host.request({{"_name", "/Window.FlutterInit"}});
  host.request({{"_name", "/Window.SaveAndHide"}, {"state", {{"tabs", {"copy"}}}}});
  // Reaches the newer window alone. That the older one ends too, and lets go of its connection, is
  // what the checks below show.
  host.send(R"({"_name":"/Close","_id":1})", [](std::string) {});
  host.runPosted();

  EXPECT_TRUE(manager->Windows().empty());
  // The older object's connection is let go, as a closing window's is.
  EXPECT_EQ(detached, 1);
  // One shutdown for the program, not one for each window object.
  EXPECT_EQ(host.engineShutdowns, 1);
  // The store keeps a single record, that of the window the application was using; the older
  // object must not add its own.
  const auto kept = json::parse(*host.storeFile("lastWindows"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["flutter"], json({{"tabs", {"copy"}}}));
}

// Full screen twice puts the window back as it was: maximised, or at its rectangle.
TEST_F(WindowManagerTest, FullScreenTwiceRestoresTheWindowAsItWas) {
  manager->RestoreWindows({});
  host.request({{"_name", "/Window.FlutterInit"}});
  const Rect placed = host.nativeWindow.currentRect;
  // The second round goes on from the state the first one left, so a window wrongly left in full
  // screen would also upset the maximised case.
  for (const bool maximized : {false, true}) {
    if (maximized) host.request({{"_name", "/Window.Zoom"}});
    ASSERT_EQ(host.nativeWindow.maximized, maximized);
    host.request({{"_name", "/Window.ToggleFullScreen"}});
    EXPECT_TRUE(host.nativeWindow.fullScreen);
    host.request({{"_name", "/Window.ToggleFullScreen"}});
    EXPECT_FALSE(host.nativeWindow.fullScreen);
    EXPECT_EQ(host.nativeWindow.maximized, maximized);
    // Holds in the maximised round too: neither maximising nor full screen may overwrite the
    // rectangle the window goes back to.
    EXPECT_EQ(host.nativeWindow.currentRect, placed);
  }
}

// The application's side of a whole run: start, save its tabs, close.
TEST_F(WindowManagerTest, ARunEndsWithTheWindowKeptForTheNextStart) {
  manager->RestoreWindows({});
  EXPECT_EQ(host.request({{"_name", "/Window.FlutterInit"}})["windowIndex"], 0);
  host.request({{"_name", "/Window.SaveAndHide"}, {"state", {{"tabs", {{{"url", "a.pdf"}}}}}}});
  // Throws away the messages of the start, so that the check after closing sees what the closing
  // sent.
  host.messages();

  // A second "/Close" that comes before the closing has run does nothing more.
  std::vector<std::string> replies;
  // Uses send() because request() would run the loop and finish the first close before the second
  // is sent.
  for (const char* close : {R"({"_name":"/Close","_id":5})", R"({"_name":"/Close","_id":6})"}) {
    host.send(close, [&](std::string reply) { replies.push_back(reply); });
  }
  host.runPosted();
  EXPECT_EQ(replies, (std::vector<std::string>{"{}", "{}"}));
  // Both requests got their "{}" reply, but the closing is reported once, to the id of the first
  // request.
  EXPECT_EQ(host.messages(), std::vector<json>{json({{"_name", "RE:/Close"}, {"_to", 5}})});
  EXPECT_TRUE(manager->Windows().empty());
  // The closed window must take its handler off the channel, or a later message would reach an
  // object that is gone.
  EXPECT_FALSE(host.messengers.host().hasMessageHandler(kWindowChannel));
  EXPECT_EQ(host.engineShutdowns, 1);
  // The size is stored apart from the window record, so that a new window can start with it even
  // when no saved window is restored.
  EXPECT_EQ(host.storeFile("windowDefaultSize"), "[\n  1000,\n  800\n]");
  // Compares the exact text: two blanks of indent and the keys in sorted order, "flutter" before
  // "rect".
  EXPECT_EQ(
      host.storeFile("lastWindows"),
      "[\n  {\n    \"flutter\": {\n      \"tabs\": [\n        {\n          \"url\": \"a.pdf\"\n        }\n"
      "      ]\n    },\n    \"rect\": [\n      460,\n      120,\n      1000,\n      800\n    ]\n  }\n]");

  // The next start restores the window and hands its state back.
  WindowTestHost next;
  // A second host given the first one's files stands for the next process: nothing but the files
  // is carried over.
  next.files.files = host.files.files;
  WindowManager restoring(next.context);
  restoring.RestoreWindows({});
  EXPECT_EQ(next.nativeWindow.currentRect, (Rect{460, 120, 1000, 800}));
  EXPECT_EQ(next.request({{"_name", "/Window.FlutterInit"}})["tabs"], json({{{"url", "a.pdf"}}}));
}

TEST_F(WindowManagerTest, TheWindowSystemsCloseAsksTheApplication) {
  manager->RestoreWindows({});
  host.request({{"_name", "/Window.FlutterInit"}});
  // Empties the list of messages, so that the next check sees just the answer to the close.
  host.messages();

  // With the application running, the host asks it and closes nothing by itself.
  host.nativeWindow.requestClose();
  EXPECT_EQ(host.messages(), std::vector<json>{json({{"_name", "/Window.OnShouldClose"}})});

  // Terminating takes the same way as the close button: the reply comes at once and the question
  // goes to the application.
  EXPECT_EQ(host.request({{"_name", "/Application.Terminate"}}), json::object());
  EXPECT_EQ(host.messages(), std::vector<json>{json({{"_name", "/Window.OnShouldClose"}})});

  // Neither request ends anything on its own; the window stays until the application sends
  // "/Close".
  EXPECT_EQ(host.loop.quits, 0);
  EXPECT_EQ(manager->Windows().size(), 1u);
}

TEST_F(WindowManagerTest, ACloseBeforeTheApplicationRunsEndsTheProgram) {
  manager->RestoreWindows({});
  host.messages();
  // No "/Window.FlutterInit" has come, so nobody could answer the question whether to close. The
  // host quits at once and stores no window record.
  host.nativeWindow.requestClose();
  EXPECT_EQ(host.loop.quits, 1);
  EXPECT_TRUE(host.messages().empty());
  EXPECT_FALSE(host.storeFile("lastWindows"));
}

// Files dropped before the application runs are refused, so that the desktop
// shows they did not drop, rather than taken and lost.
TEST_F(WindowManagerTest, FilesDraggedOverTheWindowGoToTheApplicationOnceItRuns) {
  manager->RestoreWindows({});
  host.messages();
  // The same drop is tried before and after "/Window.FlutterInit"; the return value tells the
  // desktop whether the files were taken.
  EXPECT_FALSE(host.nativeWindow.dropFiles({"/docs/a.pdf"}, {30, 40}));
  EXPECT_TRUE(host.messages().empty()) << "nobody shows a drag before the application runs";

  host.request({{"_name", "/Window.FlutterInit"}});
  host.messages();
  EXPECT_TRUE(host.nativeWindow.dropFiles({"/docs/a.pdf", "/docs/Größe.pdf"}, {30, 40}));
  // One drop becomes three messages in this order: entered at (30, 40), updated one pixel further
  // right, then performed. The last carries the paths and no position, so the application has to
  // remember where the drag was.
  EXPECT_EQ(host.messages(),
            (std::vector<json>{
                {{"_name", "/InvokeAction"}, {"intent", "DraggingEnteredIntent"}, {"position", {30, 40}}},
                {{"_name", "/InvokeAction"}, {"intent", "DraggingUpdatedIntent"}, {"position", {31, 40}}},
                {{"_name", "/InvokeAction"},
                 {"intent", "PerformDragOperationIntent"},
                 {"urls", {"/docs/a.pdf", "/docs/Größe.pdf"}}},
            }));
}

}  // namespace
}  // namespace gui
