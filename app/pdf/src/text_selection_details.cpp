#include "pdf/src/text_selection_details.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "pdf/src/channel.h"
#include "pdf/src/editor.h"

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
    std::vector<ui::Rect>& pageRects = result.rects[*page];
    for (const nlohmann::json& rect : list) pageRects.push_back(rectFromJson(rect));
  }
  return result;
}

int TextSelectionDetails::firstPage() const { return rects.empty() ? -1 : rects.begin()->first; }

ui::Rect TextSelectionDetails::enclosedRect() const {
  if (rects.empty() || rects.begin()->second.empty()) return {};
  const std::vector<ui::Rect>& list = rects.begin()->second;
  ui::Rect box = list.front();
  for (const ui::Rect& rect : list) {
    box.left = std::min(box.left, rect.left);
    box.top = std::min(box.top, rect.top);
    box.right = std::max(box.right, rect.right);
    box.bottom = std::max(box.bottom, rect.bottom);
  }
  return box;
}

ui::Future<TextSelectionDetails> currentTextSelectionDetails(Editor& editor) {
  PDFChannel* channel = editor.channel();
  if (!channel) co_return TextSelectionDetails::empty();
  std::weak_ptr<int> alive = editor.lifetime();
  // Made before the wait: an initializer list inside the awaited call trips the compiler.
  nlohmann::json request{{"_name", "/Selection.GetDetails"}};
  NativeMessagePtr reply = co_await channel->post(std::move(request));
  if (alive.expired()) co_return TextSelectionDetails::empty();
  const nlohmann::json& details = (*reply)["details"];
  if (!details.is_object()) {
    Logger::warn("[editor] /Selection.GetDetails 没有 details: " + reply->toString(), "Editor");
    co_return TextSelectionDetails::empty();
  }
  co_return TextSelectionDetails::fromJson(details);
}

}  // namespace folivra
