#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/painting/geometry.h"

namespace folivra {

// The engine's text selection: the selected text and its rectangles per
// page index, in that page's space.
struct TextSelectionDetails {
  std::string text;
  std::map<int, std::vector<ui::Rect>> rects;

  static TextSelectionDetails empty() { return {}; }
  // The engine's "details" map: a "text" that is no text gives the empty
  // selection; page keys that are no integers and values that are no
  // lists are skipped.
  static TextSelectionDetails fromJson(const nlohmann::json& details);

  // Nothing selected: no text and no rectangle. Glyphs whose font tells no
  // character give no text, yet they are selected and can be marked up.
  bool isEmpty() const;
  // The lowest page index with rectangles; -1 without any.
  int firstPage() const;
  // The box around the rectangles of the first page; zero without a page.
  ui::Rect enclosedRect() const;
  // For logs: the text, a "----" line, then per page "#index" and its
  // rectangles indented by two blanks.
  std::string toString() const;
};

}  // namespace folivra
