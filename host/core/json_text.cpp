#include "host/core/json_text.h"

namespace gui {

using nlohmann::json;

std::string CompactText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// Whether containers nest deeper than the limit anywhere in the text,
// strings aside. Text that is no JSON at all fails the parse anyway.
bool NestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxFileJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

json ParseFileJson(std::string_view text) {
  // A container too deep is refused before the parse, so nothing deep is
  // ever built. The check is a pass of its own: the parser's callback form
  // searches a container's members again at the end of each member that is
  // a container, which makes a long list of objects take minutes.
  if (NestsTooDeep(text)) return json(json::value_t::discarded);
  return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace gui
