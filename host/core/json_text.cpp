#include "host/core/json_text.h"

namespace gui {

using nlohmann::json;

std::string CompactText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json ParseFileJson(std::string_view text) {
  // The parser itself does not recurse; a container too deep is dropped as
  // soon as it starts, so nothing deep is ever built.
  bool tooDeep = false;
  const json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxFileJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  json value = json::parse(text, limitDepth, /*allow_exceptions=*/false);
  if (tooDeep) return json(json::value_t::discarded);
  return value;
}

}  // namespace gui
