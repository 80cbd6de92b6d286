/*
 * Maps a cursor name sent by the application to one the host understands, by exact, case-sensitive
 * comparison, with "arrow" as the answer for a name found in neither table.
 */
#include "cursor_names.h"

#include <array>
#include <utility>

namespace zelk {

std::string hostCursorName(std::string_view appName, std::string_view ownChoice) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kAppNames{{
      {"WestResize", "resizeLeftRight"},
      {"EastResize", "resizeLeftRight"},
      {"NorthResize", "resizeUpDown"},
      {"SouthResize", "resizeUpDown"},
      {"NorthWestResize", "resizeUpLeftDownRight"},
      {"SouthEastResize", "resizeUpLeftDownRight"},
      {"NorthEastResize", "resizeUpRightDownLeft"},
      {"SouthWestResize", "resizeUpRightDownLeft"},
      {"Move", "move"},
  }};
  static constexpr std::array<std::string_view, 12> kHostNames{
      "pointer", "hand", "text", "ibeam", "crosshair", "wait", "resizeLeftRight", "resizeUpDown",
      "resizeUpLeftDownRight", "resizeUpRightDownLeft", "move", "arrow"};
  // Tested ahead of the tables: "Pointer" gives ownChoice, while lower-case "pointer" is found in
  // kHostNames and passes through unchanged.
  if (appName == "Pointer") return std::string(ownChoice);
  // Opposite edges share a host name, so the mapping cannot be turned round.
  for (const auto& [app, host] : kAppNames) {
    if (app == appName) return std::string(host);
  }
  for (const auto host : kHostNames) {
    if (host == appName) return std::string(host);
  }
  return "arrow";
}

}  // namespace zelk
