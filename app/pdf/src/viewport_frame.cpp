/*
 * Builds a frame from the engine's message as a whole or not at all: one required number that is
 * missing, not finite or, for the zoom, not above 0 rejects the message, while the centring space
 * falls back to 0 per side.
 */
#include "pdf/src/viewport_frame.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/text_util.h"

namespace folivra {

namespace {
std::optional<double> finiteNumber(const nlohmann::json& value) {
  auto number = jsonDouble(value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// Looks the key up before reading it, so a missing member and an unusable value give the same
// empty result.
std::optional<double> finiteMember(const NativeMessage& message, std::string_view key) {
  if (!message.contains(key)) return std::nullopt;
  return finiteNumber(message[key]);
}
}  // namespace

std::optional<ViewportFrame> ViewportFrame::decode(const NativeMessage& message) {
  auto pixelRatio = finiteMember(message, "pixelRatio");
  auto zoom = finiteMember(message, "zoom");
  // The frame conversions divide by the zoom, and the viewport adopts it.
  if (zoom && !(*zoom > 0)) zoom.reset();
  auto x = finiteMember(message, "x");
  auto y = finiteMember(message, "y");
  // The pixel ratio must be present although the frame does not keep it.
  if (!pixelRatio || !zoom || !x || !y || !message.contains("extra") || !message["extra"].is_object()) {
    return std::nullopt;
  }
  const nlohmann::json& extra = message["extra"];
  // An "extra" holding only a "spaceLeft" of 3 gives the space (3, 0).
  auto space = [&](const char* key) {
    auto it = extra.find(key);
    return it == extra.end() ? 0.0 : finiteNumber(*it).value_or(0.0);
  };
  return ViewportFrame{*zoom, {*x, *y}, {space("spaceLeft"), space("spaceTop")}};
}

std::string ViewportFrame::toString() const {
  return folivra::toString(position) + " | " + formatNumber(zoom) + " | " + folivra::toString(space);
}

}  // namespace folivra
