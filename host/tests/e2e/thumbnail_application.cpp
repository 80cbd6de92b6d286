// A stand-in application library for the program's end-to-end test. It asks
// its window for a thumbnail of page 2 of the file named at start, 200 × 258
// pixels, written to $FOLIVRA_TEST_THUMBNAIL, and reports on standard output
// the direct reply ("direct {}") and then the late one ("late true 182x258" for an A4 page:
// its "_success" and the size of the PNG file it names). Then it closes its
// window, which ends the program.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/embedding/engine_context.h"

namespace {

using nlohmann::json;

constexpr int kThumbnailId = 7;
ui::EngineContext* engine = nullptr;
int nextId = 100;

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void send(json message, std::function<void(json)> onReply = {}) {
  if (!message.contains("_id")) message["_id"] = nextId++;
  const std::string text = message.dump();
  engine->messenger.send("//window", ui::MessageBytes(text.begin(), text.end()),
                         [onReply = std::move(onReply)](ui::MessageBytes reply) {
                           if (onReply) onReply(json::parse(reply.begin(), reply.end(), nullptr, false));
                         });
}

void closeWindow() { send({{"_name", "/Close"}}); }

// "<width>x<height>" from a PNG file's header; "none" when it is no PNG.
std::string pngSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return "none";
  auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return std::to_string(value);
  };
  return number(16) + "x" + number(20);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ui_application_main(ui::EngineContext* context) {
  engine = context;
  const char* output = std::getenv("FOLIVRA_TEST_THUMBNAIL");
  engine->messenger.setMessageHandler("//window", [output](ui::MessageBytes bytes, ui::BinaryReply) {
    const json message = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (message.value("_name", "") != "RE:/Thumb.Load" || message.value("_to", 0) != kThumbnailId) return;
    report(std::string("late ") + (message.value("_success", false) ? "true " : "false ") + pngSize(output));
    closeWindow();
  });
  send({{"_name", "/Window.FlutterInit"}}, [output](const json& reply) {
    const json& openURLs = reply.contains("openURLs") ? reply["openURLs"] : json::array();
    if (!output || !openURLs.is_array() || openURLs.empty() || !openURLs[0].is_string()) {
      report("nothing to draw");
      return closeWindow();
    }
    send({{"_name", "/Thumb.Load"},
          {"_id", kThumbnailId},
          {"url", openURLs[0]},
          {"password", ""},
          {"pageIndex", 1},
          {"width", 200},
          {"height", 258},
          {"isDark", false},
          {"darkExclusionValue", 0.16},
          {"output", output}},
         [](const json& direct) { report("direct " + direct.dump()); });
  });
  return 0;
}
