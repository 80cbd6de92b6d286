#include "pdf/src/viewport_state.h"

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/message_text.h"
#include "base/src/stack_trace.h"
#include "prefs.h"

namespace folivra {

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 10;
// The view writes how far it is scrolled across as well as down: a wide zoom or
// two pages side by side scroll thousands of pixels across, so both directions
// share the bound, and the viewport clamps a position beyond the document.
constexpr ui::Rect kPositionBounds = ui::Rect::fromLTRB(-1000, -1000, 1000000, 1000000);

// Written so that NaN falls outside as well.
bool within(double value, double low, double high) { return value >= low && value <= high; }

double readZoom(const nlohmann::json& json) {
  const double zoom = jsonGet(json, "zoom", 1.0);
  return within(zoom, kMinZoom, kMaxZoom) ? zoom : 1.0;
}

// The length a stored "position" has, for the values that have one.
std::optional<std::size_t> lengthOf(const nlohmann::json& value) {
  if (value.is_array() || value.is_object()) return value.size();
  if (value.is_string()) return value.get_ref<const std::string&>().size();
  return std::nullopt;
}

// None when the stored value is malformed.
std::optional<ui::Offset> readPosition(const nlohmann::json& json) {
  auto it = json.find("position");
  if (it == json.end() || it->is_null()) return ui::Offset{};
  auto length = lengthOf(*it);
  if (!length) return std::nullopt;
  if (*length != 2) return ui::Offset{};
  auto x = it->is_array() ? jsonDouble((*it)[0]) : std::nullopt;
  auto y = it->is_array() ? jsonDouble((*it)[1]) : std::nullopt;
  if (!x || !y) return std::nullopt;
  const bool inside = within(*x, kPositionBounds.left, kPositionBounds.right) &&
                      within(*y, kPositionBounds.top, kPositionBounds.bottom);
  return inside ? ui::Offset{*x, *y} : ui::Offset{};
}

void report(const std::string& text) { Logger::captureException(GenericError(text), currentStackTrace()); }

}  // namespace

ViewportState ViewportState::defaults() {
  ViewportState state;
  state.zoom = Prefs::instance().viewportZoom();
  state.fit = Prefs::instance().viewportFittingType();
  return state;
}

nlohmann::json ViewportState::toJSON() const {
  nlohmann::json json = nlohmann::json::object();
  json["zoom"] = zoom;
  json["position"] = offsetToJson(position);
  json["fit"] = fittingTypeName(fit);
  json["twoUpView"] = twoUpView;
  json["mostVisiblePage"] = mostVisiblePage;
  return json;
}

ViewportState ViewportState::fromJSON(const nlohmann::json& json) {
  ViewportState state;
  if (!json.is_object()) return state;
  state.zoom = readZoom(json);
  auto position = readPosition(json);
  if (!position) {
    report("ViewportState: malformed position " + maskedJsonText(json["position"]));
    return state;
  }
  state.position = *position;
  const std::string fit = jsonGet<std::string>(json, "fit", "none");
  if (auto type = fittingTypeFromName(fit)) {
    state.fit = *type;
  } else {
    report("ViewportState: unknown fitting type " + fit);
  }
  state.twoUpView = jsonGet(json, "twoUpView", false);
  state.mostVisiblePage = jsonGet<std::int64_t>(json, "mostVisiblePage", 0);
  return state;
}

}  // namespace folivra
