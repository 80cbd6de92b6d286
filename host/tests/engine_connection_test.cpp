/*
 * Drives engine connections from creation to close against a fake engine library and a fake
 * texture registrar, with a test host in place of the window's surroundings. Application requests
 * go in through the host or a "//conn#<id>" channel, while the fake engine emits messages, frames
 * and close calls from the other side. Much of this is queued, so a test emits first, calls
 * runPosted() and then checks what was heard, marked, unregistered or destroyed. The later tests
 * build their own bridge to check its start, its shutdown and the fate of queued tasks, and the
 * last one checks the pixel conversion alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/core/connection_impl.h"
#include "host/core/cursor_names.h"
#include "host/core/engine_bridge.h"
#include "host/core/frame_pixels.h"
#include "host/os/fake/fake_engine_library.h"
#include "host/os/fake/fake_texture_registrar.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

ui::MessageBytes bytesOf(std::string_view text) { return ui::MessageBytes(text.begin(), text.end()); }

// Member order matters: the ports hold references to the host, the engine and the textures, and
// the bridge is built from the ports. Destruction runs the other way, so the manager and the
// bridge go before what they refer to.
class EngineConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is started and the bridge attached to the context before a window exists, so the
    // window's connection requests find both ready.
    ASSERT_TRUE(bridge.Start("icu.dat"));
    bridge.Serve(host.context);
    manager.RestoreWindows({});
    window = manager.ChannelWindow();
    ASSERT_NE(window, nullptr);
  }

  // The params go as text, not as nested JSON, so a test can check that the engine gets them
  // character for character.
  json createConnection(int type, const std::string& params) {
    return host.request({{"_name", "/Connection.Create"}, {"connectionType", type}, {"params", params}});
  }
  // The application's end of a connection channel: what it hears there.
  std::vector<std::string>& listen(const std::string& channel) {
    // The handler keeps a reference to this list. Entries of a std::map stay where they are when
    // others are added, so listening on a second channel leaves the first list valid.
    auto& heard = heardOn[channel];
    host.messengers.application().setMessageHandler(channel,
                                                    [&heard](ui::MessageBytes message, ui::BinaryReply) {
                                                      heard.emplace_back(message.begin(), message.end());
                                                    });
    return heard;
  }
  // Sends as the application does; gives the direct reply.
  std::optional<ui::MessageBytes> sendFromApp(const std::string& channel, std::string_view text) {
    // Stays without a value when no reply comes, which tells a missing reply from an empty one.
    std::optional<ui::MessageBytes> reply;
    host.messengers.application().send(channel, bytesOf(text),
                                       [&](ui::MessageBytes bytes) { reply = bytes; });
    // Runs the queued work before returning, so callers can check at once what the engine
    // received.
    host.runPosted();
    return reply;
  }

  WindowTestHost host;
  FakeEngineLibrary engine;
  FakeTextureRegistrar textures;
  ConnectionPorts ports{engine, host.messengers.host(), textures, host.cursor, host.mainThread};
  EngineBridge bridge{ports};
  WindowManager manager{host.context};
  Window* window = nullptr;
  std::map<std::string, std::vector<std::string>> heardOn;
};

// Ids count from 1 over both types, while the fake engine lists its connections from 0: "//conn#2"
// belongs to engine.connections[1].
TEST_F(EngineConnectionTest, EitherTypeGetsATextureAndAChannelThatRelaysBytesUnchanged) {
  EXPECT_EQ(createConnection(0, R"({"isDark":false,"url":"/tmp/a.pdf"})"), json({{"connectionId", 1}}));
  EXPECT_EQ(createConnection(1, "{}"), json({{"connectionId", 2}}));
  ASSERT_EQ(engine.connections.size(), 2u);
  EXPECT_EQ(engine.connections[0].type, 0);
  EXPECT_EQ(engine.connections[0].params, R"({"isDark":false,"url":"/tmp/a.pdf"})");
  EXPECT_EQ(engine.connections[1].type, 1);
  EXPECT_EQ(textures.registered.size(), 2u);

  auto& heard = listen("//conn#2");
  // The text holds UTF-8 bytes beyond ASCII to show that nothing is re-encoded. The literal is
  // split before the "e" because a hex escape takes in every hex digit that follows it.
  const std::string request =
      "{\"_name\":\"/Merge\",\"_id\":7,\"t\":\"Gr\xC3\xB6\xC3\x9F"
      "e\"}";
  // Sends get an empty direct reply: no bytes, never engine data.
  EXPECT_EQ(sendFromApp("//conn#2", request), ui::MessageBytes());
  EXPECT_EQ(engine.connections[1].received, std::vector<std::string>{request});
  EXPECT_TRUE(engine.connections[0].received.empty());

  engine.emitMessage(1, R"({"_name":"RE:/Merge","_to":7})");
  // An empty message is relayed as an empty one, not swallowed.
  engine.emitMessage(1, "");
  host.runPosted();
  EXPECT_EQ(heard, (std::vector<std::string>{R"({"_name":"RE:/Merge","_to":7})", ""}));
}

TEST_F(EngineConnectionTest, AConnectionTheEngineCannotMakeFailsAndRegistersNothing) {
  engine.createSucceeds = false;
  const json reply = createConnection(7, "not an object");
  // The default is true, so a reply that lacks "_success" fails this check.
  EXPECT_EQ(reply.value("_success", true), false);
  EXPECT_TRUE(reply.at("error").is_string());
  EXPECT_TRUE(window->connections.empty());
  EXPECT_TRUE(textures.registered.empty());
  // Neither the channel of the first id nor one named after -1 may be left with a handler.
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#1"));
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#-1"));
}

// Closing has two steps: the close request makes the host call the engine's close once, and only
// the closed call removes the connection, its channel and its texture.
TEST_F(EngineConnectionTest, AfterTheEnginesCloseRequestMessagesAreDroppedUntilItHasClosed) {
  createConnection(0, "{}");
  auto& heard = listen("//conn#1");
  // Emitted before the close request, so this message still arrives; it is the one counted below.
  engine.emitMessage(0, R"({"_name":"RE:/Close","_to":3,"_success":true})");
  engine.emitCloseRequest(0);
  // A repeated request must not lead to a second close call.
  engine.emitCloseRequest(0);
  host.runPosted();
  EXPECT_EQ(engine.connections[0].closeCalls, 1);
  EXPECT_EQ(heard.size(), 1u);

  // Between the two steps the application still gets its empty direct reply, but the message goes
  // no further.
  EXPECT_EQ(sendFromApp("//conn#1", R"({"_name":"/Input","_id":4})"), ui::MessageBytes());
  EXPECT_TRUE(engine.connections[0].received.empty());

  engine.emitClosed(0);
  host.runPosted();
  EXPECT_TRUE(window->connections.empty());
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#1"));
  EXPECT_EQ(textures.unregistered, std::vector<std::int64_t>{1});

  // Nothing follows from the engine's late calls through the old table.
  engine.emitMessage(0, R"({"_name":"late"})");
  engine.emitCloseRequest(0);
  engine.emitClosed(0);
  engine.emitFrame(0, engine.makeFrame(1, 1, 4, {1, 2, 3, 4}, R"({"_name":"/Frame"})"));
  host.runPosted();
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(engine.connections[0].closeCalls, 1);
  EXPECT_EQ(engine.framesDestroyed, 1);  // an orphan's frame is freed, not kept
}

// Discarding differs from closing: channels and textures go at once, and the engine's close is not
// called, as the zero closeCalls show.
TEST_F(EngineConnectionTest, ANewRunOrAClosingWindowDiscardsItsConnectionsWithoutClosingThem) {
  createConnection(0, "{}");
  createConnection(1, "{}");
  auto& heard = listen("//conn#1");
  // A second start request from the application stands for the new run, and both connections of
  // the earlier one go with it.
  host.request({{"_name", "/Window.FlutterInit"}});
  EXPECT_TRUE(window->connections.empty());
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#1"));
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#2"));
  EXPECT_EQ(textures.unregistered, (std::vector<std::int64_t>{1, 2}));

  engine.emitMessage(0, R"({"_name":"late"})");
  engine.emitClosed(0);
  host.runPosted();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(engine.connections[0].closeCalls, 0);

  // Ids are not used again after a discard: this third connection gets 3, although 1 and 2 are
  // gone.
  createConnection(0, "{}");
  host.request({{"_name", "/Close"}, {"_id", 1}});
  host.runPosted();
  EXPECT_FALSE(host.messengers.host().hasMessageHandler("//conn#3"));
  EXPECT_EQ(textures.unregistered, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(engine.connections[2].closeCalls, 0);
}

TEST_F(EngineConnectionTest, FramesAreMarkedThenAnnouncedWithTheirMetricsUnchanged) {
  createConnection(0, "{}");
  auto& heard = listen("//conn#1");

  // Without a frame to show, an empty one changes nothing.
  engine.emitFrame(0, engine.makeFrame(1, 1, 4, {1, 2, 3, 4}, ""));
  host.runPosted();
  EXPECT_TRUE(textures.marked.empty());
  EXPECT_EQ(textures.copy(1), nullptr);

  const std::string metrics = R"({"_name":"/Frame","pixelRatio":2.0,"zoom":1.25,"x":-37.5,"y":812.0})";
  // The texture is marked when the frame arrives; "/Frame" follows from a later task.
  ZELKCallbacks* table = engine.connections[0].callbacks;
  // Calls the table directly on this thread, so the mark can be checked before runPosted() lets
  // the announcement through.
  table->onFrame(table->context, engine.makeFrame(1, 1, 4, {1, 2, 3, 4}, metrics));
  EXPECT_EQ(textures.marked, std::vector<std::int64_t>{1});
  EXPECT_TRUE(heard.empty());
  host.runPosted();
  EXPECT_EQ(heard, std::vector<std::string>{metrics});

  engine.emitFrame(0, engine.makeFrame(1, 1, 4, {10, 20, 30, 40}, "{\"_name\":\"/Frame\"}"));
  host.runPosted();
  EXPECT_EQ(heard, (std::vector<std::string>{metrics, "{\"_name\":\"/Frame\"}"}));
  // The count is 1 although three frames came: the first, empty one was not taken over, the second
  // was replaced, and the third is still shown.
  EXPECT_EQ(engine.framesDestroyed, 1);  // the newer frame replaced the older

  const PixelBufferView* view = textures.copy(1);
  ASSERT_NE(view, nullptr);
  // The first and third bytes change places and the fourth stays: 10, 20, 30, 40 becomes 30, 20,
  // 10, 40.
  EXPECT_EQ(std::vector<std::uint8_t>(view->buffer, view->buffer + 4),
            (std::vector<std::uint8_t>{30, 20, 10, 40}));

  // An empty frame after one with metrics shows the kept one again, without "/Frame".
  textures.marked.clear();
  ZELKFrame* empty = engine.makeFrame(1, 1, 4, {0, 0, 0, 0}, "");
  engine.emitFrame(0, empty);
  host.runPosted();
  EXPECT_EQ(textures.marked, std::vector<std::int64_t>{1});
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(engine.framesDestroyed, 1);  // the empty frame stays the engine's
}

// All three calls are made before any queued task runs, so the announcement, which waits for a
// later task, comes up when the connection is already closed.
TEST_F(EngineConnectionTest, AFrameAnnouncedAfterItsConnectionClosedIsNotSent) {
  createConnection(0, "{}");
  auto& heard = listen("//conn#1");
  engine.emitFrame(0, engine.makeFrame(1, 1, 4, {1, 2, 3, 4}, R"({"_name":"/Frame"})"));
  engine.emitCloseRequest(0);
  engine.emitClosed(0);
  host.runPosted();
  EXPECT_TRUE(heard.empty());
}

TEST_F(EngineConnectionTest, TheTextureOutlivesItsConnectionUntilTheToolkitLetsGo) {
  createConnection(0, "{}");
  // Two pixels in one row of 8 bytes. The second is 5, 6, 7, 8 and is swapped to 7, 6, 5, 8, hence
  // the 7 at index 4 below.
  engine.emitFrame(0, engine.makeFrame(2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, R"({"_name":"/Frame"})"));
  host.runPosted();
  host.request({{"_name", "/Window.FlutterInit"}});
  ASSERT_TRUE(window->connections.empty());

  // A raster thread that was already drawing still finds the picture.
  const PixelBufferView* view = textures.copy(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width, 2u);
  EXPECT_EQ(view->buffer[4], 7);
  EXPECT_EQ(engine.framesDestroyed, 0);

  // Until the registrar confirms the unregistration the frame must live, since a raster thread may
  // be reading it; only now is it destroyed.
  textures.completeUnregistrations();
  EXPECT_EQ(engine.framesDestroyed, 1);
}

// Names must match exactly, including case and spaces: "Hand" and "hand " both fall back to the
// arrow, as does an empty name.
TEST_F(EngineConnectionTest, TheEnginesCursorNamesBecomeCursors) {
  const std::pair<const char*, CursorShape> cases[] = {
      {"pointer", CursorShape::hand},
      {"hand", CursorShape::hand},
      {"Hand", CursorShape::arrow},
      {"text", CursorShape::ibeam},
      {"ibeam", CursorShape::ibeam},
      {"crosshair", CursorShape::cross},
      {"wait", CursorShape::wait},
      {"resizeLeftRight", CursorShape::resizeLeftRight},
      {"resizeUpDown", CursorShape::resizeUpDown},
      {"resizeUpLeftDownRight", CursorShape::resizeUpLeftDownRight},
      {"resizeUpRightDownLeft", CursorShape::resizeUpRightDownLeft},
      {"move", CursorShape::move},
      {"hand ", CursorShape::arrow},
      {"", CursorShape::arrow},
  };
  for (const auto& [name, shape] : cases) EXPECT_EQ(CursorShapeForName(name), shape) << name;

  createConnection(0, "{}");
  engine.emitCursor(0, "ibeam");
  host.runPosted();
  EXPECT_EQ(host.cursor.shapes, std::vector<CursorShape>{CursorShape::ibeam});
}

TEST_F(EngineConnectionTest, TheEngineStartsWithThePosterAndShutsDownAfterTheLastWindow) {
  // The poster has to be handed over before the start, so that the engine can post tasks from its
  // first moment.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"poster", "start"}));
  EXPECT_EQ(engine.icuDataPath, "icu.dat");

  // The preference is stored before the start request, and the engine's "testing" call is then the
  // latest one after it.
  host.writeStore("prefs", {{"testing", 1}});
  host.request({{"_name", "/Window.FlutterInit"}});
  EXPECT_EQ(engine.calls.back(), "testing");

  host.request({{"_name", "/Close"}, {"_id", 1}});
  host.runPosted();
  EXPECT_EQ(engine.calls.back(), "shutdown");
  // Closing the last window only asks the engine to shut down. The loop keeps running until the
  // engine reports that it is done, and then quits exactly once.
  EXPECT_EQ(host.loop.quits, 0);
  engine.shutdownDone();
  EXPECT_EQ(host.loop.quits, 1);
}

using EngineConnectionDeathTest = EngineConnectionTest;

// GoogleTest runs suites whose names end in "DeathTest" before the others, which the alias makes
// use of.
TEST_F(EngineConnectionDeathTest, FramesAndClosesOffTheMainThreadEndTheProcess) {
  createConnection(0, "{}");
  ZELKCallbacks* table = engine.connections[0].callbacks;
  ZELKFrame* frame = engine.makeFrame(1, 1, 4, {1, 2, 3, 4}, R"({"_name":"/Frame"})");
  // The thread starts inside the checked statement, so it runs in the child process that dies. The
  // parent's table and frame stay untouched and serve the second check too.
  EXPECT_DEATH(std::thread([&] { table->onFrame(table->context, frame); }).join(), "");
  EXPECT_DEATH(std::thread([&] { table->onClosed(table->context); }).join(), "");
}

// Everything is built inside the checked statement, so the parent process keeps no host, engine or
// bridge. The empty pattern accepts whatever the dying process prints.
TEST(EngineBridgeDeathTest, StartingOrStoppingTwiceEndsTheProcess) {
  EXPECT_DEATH(
      {
        WindowTestHost host;
        FakeEngineLibrary engine;
        FakeTextureRegistrar textures;
        EngineBridge bridge({engine, host.messengers.host(), textures, host.cursor, host.mainThread});
        bridge.Start("");
        bridge.Start("");
      },
      "");
  EXPECT_DEATH(
      {
        WindowTestHost host;
        FakeEngineLibrary engine;
        FakeTextureRegistrar textures;
        EngineBridge bridge({engine, host.messengers.host(), textures, host.cursor, host.mainThread});
        bridge.Shutdown({});
        bridge.Shutdown({});
      },
      "");
}

TEST(EngineBridgeTest, StartDocumentsArePreparedOnARunningEngineOnlyAndAFewAtMost) {
  const std::vector<std::string> paths{"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf", "/e.pdf"};
  // Both cases record "poster" and "start", since a failed start was still tried; only a
  // successful one is followed by prepare calls.
  for (const bool startSucceeds : {true, false}) {
    SCOPED_TRACE(startSucceeds ? "started" : "the engine did not start");
    WindowTestHost host;
    FakeEngineLibrary engine;
    engine.startSucceeds = startSucceeds;
    FakeTextureRegistrar textures;
    EngineBridge bridge({engine, host.messengers.host(), textures, host.cursor, host.mainThread});
    bridge.PrepareDocuments(paths);  // before the start: nothing to prepare with
    bridge.Start("");
    bridge.PrepareDocuments(paths);
    std::vector<std::string> expected{"poster", "start"};
    // Five paths are given and four prepared, in the given order: "/e.pdf" is over the limit.
    // Nothing from the call before the start turns up later.
    if (startSucceeds) expected.insert(expected.end(), {"prepare /a.pdf", "prepare /b.pdf", "prepare /c.pdf", "prepare /d.pdf"});
    EXPECT_EQ(engine.calls, expected);
  }
}

TEST(EngineBridgeTest, TasksThatNeverRunAreDroppedSoTheEngineFreesThem) {
  FakeEngineLibrary engine;
  FakeTextureRegistrar textures;
  // Held by pointers so that the test can end the bridge and the host at chosen moments. The
  // engine and the textures are declared earlier and outlive both.
  auto host = std::make_unique<WindowTestHost>();
  auto bridge = std::make_unique<EngineBridge>(
      ConnectionPorts{engine, host->messengers.host(), textures, host->cursor, host->mainThread});
  ASSERT_TRUE(bridge->Start(""));
  std::vector<std::string> delivered;
  // A hand-made table stands in for a connection: the callback needs no captures because the list
  // reaches it through the context pointer.
  ZELKCallbacks table{};
  table.context = &delivered;
  table.onMessage = [](void* context, const char* bytes, size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, length);
  };
  engine.createConnection(0, "{}", &table);
  engine.emitMessage(0, "runs");
  host->runPosted();
  engine.emitMessage(0, "still queued when the loop ends");
  engine.emitMessage(0, "queued too");

  // A quit at once: the bridge goes, then the loop, with the engine still busy.
  bridge.reset();
  engine.emitMessage(0, "posted after the bridge went");
  // Two tasks are still queued in the host. The one counted here was posted after the bridge went
  // and is dropped at once instead of joining them.
  EXPECT_EQ(*engine.tasksDropped, 1);
  host.reset();
  // Ending the host drops the two queued tasks unrun, making 1 + 2 = 3, and the list still holds
  // "runs" alone.
  EXPECT_EQ(*engine.tasksDropped, 3);
  EXPECT_EQ(delivered, std::vector<std::string>{"runs"});
}

TEST(FramePixelsTest, RowsArePackedAndSwappedIntoAReusedBuffer) {
  // Three pixels a row and a stride of 16: the last 4 bytes of each row are padding.
  std::vector<std::uint8_t> source;
  for (int row = 0; row < 2; ++row) {
    for (int pixel = 0; pixel < 3; ++pixel) {
      // Gives every byte but the alpha a place of its own: row 1, pixel 2 starts at 120, so 120,
      // 121, 122, 255 must come out as 122, 121, 120, 255.
      const auto base = static_cast<std::uint8_t>(row * 100 + pixel * 10);
      source.insert(source.end(),
                    {base, static_cast<std::uint8_t>(base + 1), static_cast<std::uint8_t>(base + 2), 255});
    }
    // The padding has a value found nowhere in the pixels, so a copy that took it along would fail
    // the comparison.
    source.insert(source.end(), {9, 9, 9, 9});
  }
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(ConvertToRgba({3, 2, 16, source.data()}, out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{2,   1,   0,   255, 12,  11,  10,  255, 22,  21,  20,  255,
                                            102, 101, 100, 255, 112, 111, 110, 255, 122, 121, 120, 255}));

  // A second picture of the same size must be written into the same storage, without a new
  // allocation.
  const std::uint8_t* reused = out.data();
  ASSERT_TRUE(ConvertToRgba({3, 2, 16, source.data()}, out));
  EXPECT_EQ(out.data(), reused);
  ASSERT_TRUE(ConvertToRgba({2, 1, 8, source.data()}, out));
  // The buffer shrinks to the smaller picture: 2 pixels × 1 row × 4 bytes = 8.
  EXPECT_EQ(out.size(), 8u);

  // Pictures that cannot be read leave the buffer as it was.
  const EngineFramePixels unreadable[] = {
      {0, 2, 16, source.data()}, {3, -1, 16, source.data()}, {3, 2, 16, nullptr}, {3, 2, 8, source.data()}};
  for (const auto& pixels : unreadable) {
    EXPECT_FALSE(ConvertToRgba(pixels, out));
    EXPECT_EQ(out.size(), 8u);
  }
}

}  // namespace
}  // namespace gui
