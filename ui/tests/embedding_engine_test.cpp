/*
 * Runs the demo application library inside a real Engine on a Qt window and checks what comes out:
 * channel messages, rendered pixels, window metrics and error texts. Input goes in as Qt events
 * sent to the window, while textures and messages go through the engine's registrar and messenger.
 * Much of the result arrives later on the loop, so the tests wait for a condition through the
 * fixture's helpers before they look at it. The fixture sets up the GUI application and its loop
 * before a test body makes an engine.
 */
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

#include "ui/embedding/engine.h"
#include "ui/foundation/qt_event_loop.h"
#include "ui/material/theme_data.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "ui/foundation/timer.h"
#include "ui/painting/qt_types.h"
#include "test_paths.h"

namespace ui {
namespace {

// The demo application library, which the build puts into the tests' fixtures folder.
std::string demoApplication() {
  return std::string(test_paths::buildDir()) + "/ui/tests/fixtures/ui_demo_application.so";
}

std::string textOf(const MessageBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
MessageBytes bytesOf(const std::string& text) { return MessageBytes(text.begin(), text.end()); }

// The demo application in a real window on the offscreen platform, driven
// by the program's own loop.
class EngineTest : public ::testing::Test {
 protected:
  // A failed creation is recorded with EXPECT_TRUE because gtest's ASSERT macros cannot be used in
  // a function that returns a value. The 320 × 200 size is what the click positions and sampled
  // pixels below are chosen for.
  std::unique_ptr<Engine> makeEngine(std::vector<std::string> arguments = {}) {
    std::string error;
    auto engine = Engine::create({.assetsFolder = "data",
                                  .applicationLibrary = demoApplication(),
                                  .arguments = std::move(arguments),
                                  .width = 320,
                                  .height = 200},
                                 &error);
    EXPECT_TRUE(engine) << error;
    return engine;
  }

  // Runs the loop until `done` holds; a generous deadline keeps a broken
  // test from hanging (it is never reached when things work).
  bool runUntil(const std::function<bool()>& done) {
    bool timedOut = false;
    // Checks the condition from inside the loop every millisecond. Both timers are locals, and
    // dropping a Timer cancels it, so neither can fire into a later wait.
    Timer poll = Timer::periodic(std::chrono::milliseconds(1), [&] {
      if (done()) loop.quit();
    });
    Timer deadline(std::chrono::seconds(20), [&] {
      timedOut = true;
      loop.quit();
    });
    // A condition that already holds skips the loop altogether, so a true result does not mean
    // that pending work has been run.
    if (!done()) loop.run();
    return !timedOut;
  }

  // Runs the loop until the engine has drawn every frame it asked for.
  bool settle(Engine& engine) {
    // Both conditions are needed: a frame still scheduled means that the picture is about to
    // change, and the view must also have a current frame to look at.
    return runUntil([&] {
      return !engine.binding().scheduler().hasScheduledFrame() && engine.binding().renderView().currentFrame();
    });
  }

  // Registers a texture with the host's registrar and hands its id to the demo.
  std::int64_t showTexture(Engine& engine, const PixelBuffer& buffer, int& copies) {
    // The callback holds references to the caller's buffer and counter, so both have to stay alive
    // for as long as the engine may ask for pixels.
    std::int64_t id = engine.textureRegistrar().registerTexture([&](std::size_t, std::size_t) {
      ++copies;
      return &buffer;
    });
    bool delivered = false;
    // The id travels as decimal text. The reply only tells that the message was handled; the copy
    // count tells that a frame really asked for the pixels, so the wait needs both.
    engine.messenger().send("demo/texture", bytesOf(std::to_string(id)), [&](MessageBytes) { delivered = true; });
    EXPECT_TRUE(runUntil([&] { return delivered && copies > 0; }));
    EXPECT_TRUE(settle(engine));
    return id;
  }

  void click(QWindow& window, QPointF position) {
    // Qt reports the buttons held after the event, so the press carries the left button and the
    // release carries none. sendEvent delivers each one before it returns.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, position, window.mapToGlobal(position), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QGuiApplication::sendEvent(&window, &event);
    }
  }

  // The window system first: the loop would make a plain Qt application.
  bool guiReady = (ensureGuiApplication(), true);
  // Members are initialized in the order of their declaration, so this must stay below guiReady.
  QtEventLoop loop;
};

TEST_F(EngineTest, RunsTheApplicationAndCarriesAClickToItsChannel) {
  auto engine = makeEngine();
  std::vector<std::string> events;
  // Registered before the application starts, so that no early message is missed. Each message
  // gets an empty reply.
  engine->messenger().setMessageHandler("demo/events", [&](MessageBytes message, BinaryReply reply) {
    events.push_back(textOf(message));
    reply({});
  });
  std::string error;
  ASSERT_TRUE(engine->runApplication(&error)) << error;
  engine->window()->show();
  ASSERT_TRUE(settle(*engine));

  // The button sits at the top left of the card.
  click(*engine->window(), {40, 40});
  click(*engine->window(), {300, 190});  // outside: nothing
  click(*engine->window(), {40, 40});
  // Three clicks give two messages: the demo's counter goes from 1 to 2 across the click outside.
  ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"pressed 1", "pressed 2"}));
}

