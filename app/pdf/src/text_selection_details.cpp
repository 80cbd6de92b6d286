/*
 * Reads the engine's selection map into text and rectangles per page, and answers questions about
 * it. The pages sit in an ordered map, so the first entry is the lowest page.
 */
#include "pdf/src/text_selection_details.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/text_util.h"

namespace folivra {

TextSelectionDetails TextSelectionDetails::fromJson(const nlohmann::json& details) {
  if (!details.is_object() || !details.contains("text") || !details["text"].is_string()) return empty();
  TextSelectionDetails result;
  result.text = details["text"].get<std::string>();
  const auto rects = details.find("rects");
  if (rects == details.end() || !rects->is_object()) return result;
  for (const auto& [key, list] : rects->items()) {
    const std::optional<int> page = parseWholeNumber(key);
    if (!page || !list.is_array()) continue;
    // Creates the page's entry even when the list is empty, so isEmpty and enclosedRect look
    // inside the lists too.
    std::vector<ui::Rect>& pageRects = result.rects[*page];
    for (const nlohmann::json& rect : list) pageRects.push_back(rectFromJson(rect));
  }
  return result;
}

bool TextSelectionDetails::isEmpty() const {
  return text.empty() &&
         std::all_of(rects.begin(), rects.end(), [](const auto& page) { return page.second.empty(); });
}

int TextSelectionDetails::firstPage() const { return rects.empty() ? -1 : rects.begin()->first; }

ui::Rect TextSelectionDetails::enclosedRect() const {
  if (rects.empty() || rects.begin()->second.empty()) return {};
  const std::vector<ui::Rect>& list = rects.begin()->second;
  // Starts from a real rectangle, since a zero one would stretch the box to the origin. Left, top,
  // right, bottom of 10, 20, 50, 30 and 40, 15, 90, 28 give 10, 15, 90, 30.
  ui::Rect box = list.front();
  for (const ui::Rect& rect : list) {
    box.left = std::min(box.left, rect.left);
    box.top = std::min(box.top, rect.top);
    box.right = std::max(box.right, rect.right);
    box.bottom = std::max(box.bottom, rect.bottom);
  }
  return box;
}

std::string TextSelectionDetails::toString() const {
  std::string out = text + "\n----\n";
  for (const auto& [page, list] : rects) {
    out += "#" + std::to_string(page) + "\n";
    // Qualified because the member toString hides the free function.
    for (const ui::Rect& rect : list) out += "  " + folivra::toString(rect) + "\n";
  }
  return out;
}

}  // namespace folivra
