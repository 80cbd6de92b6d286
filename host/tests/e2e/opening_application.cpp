// A stand-in application library for the program's end-to-end test. It asks
// its window for the files named at start, opens the first over an engine
// connection with a view of 800 × 600, and reports on standard output what
// arrives: "documentDimensions", then "frame <width>x<height>" once the
// connection's texture shows the frame. Then it closes the connection and
// the window, which ends the program.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/embedding/engine_context.h"

namespace {

using nlohmann::json;

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

// Replies and channel messages reach this program through callbacks, which share their progress
// here.
struct Session {
  ui::EngineContext* engine = nullptr;
  // Holds the connection's id once "/Connection.Create" is answered; -1 until then. The channel
  // name is built from the same number, so id 3 gives "//conn#3".
  std::int64_t textureId = -1;
  std::string channel;
  // Counts over both channels together, so a connection message never repeats the id of a window
  // message.
  int nextId = 1;
  bool dimensions = false;
  bool frame = false;
  bool closing = false;
};

Session session;

void report(const std::string& line) {
  // Flushed line by line, since output to a pipe is otherwise held back until the buffer fills.
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Sets "_id" itself, replacing one the caller may have put in the message.
void send(const std::string& channel, json message, std::function<void(json)> onReply = {}) {
  message["_id"] = session.nextId++;
  const std::string text = message.dump();
  session.engine->messenger.send(channel, ui::MessageBytes(text.begin(), text.end()),
                                 [onReply = std::move(onReply)](ui::MessageBytes reply) {
                                   if (!onReply) return;
                                   // The last argument turns parse exceptions off: an empty reply
                                   // or one that is no JSON becomes a discarded value, on which
                                   // contains() is false.
                                   onReply(json::parse(reply.begin(), reply.end(), nullptr, false));
                                 });
}

void closeWindow() { send("//window", {{"_name", "/Close"}}); }

void closeWhenSeen() {
  // The dimensions and the frame may come in either order, and this runs after every engine
  // message; "closing" keeps "/Close" from being sent again.
  if (!session.dimensions || !session.frame || session.closing) return;
  session.closing = true;
  send(session.channel, {{"_name", "/Close"}});
}

void onEngineMessage(const json& message) {
  const std::string name = message.value("_name", "");
  if (name == "documentDimensions") {
    if (!session.dimensions) report("documentDimensions");
    session.dimensions = true;
  } else if (name == "/Frame" && !session.frame) {
    const ui::Image picture =
        session.engine->textures.currentFrame(session.textureId, kViewWidth, kViewHeight);
    // With no picture yet, "frame" stays false, so the next "/Frame" message tries again.
    if (picture.isNull()) return;
    report("frame " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
    // A message without "_success" counts as a success here.
    session.frame = true;
  } else if (name == "/DidFinishLoading" && !message.value("_success", true)) {
    report("loading failed: " + message.dump());
    closeWindow();
  } else if (name == "RE:/Close") {
    report("connection closed");
    closeWindow();
  }
  closeWhenSeen();
}

void openDocument(const std::string& path) {
  // These travel as JSON text inside the message, hence the dump() below, not as a nested object.
  const json params = {{"isDark", false},
                       {"backgroundColor", "ffe0e0e0"},
                       {"pageBorderColor", "ffbdbdbd"},
                       {"grayScaleShift", "14"},
                       {"url", path},
                       {"password", ""}};
  send("//window", {{"_name", "/Connection.Create"}, {"connectionType", 0}, {"params", params.dump()}},
       [](const json& reply) {
         if (!reply.contains("connectionId")) {
           report("no connection: " + reply.dump());
           return closeWindow();
         }
         session.textureId = reply["connectionId"].get<std::int64_t>();
         session.channel = "//conn#" + std::to_string(session.textureId);
         report("connection " + session.channel);
         // The handler has to be in place before "/DidChangeView" goes out, or messages sent in
         // answer could find no listener.
         session.engine->messenger.setMessageHandler(
             session.channel, [](ui::MessageBytes bytes, ui::BinaryReply) {
               onEngineMessage(json::parse(bytes.begin(), bytes.end(), nullptr, false));
             });
         send(session.channel, {{"_name", "/DidChangeView"},
                                {"target", ""},
                                {"zoom", 1.0},
                                {"pixelRatio", 1.0},
                                {"width", kViewWidth},
                                {"height", kViewHeight},
                                {"x", 0.0},
                                {"y", 0.0}});
       });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ui_application_main(ui::EngineContext* engine) {
  // Kept beyond this call: the callbacks use the engine after the function has returned.
  session.engine = engine;
  send("//window", {{"_name", "/Window.FlutterInit"}}, [](const json& reply) {
    const json& openURLs = reply.contains("openURLs") ? reply["openURLs"] : json::array();
    if (!openURLs.is_array() || openURLs.empty() || !openURLs[0].is_string()) {
      report("nothing to open");
      return closeWindow();
    }
    openDocument(openURLs[0].get<std::string>());
  });
  return 0;
}
