// The engine on an outside file, through its C API as the host drives it:
// open, lay out, render the first pages small, search a fixed word, select,
// and load the annotation and content records of the first page. A crash,
// a hang (libFuzzer's -timeout) or runaway memory (-rss_limit_mb) is a
// finding; so is a request answered without an explicit "_success".

#include <cstdint>
#include <cstdlib>

#include "engine_host.h"

namespace {

using fuzz::Json;

void require(bool condition) {
  if (!condition) std::abort();
}

const Json& answer(fuzz::EngineConnection& c, Json request) {
  const Json& reply = c.replyTo(c.post(std::move(request)));
  require(reply.contains("_success") && reply["_success"].is_boolean());
  return reply;
}

void exercise(fuzz::EngineConnection& c) {
  const Json& loaded = c.waitForMatch([](const Json& m) {
    const std::string name = m.value("_name", "");
    return name == "documentDimensions" || (name == "/DidFinishLoading" && m.value("_success", true) == false) ||
           name == "getPassword";
  });
  if (loaded.value("_name", "") != "documentDimensions") return;
  const Json& pages = loaded["pageDimensions"];
  if (!pages.is_array() || pages.empty()) return;

  c.send({{"_name", "/DidChangeView"}, {"target", ""}, {"zoom", 0.1}, {"pixelRatio", 1.0},
          {"width", 160}, {"height", 240}, {"x", 0}, {"y", 0}});
  c.waitForFrame();

  c.send({{"_name", "/Find.Start"}, {"text", "the"}, {"caseSensitive", false}, {"contextLength", 48}});
  c.waitFor("/Find.Progress", [](const Json& m) { return m.value("finded", -1) == m.value("total", -2); });
  c.send({{"_name", "/Find.Select"}, {"index", 0}});
  c.send({{"_name", "/Find.Stop"}});

  c.send({{"_name", "selectAll"}});
  answer(c, {{"_name", "/Selection.GetDetails"}});
  answer(c, {{"_name", "/Selection.Clear"}});

  const Json pageId = pages[0].value("id", Json(0));
  answer(c, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}});
  answer(c, {{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pageId}});
  answer(c, {{"_name", "/Load"}, {"_handler", "OUTLINE"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TemporaryInput file(data, size);
  fuzz::EngineConnection connection(0, fuzz::documentParams(file.path()));
  require(connection.isOpen());
  exercise(connection);
  require(!connection.malformedMessage());
  return 0;
}