TEST_F(EngineTest, DrawsTheLightAndDarkThemes) {
  for (const char* mode : {"--light", "--dark"}) {
    auto engine = makeEngine({mode});
    ASSERT_TRUE(engine->runApplication());
    engine->window()->show();
    // Two RGBA pixels, orange and blue, give the texture box something to show in the saved
    // picture.
    const std::uint8_t pixels[] = {255, 160, 0, 255, 0, 160, 255, 255};
    PixelBuffer buffer{pixels, 2, 1};
    int copies = 0;
    showTexture(*engine, buffer, copies);
    Image frame = engine->renderImage();
    frame.savePng(std::string(test_paths::buildDir()) + "/embedding_demo" + mode + ".png");
    const ThemeData theme = std::string(mode) == "--dark" ? ThemeData::dark() : ThemeData::light();
    // The first point lies near the bottom left corner, outside the card; the second lies on the
    // card, below the button.
    EXPECT_EQ(frame.pixelAt(4, 190), theme.canvasColor) << mode;
    EXPECT_EQ(frame.pixelAt(20, 90), theme.cardColor) << mode;
  }
}

TEST_F(EngineTest, TypesKeysAndInputMethodTextIntoTheFocusedField) {
  auto engine = makeEngine();
  engine->window()->show();
  // Qt's query event is filled in by its receiver while it is being sent, so the answer can be
  // read straight afterwards. No widget is attached yet.
  QInputMethodQueryEvent closed(Qt::ImEnabled);
  QGuiApplication::sendEvent(engine->window(), &closed);
  EXPECT_FALSE(closed.value(Qt::ImEnabled).toBool()) << "no field takes text";

  auto controller = std::make_shared<TextEditingController>();
  // The test attaches its own root widget in place of running the demo. Autofocus gives the field
  // the focus without a click, once the frames have settled.
  engine->binding().attachRootWidget(Center({.child = SizedBox({.width = 200, .child = TextField({
      .controller = controller, .autofocus = true})})}));
  ASSERT_TRUE(settle(*engine));
  QInputMethodQueryEvent open(Qt::ImEnabled);
  QGuiApplication::sendEvent(engine->window(), &open);
  EXPECT_TRUE(open.value(Qt::ImEnabled).toBool());

  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QGuiApplication::sendEvent(engine->window(), &a);
  QInputMethodEvent composed;
  // Committed text comes with no key event, as from an input method, and must land after the "a"
  // that the key typed.
  composed.setCommitString("é");
  QGuiApplication::sendEvent(engine->window(), &composed);
  ASSERT_TRUE(runUntil([&] { return controller->text() == "aé"; })) << controller->text();
}

TEST_F(EngineTest, ReportsALibraryThatCannotRunAndRunsOnlyOnce) {
  std::string error;
  // Creating an engine does not load the library, so a bad path shows up only when the application
  // is run.
  auto missing = Engine::create({.applicationLibrary = "no/such/app.so", .arguments = {}}, &error);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->runApplication(&error));
  EXPECT_FALSE(error.empty());

  auto failing = makeEngine({"--fail"});
  EXPECT_FALSE(failing->runApplication(&error));
  EXPECT_NE(error.find("3"), std::string::npos) << error;

  auto engine = makeEngine();
  EXPECT_TRUE(engine->runApplication(&error)) << error;
  // The first run succeeded, so this refusal comes from running the same engine twice.
  EXPECT_FALSE(engine->runApplication(&error));
}

TEST_F(EngineTest, FollowsTheWindowsSizeAndPixelRatio) {
  auto engine = makeEngine();
  ASSERT_TRUE(engine->runApplication());
  engine->window()->show();
  engine->window()->resize(400, 300);
  // The new size reaches the metrics through the loop. Width and height are compared with the
  // window's own units, not multiplied by the pixel ratio.
  ASSERT_TRUE(runUntil([&] { return engine->metrics().width == 400; }));
  EXPECT_EQ(engine->metrics().height, 300);
  EXPECT_EQ(engine->metrics().devicePixelRatio, engine->window()->devicePixelRatio());
}

TEST_F(EngineTest, ShowsATextureFedByAPixelBuffer) {
  auto engine = makeEngine();
  ASSERT_TRUE(engine->runApplication());
  engine->window()->show();

  // A 2 × 1 texture: red, green.
  const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  PixelBuffer buffer{pixels, 2, 1};
  int copies = 0;
  showTexture(*engine, buffer, copies);

  // The box beside the button shows it stretched: red on the left, green on the right.
  Image frame = engine->renderImage();
  // Scans one row for the last pure red and the first pure green pixel; blended pixels between
  // them match neither. If green is missing, greenStart stays -1 and the comparison with a redEnd
  // of at least 0 fails.
  int redEnd = -1, greenStart = -1;
  const int y = 50;
  for (int x = 0; x < frame.width(); ++x) {
    if (frame.pixelAt(x, y) == Color(0xFFFF0000)) redEnd = x;
    if (greenStart < 0 && frame.pixelAt(x, y) == Color(0xFF00FF00)) greenStart = x;
  }
  ASSERT_GE(redEnd, 0);
  EXPECT_GT(greenStart, redEnd);
}

}  // namespace
}  // namespace ui
