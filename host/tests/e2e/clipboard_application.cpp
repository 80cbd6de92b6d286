// A stand-in application library for the program's end-to-end test of the
// clipboard. It puts the first file named at start on the clipboard as a
// document, reads the clipboard back and reports on standard output
// "copy <path>" and whether the copy holds the same bytes ("same bytes" or
// "different bytes"). Then it closes the window, which ends the program.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/embedding/engine_context.h"

namespace {

using nlohmann::json;

ui::EngineContext* engine = nullptr;
int nextId = 1;

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void send(json message, std::function<void(json)> onReply = {}) {
  message["_id"] = nextId++;
  const std::string text = message.dump();
  engine->messenger.send("//window", ui::MessageBytes(text.begin(), text.end()),
                         [onReply = std::move(onReply)](ui::MessageBytes reply) {
                           if (onReply) onReply(json::parse(reply.begin(), reply.end(), nullptr, false));
                         });
}

void closeWindow() { send({{"_name", "/Close"}}); }

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void copyAndPaste(const std::string& document) {
  send({{"_name", "/Clipboard.Write"}, {"data", {{{"format", "pdf"}, {"url", document}}}}});
  send({{"_name", "/Clipboard.Read"}, {"formatsOnly", false}}, [document](const json& reply) {
    const json& items = reply.contains("data") ? reply["data"] : json::array();
    if (!items.is_array() || items.size() != 1 || items[0].value("format", "") != "pdf") {
      report("unexpected items: " + reply.dump());
      return closeWindow();
    }
    const std::string copy = items[0].value("url", "");
    report("copy " + copy);
    report(contentOf(copy) == contentOf(document) ? "same bytes" : "different bytes");
    closeWindow();
  });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ui_application_main(ui::EngineContext* context) {
  engine = context;
  send({{"_name", "/Window.FlutterInit"}}, [](const json& reply) {
    const json& openURLs = reply.contains("openURLs") ? reply["openURLs"] : json::array();
    if (!openURLs.is_array() || openURLs.empty() || !openURLs[0].is_string()) {
      report("nothing to copy");
      return closeWindow();
    }
    copyAndPaste(openURLs[0].get<std::string>());
  });
  return 0;
}
